// Replay files: everything a run of the game read from the outside world, in the order it
// read it, as versioned text. The first line names the format and its version; then one line
// holds what was read before the first frame was shown and one line follows per shown frame;
// the last line says how many frames there are and carries a checksum of all lines before it.
//
//   perumia-replay 1
//   17731 0 C0 0 0 0
//   16 0 0 0 K .
//   15 1 0 0 K+c8 .
//   ...
//   end 2410 5e3f09a1
//
// Readings, separated by spaces:
//   N           the clock, N milliseconds after the previous reading (modulo 2^32; the first
//               reading counts from 0)
//   K...        a keyboard read; "+hh" / "-hh" follow for each key (hex code) that went down / up
//   U           a keyboard read that failed: the window lacked the focus
//   C0 C1       whether a controller was attached when the game looked for one
//   J...        a controller read; "xN" / "yN" follow for a new axis value, "+h" / "-h" for a
//               button (hex 0 to f) that went down / up
//   j           a controller read that failed (unplugged)
//   P...        the pads changed since the last pad read: "+b" / "-b" for each of u d l r s (the
//               d-pad's up, down, left, right and the south button) that went down / up, "xN" /
//               "yN" for a new stick position; a pad read that changes nothing is not written
//   .           the message queue was empty
//   Q D M       a quit message, the window being closed, another message
//   F:P:P...    dropped files, each path after a colon, bytes other than 0x21..0x7e and '%' and
//               ':' written as %hh
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

constexpr const char* kReplayMagic = "perumia-replay";
constexpr int kReplayVersion = 1;
// A larger file is refused unread: some eighty hours of play.
constexpr uint64_t kReplayMaxBytes = 256u << 20;

enum class ReadingKind : uint8_t {
    Clock,           // value: the reading
    Keys,            // first, count: changes in Replay::keyChanges
    NoFocus,         // a failed keyboard read
    Controller,      // value: the state's index in Replay::controllers
    NoController,    // a failed controller read
    Pads,            // value: the pads' state's index in Replay::pads
    OpenController,  // value: 1 when a controller was attached
    NoMessage,       // the queue was empty
    Message,         // value: the MessageType; for drops first, count: paths in Replay::files
};

struct Reading {
    ReadingKind kind = ReadingKind::Clock;
    uint32_t value = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t line = 0;  // where it stands in the file, for messages
};

// A key change: the key code, and whether the key went down.
struct KeyChange {
    uint8_t code = 0;
    bool down = false;
};

struct Replay {
    std::vector<Reading> readings;
    std::vector<KeyChange> keyChanges;
    std::vector<ControllerState> controllers;
    std::vector<PadState> pads;  // the pads' part only: no controller in them
    std::vector<std::string> files;
    int frames = 0;
    uint32_t endLine = 0;
    bool cut = false;  // read as far as it goes: no end line, no checksum
};

// Reads a replay file's text. False, with "line L: reason" in `error`, for anything that is
// not an intact replay of this version: another file, a damaged or cut-short one. With
// `cutAllowed`, a recording cut short (the game killed, the power lost) is read up to its last
// whole frame, and `replay.cut` says so: a part line at its end and the zero bytes a power cut
// leaves are dropped, but a damaged line anywhere else is still refused.
bool ParseReplay(const std::string& text, Replay& replay, std::string& error, bool cutAllowed = false);
// Reads a replay file; the error names the file as well.
bool LoadReplay(const std::string& path, Replay& replay, std::string& error, bool cutAllowed = false);

// Writes readings to a file as they happen, one line per frame. It keeps the last key and
// controller state it wrote, so that each read is written as what changed.
class ReplayWriter {
public:
    // The writer owns `file` and closes it in Finish. Nothing is written before the first
    // reading: then a regular file is emptied and started with its first line, so that a game
    // that never starts (a second copy) leaves the file as it was.
    // `file` may be null and given later by Attach, once the game may write it (the one copy
    // that runs): readings before that are not written.
    explicit ReplayWriter(std::FILE* file);
    // A file the caller keeps: Finish ends it but leaves it open, for the caller to close.
    void Attach(std::FILE* file) {
        file_ = file;
        owned_ = false;
    }
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    void Clock(uint32_t ms);
    void Keyboard(const uint8_t keyState[256]);  // a key is down when its high bit is set
    void NoFocus();
    void OpenController(bool attached);
    void Controller(const ControllerState& state);  // a button is down when its byte is not 0
    void NoController();
    // The pads' part of a pad read (the controller part is Controller's); written only when
    // it differs from the last one written.
    void Pads(const PadState& pads);
    void NoMessage();
    void Message(const platform::Message& message);
    void EndFrame();
    // Ends the last line, writes the end line and closes the file (an attached one is flushed
    // and left open). False when any write failed.
    bool Finish();

    // False once a write has failed; nothing more is written then.
    bool ok() const { return file_ != nullptr && !failed_; }
    // True once the file was started.
    bool started() const { return started_; }
    // The system's reason for the first failed write (an errno value), or 0.
    int failure() const { return failure_; }
    // How many frames surely reached the file (whole lines, flushed), for a recording cut short.
    int flushedFrames() const { return flushedFrames_; }

private:
    void Token(const char* text, size_t length);
    void Token(const char* text);
    void Put(const char* text, size_t length);
    void Start();
    void Fail();

    std::FILE* file_;
    bool owned_ = true;
    bool started_ = false;
    bool failed_ = false;
    int failure_ = 0;
    bool lineStarted_ = false;  // a token is on the current line already
    int frames_ = 0;
    int flushedFrames_ = 0;
    uint32_t msSinceFlush_ = 0;  // of the game's clock, since the file was last flushed
    uint32_t crc_ = 0;
    uint32_t lastClock_ = 0;
    uint8_t keys_[256] = {};
    ControllerState controller_;
    PadState pads_;
};

// Writes a whole replay, as read, through the writer: for checking that reading and writing
// agree. False when the file could not be written.
bool WriteReplay(const Replay& replay, std::FILE* file);

}  // namespace platform
