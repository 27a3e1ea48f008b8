// The per-frame log (--log FILE): one JSON object a frame once the game scene exists, with the
// clock as the frame boundary read it, the scene's snapshot and the cues played. The window
// game and the headless runner write the same lines, so a run and its replay compare line for
// line.
#pragma once

#include <cstdio>
#include <string>

#include "app/app.h"

class FrameLog : public FrameObserver {
public:
    // `then`, when given, sees every frame after the log (a test's hand on the game).
    explicit FrameLog(FrameObserver* then = nullptr) : then_(then) {}
    ~FrameLog() override;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Opens the file, emptied; false with "cannot write the log PATH (reason)" in `error`.
    // Each line reaches the file as it is made, for whoever watches it.
    bool Open(const std::string& path, std::string& error);
    // Closes the file; false, said on stderr with the reason, when it could not be written
    // whole. A log never opened closes fine. Only the first call after Open does anything.
    bool Close();

    void AfterCues(const int* cues, int cueCount) override;

private:
    void Write(const int* cues, int cueCount);
    // Plain text goes in as it is: no format string that is not a literal.
    void Append(const char* text) { line_ += text; }
    template <typename... Args>
    void Append(const char* format, Args... args) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, args...);
        line_ += buffer;
    }

    FrameObserver* then_;
    std::FILE* file_ = nullptr;
    std::string path_;
    int failure_ = 0;  // errno of the first failed write
    int frame_ = 0;
    std::string line_;
};
