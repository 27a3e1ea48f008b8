// The browser back end: the page's canvas, keys, focus and pads through Emscripten's html5
// API, the page's clock, the game's mix streamed to Web Audio. The game's blocking
// loop runs as it is: every Sleep hands the browser back its event loop (Asyncify).
#pragma once

#include <cstdint>

#include "platform/message_queue.h"
#include "platform/platform.h"

struct EmscriptenKeyboardEvent;
struct EmscriptenFocusEvent;

namespace platform {

// The browser's standard gamepad layout, as the Gamepad API numbers it.
namespace standard_pad {
constexpr int kSouth = 0;
constexpr int kUp = 12, kDown = 13, kLeft = 14, kRight = 15;
constexpr int kStickX = 0, kStickY = 1;
}  // namespace standard_pad

class WebBackend : public QueuedBackend {
public:
    WebBackend();
    ~WebBackend() override;

    uint32_t TimeGetTime() override;
    void Sleep(uint32_t ms) override;
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override;
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override;
    void ShowGameWindow() override;
    void MessageBox(const char* textUtf8) override;
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    void ReadPads(PadState& pads) override;
    void Present(const uint32_t* argb, int width, int height, int pitch) override;
    SoundDevice* OpenSoundDevice() override;
    void CloseSoundDevice(SoundDevice* device) override;
    void GameOver() override;

    // Called by the page: what its touch controls hold (stick axes from -1 to 1). A press let
    // go before the next read still reads for one read, as a key's does.
    void SetTouchPad(bool south, double stickX, double stickY);

    // Called by the page: a key its touch controls press (give up, end), down for one read.
    void PressTouchKey(uint8_t code);

    // Called by the page: its New game closes the window, as the player closes the desktop's.
    void CloseWindow();

    // Called by the page: its mute toggle; also asked of the page when the sound device opens.
    void SetMuted(bool muted);

    // Called by the page: files dropped on it, by name, one message for one drop.
    void DropFiles(const char* const* names, int count);

private:
    static int OnKey(int eventType, const EmscriptenKeyboardEvent* event, void* self);
    static int OnFocus(int eventType, const EmscriptenFocusEvent* event, void* self);
    void SetFocused(bool focused);

    static constexpr int kFrameWidth = 640, kFrameHeight = 480;

    double clockOffset_ = 0;  // whole milliseconds added to the page's clock
    bool focused_ = false;
    bool focusLost_ = false;  // the next read reports every key up, once
    bool toggleEnterHeld_ = false;
    uint8_t down_[256] = {};     // keys down now
    uint8_t pressed_[256] = {};  // keys that went down since the last read
    uint32_t* rgba_ = nullptr;  // the frame in the canvas's byte order, kFrameWidth x kFrameHeight
    uint32_t framesShown_ = 0;
    int controllerIndex_ = -1;
    PadState touchPad_;
    // What the touch controls reached since the last read: Z pressed, the stick's furthest
    // push on each axis.
    bool touchSouthPressed_ = false;
    int16_t touchPeakX_ = 0, touchPeakY_ = 0;
    bool soundOpen_ = false;
    SoundDevice* sound_ = nullptr;
    double streamPartMs_ = 1;  // the longest recent part of a streamed sound's decoding
    double lateMs_ = 0;        // how late the latest sleep woke, in whole milliseconds
};

}  // namespace platform
