// The game's window on Windows: the shared SDL2 window (sdl/) registered under the game's
// window class, with the system's millisecond clock (timeGetTime) and Sleep, a running copy
// found by its window and a named mutex, and the system's message box. The window's icon is
// the executable's icon resource (IDI_ICON), which the class takes.
#pragma once

#include "platform/sdl/sdl_backend.h"

struct HWND__;  // windows.h's HWND

namespace platform {

class WindowsBackend final : public SdlBackend {
public:
    WindowsBackend();
    ~WindowsBackend() override;

    uint32_t TimeGetTime() override;
    void Sleep(uint32_t ms) override;
    bool StartVideo(const char* windowClass) override;
    // The window's size and place are the game's in desktop units (platform/windows/dpi.h).
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override;
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override;
    void SayStartFault(const char* lineUtf8) override;

    // The window's client area in pixels at `dpi`: the game's size in desktop units.
    void WindowedSizeAt(int dpi, int& width, int& height) const;

protected:
    std::string DisplaysTried() const override;
    void WindowedSize(int& width, int& height) const override;
    void PrintMessage(const char* textUtf8) override;
    void ShowMessageBox(const char* textUtf8) override;

private:
    ::HWND__* Handle() const;  // the game's window, or null

    void* mutex_ = nullptr;  // the running copy's named mutex, held until exit
    int unitsWidth_ = 0, unitsHeight_ = 0;  // the window's client area in desktop units
    bool classRegistered_ = false;
};

}  // namespace platform
