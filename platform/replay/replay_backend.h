// Recording and replaying a run. Both stand between the game and another back end (the
// window or the headless one): the recording one passes every call on and writes what the
// game read; the replaying one serves the game those readings again, in the same order, and
// leaves only the window, the frames, the sound and the pacing to the back end behind it.
// The game itself runs the very same code either way.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/replay/forwarding_backend.h"
#include "platform/replay/replay_file.h"

namespace platform {

class RecordingBackend : public ForwardingBackend {
public:
    // Writes what the game reads through `inner` with `writer`.
    RecordingBackend(Backend& inner, ReplayWriter& writer) : ForwardingBackend(inner), writer_(writer) {}

    // The readings, passed on and written.
    uint32_t TimeGetTime() override;
    bool PeekMessage(Message& out) override;
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    void ReadPads(PadState& pads) override;
    void Present(const uint32_t* argb, int width, int height, int pitch) override;

private:
    ReplayWriter& writer_;
    bool controllerOpened_ = false;  // the game reads the controller only when it was attached
};

class ReplayingBackend : public ForwardingBackend {
public:
    // How a replay ended, when it did before the game.
    enum class Stop {
        None,      // the game ended on its own readings
        Left,      // the viewer left: Escape, the window closed, the runner's frame limit
        RanOut,    // the replay had no more readings
        Mismatch,  // the game asked for something other than what the replay holds
    };

    // Serves `replay` (which must outlive this back end) to the game; `inner` shows it.
    ReplayingBackend(Backend& inner, const Replay& replay) : ForwardingBackend(inner), replay_(replay) {}

    // The readings, served from the replay.
    uint32_t TimeGetTime() override;
    // Waits until as much time has passed behind it as passed in the recorded game.
    void Sleep(uint32_t ms) override;
    bool PeekMessage(Message& out) override;
    // The quit the game asks for is in the replay already.
    void PostQuitMessage() override {}
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    void ReadPads(PadState& pads) override;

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
