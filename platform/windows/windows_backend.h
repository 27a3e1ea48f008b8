// The game's window on Windows: the shared SDL2 window (sdl/) registered under the game's
// window class, with the system's millisecond clock (timeGetTime) and Sleep, a running copy
// found by its window and a named mutex, and the system's message box. The window's icon is
// the executable's icon resource (IDI_ICON), which the class takes.
#pragma once

#include "platform/sdl/sdl_backend.h"

namespace platform {

class WindowsBackend final : public SdlBackend {
public:
    WindowsBackend();
    ~WindowsBackend() override;

    uint32_t TimeGetTime() override;
    void Sleep(uint32_t ms) override;
    bool StartVideo(const char* windowClass) override;
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override;
    void MessageBox(const char* textUtf8) override;
    void SayStartFault(const char* lineUtf8) override;

protected:
    std::string DisplaysTried() const override;

private:
    void* mutex_ = nullptr;  // the running copy's named mutex, held until exit
    bool classRegistered_ = false;
};

}  // namespace platform
