// Recording and replaying a run. Both stand between the game and another back end (the
// window or the headless one): the recording one passes every call on and writes what the
// game read; the replaying one serves the game those readings again, in the same order, and
// leaves only the window, the frames, the sound and the pacing to the back end behind it.
// The game itself runs the very same code either way.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/replay/replay_file.h"

namespace platform {

class RecordingBackend : public Backend {
public:
    // Writes what the game reads through `inner` with `writer`.
    RecordingBackend(Backend& inner, ReplayWriter& writer) : inner_(inner), writer_(writer) {}

    uint32_t TimeGetTime() override;
    void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
    bool StartVideo(const char* windowClass) override { return inner_.StartVideo(windowClass); }
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override {
        return inner_.AcquireSingleInstance(windowClass, captionUtf8);
    }
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override {
        return inner_.CreateGameWindow(captionUtf8, x, y, width, height);
    }
    void ShowGameWindow() override { inner_.ShowGameWindow(); }
    void MessageBox(const char* textUtf8) override { inner_.MessageBox(textUtf8); }
    bool PeekMessage(Message& out) override;
    void PostQuitMessage() override { inner_.PostQuitMessage(); }
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    void ReadPads(PadState& pads) override;
    void Present(const uint32_t* argb, int width, int height, int pitch) override;
    SoundDevice* OpenSoundDevice() override { return inner_.OpenSoundDevice(); }
    void CloseSoundDevice(SoundDevice* device) override { inner_.CloseSoundDevice(device); }
    void GameOver() override { inner_.GameOver(); }

private:
    Backend& inner_;
    ReplayWriter& writer_;
    bool controllerOpened_ = false;  // the game reads the controller only when it was attached
};

class ReplayingBackend : public Backend {
public:
    // How a replay ended, when it did before the game.
    enum class Stop {
        None,      // the game ended on its own readings
        Left,      // the viewer left: Escape, the window closed, the runner's frame limit
        RanOut,    // the replay had no more readings
        Mismatch,  // the game asked for something other than what the replay holds
    };

    // Serves `replay` (which must outlive this back end) to the game; `inner` shows it.
    ReplayingBackend(Backend& inner, const Replay& replay) : inner_(inner), replay_(replay) {}

    uint32_t TimeGetTime() override;
    // Waits until as much time has passed behind it as passed in the recorded game.
    void Sleep(uint32_t ms) override;
    bool StartVideo(const char* windowClass) override { return inner_.StartVideo(windowClass); }
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override {
        return inner_.AcquireSingleInstance(windowClass, captionUtf8);
    }
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override {
        return inner_.CreateGameWindow(captionUtf8, x, y, width, height);
    }
    void ShowGameWindow() override { inner_.ShowGameWindow(); }
    void MessageBox(const char* textUtf8) override { inner_.MessageBox(textUtf8); }
    bool PeekMessage(Message& out) override;
    // The quit the game asks for is in the replay already.
    void PostQuitMessage() override {}
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    void ReadPads(PadState& pads) override;
    void Present(const uint32_t* argb, int width, int height, int pitch) override {
        inner_.Present(argb, width, height, pitch);
    }
    SoundDevice* OpenSoundDevice() override { return inner_.OpenSoundDevice(); }
    void CloseSoundDevice(SoundDevice* device) override { inner_.CloseSoundDevice(device); }
    void GameOver() override { inner_.GameOver(); }

    Stop stop() const { return stop_; }
    // What the stop means, for the player: empty for None and Left.
    const std::string& stopReason() const { return stopReason_; }
    // Readings the game has not asked for.
    size_t unread() const { return replay_.readings.size() - next_; }

private:
    // The next reading when it is of one of the kinds asked for; null (and the replay stops)
    // otherwise.
    const Reading* Next(ReadingKind a, ReadingKind b, const char* what);
    // The viewer's own keys and window: Escape or closing the window leaves.
    void WatchKeys();
    void WatchWindow();

    Backend& inner_;
    const Replay& replay_;
    size_t next_ = 0;
    Stop stop_ = Stop::None;
    std::string stopReason_;
    bool leaving_ = false;
    uint32_t clock_ = 0;
    bool clockStarted_ = false;
    uint64_t recordedElapsed_ = 0;  // since the first clock reading
    uint32_t innerStart_ = 0;
    uint8_t keys_[256] = {};
    uint8_t viewerKeys_[256] = {};
    PadState pads_;
    bool controllerOpened_ = false;
};

}  // namespace platform
