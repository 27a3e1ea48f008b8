// The window both desktop systems share: an SDL2 window and event queue, SDL2 keyboard,
// joystick and game pads, the machine's default sound device. What the system itself decides
// (its clock and sleep, how a second copy is found, the message box) each system's back end
// adds: linux/ and windows/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message_queue.h"
#include "platform/sdl/frame_copy.h"
#include "platform/platform.h"
#include "platform/sdl/gamepad.h"

struct SDL_Surface;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_Joystick;

namespace platform {

// Set to anything but empty or 0, the window shows its frames through SDL's accelerated
// renderer, which loads the GPU's driver.
constexpr const char* kAcceleratedVariable = "PERUMIA_ACCELERATED";

class SdlBackend : public QueuedBackend {
public:
    ~SdlBackend() override;

    bool StartVideo(const char* windowClass) override;
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override;
    void ShowGameWindow() override;
    // Printed first, for a player who started the game from a terminal and for machines where
    // no box can be shown; then the system's box.
    void MessageBox(const char* textUtf8) final;
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    void ReadPads(PadState& pads) override;
    void Present(const uint32_t* argb, int width, int height, int pitch) override;
    SoundDevice* OpenSoundDevice() override;
    void CloseSoundDevice(SoundDevice* device) override;

    // Window and fullscreen, switched by Alt+Enter; open for tests.
    void ToggleFullscreen();
    bool fullscreen() const;
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    const Gamepads& pads() const { return pads_; }

protected:
    // `iconBmp`: the icon the window shows, as the bytes of a BMP file (may be null: then the
    // system's own). `displayDrivers`: SDL's video drivers that show a window a person can see
    // on this system, tried in that order where the player names none in SDL_VIDEODRIVER.
    SdlBackend(const unsigned char* iconBmp, size_t iconBmpSize, const char* displayDrivers);
    // Where this system's displays were looked for, said when none answered.
    virtual std::string DisplaysTried() const = 0;
    // The window's size in the output's pixels when it leaves fullscreen: by default the size
    // it was made with.
    virtual void WindowedSize(int& width, int& height) const;
    // The message box's text on standard error, as a line.
    virtual void PrintMessage(const char* textUtf8);
    virtual void ShowMessageBox(const char* textUtf8) = 0;

private:
    void StartPads();
    void Gather() override;

    const unsigned char* iconBmp_;
    size_t iconBmpSize_;
    const char* displayDrivers_;
    bool videoStarted_ = false;
    bool padsStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int windowWidth_ = 0, windowHeight_ = 0;
    int windowX_ = 0, windowY_ = 0;  // where the window stood before going fullscreen
    bool toggleEnterHeld_ = false;
    bool accelerated_ = false;
    _SDL_Joystick* joystick_ = nullptr;
    Gamepads pads_;
    Message pendingDrop_;
    bool dropping_ = false;
};

}  // namespace platform
