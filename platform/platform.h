// The narrow seam between the game and the machine. Everything above platform/ reads the
// clock, sleeps, takes window messages, reads the keyboard and pads and presents frames only
// through these calls. Each back end stands behind them in a folder of its own: linux/ and
// windows/ (an SDL2 window, shared in sdl/, and the system's clock), web/ (the browser) and
// headless/ (a virtual clock, scripted input, frames and sound kept in memory), chosen once at
// start with InstallBackend.
//
// Beside this file the contract has a few companions that every back end shares: keys.h (the
// key codes), audio.h (the sound device), font.h (fonts) and picture.h (reading BMP pictures,
// writing PNG frames). The software device in device/ draws the frames; it calls nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/system.h"

namespace platform {

// A window message, as the message drain of the frame cycle sees it.
enum class MessageType {
    Quit,       // the run must end; consumed by the drain, never dispatched
    Destroy,    // the window is being closed by the user
    DropFiles,  // files were dropped on the window; paths in `files`
    Other,      // anything else (key messages and the like): dispatched to no effect
};

struct Message {
    MessageType type = MessageType::Other;
    std::vector<std::string> files;  // DropFiles only, in the order they were dropped
};

// The first game controller, as the input service reads it: axes already scaled to -6..6,
// buttons non-zero while down.
struct ControllerState {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t buttons[16] = {};
};

// What the game pads hold right now. The pads play through the game's keys: all pads together
// as seen through a game-controller mapping (the d-pad, the left stick and the south face
// button). The first controller is read besides as the input service's own buttons and axes.
struct PadState {
    bool up = false, down = false, left = false, right = false;
    bool south = false;
    int16_t stickX = 0, stickY = 0;  // left stick, -32768..32767; y grows downward
    // False when the controller cannot be read (none opened, or unplugged); `controller` is
    // then not to be used.
    bool controllerRead = false;
    ControllerState controller;
};

class SoundDevice;

class Backend {
public:
    virtual ~Backend() = default;

    // Milliseconds of an unsigned 32-bit clock that wraps; the game's only time source.
    virtual uint32_t TimeGetTime() = 0;
    virtual void Sleep(uint32_t ms) = 0;

    // Brings up the display connection the window needs; where the system registers windows
    // by class (Windows), the game's window class too. False (with the cause on stderr) when
    // there is no display to open a window on, or the class cannot be registered.
    virtual bool StartVideo(const char* /*windowClass*/) { return true; }
    // False when another copy of the game runs: found by its window's class and caption where
    // the system can look windows up (Windows), by a lock named after the class elsewhere.
    virtual bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) = 0;
    virtual bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) = 0;
    virtual void ShowGameWindow() = 0;
    virtual void MessageBox(const char* textUtf8) = 0;
    // A fault that stops the program before its window opens (a replay that cannot be read),
    // one line: on standard error, and where the system gives a window program no place to
    // read that (Windows, started from Explorer), in the message box too.
    virtual void SayStartFault(const char* lineUtf8);

    // Takes the next queued message, if any.
    virtual bool PeekMessage(Message& out) = 0;
    virtual void PostQuitMessage() = 0;

    // Fills the 256-byte DirectInput-numbered key state (high bit = down). False when the
    // keyboard cannot be acquired (the window lacks the focus); the state is then untouched.
    virtual bool ReadKeyboard(uint8_t keyState[256]) = 0;
    // True when a controller was attached at the time of the call (the first one).
    virtual bool OpenController() = 0;
    // The pads, once per frame, right after the keyboard: the input service merges them into
    // the key state.
    virtual void ReadPads(PadState& pads) = 0;

    // Shows one finished 640 x 480 frame of 0xAARRGGBB pixels (pitch in pixels): the frame
    // boundary hands over the device's back buffer.
    virtual void Present(const uint32_t* argb, int width, int height, int pitch) = 0;

    // The sound device the sound service plays through, or null when there is none.
    virtual SoundDevice* OpenSoundDevice() = 0;
    virtual void CloseSoundDevice(SoundDevice* device) = 0;

    // Told once, on the frame the game reaches its game over: news for what stands around the
    // game (the browser's page offers a new game), never a reading the game takes back.
    virtual void GameOver() {}
};

// The back end every call below goes to. Installed once by main, before anything else.
void InstallBackend(Backend* backend);
Backend& CurrentBackend();

inline uint32_t TimeGetTime() { return CurrentBackend().TimeGetTime(); }
inline void Sleep(uint32_t ms) { CurrentBackend().Sleep(ms); }
inline bool PeekMessage(Message& out) { return CurrentBackend().PeekMessage(out); }
inline void PostQuitMessage() { CurrentBackend().PostQuitMessage(); }
inline void MessageBox(const char* textUtf8) { CurrentBackend().MessageBox(textUtf8); }
// A short square-wave tone through the sound device opened last; silent when there is none.
// Stands in for the system beep.
void Beep(uint32_t frequency, uint32_t durationMs);

// Texts handed to the platform (caption, message boxes) are UTF-8, the machine's own form.

}  // namespace platform
