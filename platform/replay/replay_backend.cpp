/*
 * Records what a game reads from its back end, and later serves those readings again in the same
 * order. The recorder asks the inner back end, brings the answer to the form the file keeps,
 * writes it and hands that same form to the game. The replayer moves one cursor, next_, through
 * the readings, and nearly every read goes through Next, which stops the replay for good on a
 * wrong kind or at the end. The game learns of a stop through PeekMessage, which then answers
 * Quit, while the real clock, keys and window serve only pacing and leaving.
 */
#include "platform/replay/replay_backend.h"

#include <algorithm>
#include <cstring>

#include "platform/keys.h"

namespace platform {

namespace {

// A long pause in the recorded game is waited out in steps this long, so that the viewer can
// leave during it.
constexpr uint32_t kWaitStepMs = 16;

// Kinds that answer the same call share a name, since the mismatch text tells which call was
// recorded, not its outcome.
const char* KindName(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::Clock: return "a clock reading";
    case ReadingKind::Keys:
    case ReadingKind::NoFocus: return "a keyboard read";
    case ReadingKind::Controller:
    case ReadingKind::NoController: return "a controller read";
    case ReadingKind::Pads: return "a pad read";
    case ReadingKind::OpenController: return "the controller's attachment";
    case ReadingKind::NoMessage:
    case ReadingKind::Message: return "a message";
    }
    return "something";
}

}  // namespace

uint32_t RecordingBackend::TimeGetTime() {
    // Read once and used for both, because a second reading could differ from the one written.
    const uint32_t now = inner_.TimeGetTime();
    writer_.Clock(now);
    return now;
}

bool RecordingBackend::PeekMessage(Message& out) {
    if (!inner_.PeekMessage(out)) {
        // An empty queue is written too, so that the replayed drain ends at the same call.
        writer_.NoMessage();
        return false;
    }
    writer_.Message(out);
    return true;
}

// The game gets exactly what the file keeps: each key byte as down (0x80) or up.
bool RecordingBackend::ReadKeyboard(uint8_t keyState[256]) {
    uint8_t state[256];
    // Working on a copy leaves the caller's state untouched when the keyboard cannot be read.
    std::memcpy(state, keyState, sizeof state);
    if (!inner_.ReadKeyboard(state)) {
        writer_.NoFocus();
        return false;
    }
    // Only the high bit counts: 0x81 becomes 0x80 and 0x01 becomes 0.
    for (uint8_t& key : state) key = (key & 0x80) ? 0x80 : 0;
    writer_.Keyboard(state);
    std::memcpy(keyState, state, sizeof state);
    return true;
}

bool RecordingBackend::OpenController() {
    const bool attached = inner_.OpenController();
    writer_.OpenController(attached);
    controllerOpened_ = attached;
    return attached;
}

// The pads as they changed, then the controller when the game has one; the game gets exactly
// what the file keeps.
void RecordingBackend::ReadPads(PadState& pads) {
    PadState read;
    inner_.ReadPads(read);
    writer_.Pads(read);
    if (controllerOpened_ && read.controllerRead) {
        // Any non-zero button becomes 0x80 before it is written, so a 1 is played and replayed as
        // 0x80.
        for (uint8_t& button : read.controller.buttons) button = button ? 0x80 : 0;
        writer_.Controller(read.controller);
    } else if (controllerOpened_) {
        writer_.NoController();
    } else {
        // Without an opened controller none is recorded, so the game must not see one here either.
        read.controllerRead = false;
        read.controller = ControllerState{};
    }
    pads = read;
}

void RecordingBackend::Present(const uint32_t* argb, int width, int height, int pitch) {
    // The frame is closed in the file only after it is shown; readings made from here on belong to
    // the next one.
    inner_.Present(argb, width, height, pitch);
    writer_.EndFrame();
}

// A caller expecting a single kind passes it twice. On a mismatch next_ stays put, so the refused
// reading still counts as unread.
const Reading* ReplayingBackend::Next(ReadingKind a, ReadingKind b, const char* what) {
    // The first stop and its reason are kept. Left does not block here, as PeekMessage handles
    // leaving itself.
    if (stop_ == Stop::RanOut || stop_ == Stop::Mismatch) return nullptr;
    if (next_ >= replay_.readings.size()) {
        stop_ = Stop::RanOut;
        stopReason_ = replay_.cut ? "the cut replay ends after its frame " + std::to_string(replay_.frames) +
                                        " (line " + std::to_string(replay_.endLine - 1) + "), where it was cut"
                                  : "the replay ends (line " + std::to_string(replay_.endLine) + ") before the game does";
        return nullptr;
    }
    const Reading& reading = replay_.readings[next_];
    if (reading.kind != a && reading.kind != b) {
        stop_ = Stop::Mismatch;
        stopReason_ = "the replay does not fit this game at line " + std::to_string(reading.line) + ": the game reads " +
                      what + " where the replay holds " + KindName(reading.kind);
        return nullptr;
    }
    ++next_;
    return &reading;
}

uint32_t ReplayingBackend::TimeGetTime() {
    const Reading* reading = Next(ReadingKind::Clock, ReadingKind::Clock, "the clock");
    if (!reading) return clock_;  // time stands still once the replay has stopped
    if (!clockStarted_) {
        clockStarted_ = true;
        // Both elapsed times start at the first recorded reading: this is the zero of the real
        // one, and recordedElapsed_ is still 0.
        innerStart_ = inner_.TimeGetTime();
    } else {
        // From 0xFFFFFFF0 to 0x00000010 this adds 32.
        recordedElapsed_ += reading->value - clock_;  // right across the wrap
    }
    clock_ = reading->value;
    return clock_;
}

void ReplayingBackend::Sleep(uint32_t ms) {
    // Aims at a point on the recorded timeline rather than a fixed delay, so lateness is made up.
    // With 1000 ms recorded, a sleep of 40 and 990 ms really passed, it waits 50 ms; with 1040 or
    // more passed it returns at once.
    const uint64_t target = recordedElapsed_ + ms;
    for (;;) {
        const uint64_t elapsed = static_cast<uint32_t>(inner_.TimeGetTime() - innerStart_);
        if (!clockStarted_ || elapsed >= target || leaving_) return;
        inner_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(target - elapsed, kWaitStepMs)));
        // Judged by the time left before this step: the last step, of 16 ms or less, skips the
        // polling.
        if (target - elapsed > kWaitStepMs) {
            WatchWindow();
            WatchKeys();
        }
    }
}

// The viewer's keys steer nothing; Escape leaves.
void ReplayingBackend::WatchKeys() {
    // The viewer's keys have a buffer of their own, apart from the keys_ the game is given. Once
    // set, leaving_ is never cleared.
    if (inner_.ReadKeyboard(viewerKeys_) && (viewerKeys_[key::kEscape] & key::kHeld)) leaving_ = true;
}

void ReplayingBackend::WatchWindow() {
    Message message;
    // Drains the real queue completely; other messages, dropped files included, are discarded and
    // never reach the game.
    while (inner_.PeekMessage(message)) {
        if (message.type == MessageType::Quit || message.type == MessageType::Destroy) leaving_ = true;
    }
}

bool ReplayingBackend::PeekMessage(Message& out) {
    WatchWindow();
    // When the viewer is leaving, no reading is consumed.
    const Reading* reading = leaving_ ? nullptr : Next(ReadingKind::NoMessage, ReadingKind::Message, "a message");
    if (leaving_ || !reading) {
        // An earlier RanOut or Mismatch is not overwritten by Left.
        if (leaving_ && stop_ == Stop::None) stop_ = Stop::Left;
        out = Message{};
        out.type = MessageType::Quit;
        return true;
    }
    if (reading->kind == ReadingKind::NoMessage) return false;
    out = Message{};
    out.type = static_cast<MessageType>(reading->value);
    // A message's paths are a slice of one list shared by the whole replay: first 3 and count 2
    // give entries 3 and 4.
    out.files.assign(replay_.files.begin() + reading->first, replay_.files.begin() + reading->first + reading->count);
    return true;
}

bool ReplayingBackend::ReadKeyboard(uint8_t keyState[256]) {
    WatchKeys();
    const Reading* reading = Next(ReadingKind::Keys, ReadingKind::NoFocus, "the keyboard");
    if (!reading || reading->kind == ReadingKind::NoFocus) return false;
    // A reading holds only changes, applied to the state kept in keys_; with a count of 0 the game
    // gets the previous keys again.
    for (uint32_t i = 0; i < reading->count; ++i) {
        const KeyChange& change = replay_.keyChanges[reading->first + i];
        keys_[change.code] = change.down ? 0x80 : 0;
    }
    std::memcpy(keyState, keys_, sizeof keys_);
    return true;
}

bool ReplayingBackend::OpenController() {
    const Reading* reading = Next(ReadingKind::OpenController, ReadingKind::OpenController, "the controller's attachment");
    controllerOpened_ = reading && reading->value != 0;
    return controllerOpened_;
}

// A pad read is in the file only when the pads changed, on the line of the frame that read
// them: otherwise they hold what they held.
void ReplayingBackend::ReadPads(PadState& pads) {
    const bool stopped = stop_ == Stop::RanOut || stop_ == Stop::Mismatch;
    // Looks ahead without Next, because a missing pad reading is normal and must not count as a
    // mismatch. The line is compared with that of the reading served last, hence next_ > 0; a pad
    // reading on a later line belongs to a later frame and waits.
    if (!stopped && next_ > 0 && next_ < replay_.readings.size() &&
        replay_.readings[next_].kind == ReadingKind::Pads &&
        replay_.readings[next_].line == replay_.readings[next_ - 1].line) {
        pads_ = replay_.pads[replay_.readings[next_++].value];
    }
    pads = pads_;
    if (!controllerOpened_) return;
    const Reading* reading = Next(ReadingKind::Controller, ReadingKind::NoController, "the controller");
    if (!reading || reading->kind == ReadingKind::NoController) return;
    // Set in the caller's copy only, so a controller reading does not carry over into pads_ and
    // the next frame.
    pads.controllerRead = true;
    pads.controller = replay_.controllers[reading->value];
}

}  // namespace platform
