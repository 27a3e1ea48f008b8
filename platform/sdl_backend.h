// The real back end: an SDL2 window and event queue, SDL2 keyboard and joystick, the
// machine's default sound device, the real millisecond clock and a real sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_Joystick;

namespace platform {

class SdlBackend : public Backend {
public:
    // The icon the executable carries, as the bytes of a BMP file (may be null).
    SdlBackend(const unsigned char* iconBmp, size_t iconBmpSize);
    ~SdlBackend() override;

    uint32_t TimeGetTime() override;
    void Sleep(uint32_t ms) override;
    bool StartVideo() override;
    bool AcquireSingleInstance(const char* name) override;
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override;
    void ShowGameWindow() override;
    void MessageBox(const char* textUtf8) override;
    bool PeekMessage(Message& out) override;
    void PostQuitMessage() override;
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    bool ReadController(ControllerState& state) override;
    void Present(const uint32_t* argb, int width, int height, int pitch) override;
    SoundDevice* OpenSoundDevice() override;
    void CloseSoundDevice(SoundDevice* device) override;

private:
    void PumpEvents();
    void ToggleFullscreen();

    const unsigned char* iconBmp_;
    size_t iconBmpSize_;
    bool videoStarted_ = false;
    int lockFd_ = -1;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    _SDL_Joystick* joystick_ = nullptr;
    std::deque<Message> queue_;
    Message pendingDrop_;
    bool dropping_ = false;
};

}  // namespace platform
