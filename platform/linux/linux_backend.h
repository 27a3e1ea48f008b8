// The game's window on Linux: the shared SDL2 window (sdl/) on X11 or Wayland, with the
// system's monotonic clock, its sleep, a lock file and a socket for the one copy, and SDL's
// message box.
#pragma once

#include <cstddef>

#include "platform/sdl/sdl_backend.h"

namespace platform {

class LinuxBackend final : public SdlBackend {
public:
    // The icon the window shows, as the bytes of a BMP file (may be null).
    LinuxBackend(const unsigned char* iconBmp, size_t iconBmpSize);
    ~LinuxBackend() override;

    uint32_t TimeGetTime() override;
    void Sleep(uint32_t ms) override;
    bool StartVideo(const char* windowClass) override;
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override;
    // SDL's, with ALSA's own lines kept off the terminal.
    SoundDevice* OpenSoundDevice() override;

protected:
    std::string DisplaysTried() const override;
    void ShowMessageBox(const char* textUtf8) override;

private:
    int lockFd_ = -1;
    int lockSocket_ = -1;
};

}  // namespace platform
