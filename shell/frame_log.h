// The per-frame log (--log FILE): one JSON object a frame once the game scene exists, with the
// clock as the frame boundary read it, the scene's snapshot and the cues played. The window
// game and the headless runner write the same lines, so a run and its replay compare line for
// line.
#pragma once

#include <cstdio>
#include <string>

#include "game/observer.h"
#include "platform/file.h"

class FrameLog : public GameObserver {
public:
    // `then`, when given, sees every frame after the log (a test's hand on the game).
    explicit FrameLog(GameObserver* then = nullptr) : then_(then) {}
    ~FrameLog() override;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Opens the log, written under a name of its own beside the file ("PATH.XXXXXX.part"),
    // which takes the file's place once the log is closed whole; false with "cannot write the
    // log PATH (reason)" in `error`. Each line reaches the disk as it is made, for whoever
    // watches it.
    bool Open(const std::string& path, std::string& error);
    // Closes the log and puts it in the file's place; false, said on stderr with the reason,
    // when it could not be written whole or put there: the file is left as it was. A log never
    // opened closes fine. Only the first call after Open does anything.
    bool Close();

    // Writes the frame's line, from what the frame carries alone.
    void AfterFrame(const FrameSeen& frame) override;

private:
    void Write(const FrameSeen& frame);
    // Plain text goes in as it is: no format string that is not a literal.
    void Append(const char* text) { line_ += text; }
    template <typename... Args>
    void Append(const char* format, Args... args) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, args...);
        line_ += buffer;
    }

    GameObserver* then_;
    platform::WholeFile* whole_ = nullptr;
    std::FILE* file_ = nullptr;  // the whole file's
    std::string path_;
    int failure_ = 0;  // errno of the first failed write
    int frame_ = 0;
    std::string line_;
};
