#include "shell/frame_log.h"

#include <cerrno>
#include <cstring>

#include "game/snapshot.h"
#include "game/stage.h"
#include "platform/file.h"

FrameLog::~FrameLog() { Close(); }

bool FrameLog::Open(const std::string& path, std::string& error) {
    Close();
    file_ = platform::OpenFile(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the log " + platform::QuotedName(path) + " (" + std::strerror(errno) + ")";
        return false;
    }
    path_ = path;
    failure_ = 0;
    std::setvbuf(file_, nullptr, _IOLBF, 0);
    return true;
}

bool FrameLog::Close() {
    if (!file_) return true;
    const bool written = !std::ferror(file_);
    if (std::fclose(file_) != 0 && failure_ == 0) failure_ = errno;
    file_ = nullptr;
    if (written && failure_ == 0) return true;
    std::fprintf(stderr, "perumia: cannot write the log %s whole (%s)\n", platform::QuotedName(path_).c_str(),
                 std::strerror(failure_ ? failure_ : EIO));
    return false;
}

void FrameLog::AfterCues(const int* cues, int cueCount) {
    ++frame_;
    Write(cues, cueCount);
    if (then_) then_->AfterCues(cues, cueCount);
}

void FrameLog::Write(const int* cues, int cueCount) {
    const Cstage* stage = RunningScene();
    if (!file_ || !stage) {
        return;
    }
    line_.clear();
    // The clock as the frame boundary read it: the log reads nothing of its own, so that a run
    // and its replay read the very same.
    Append("{\"frame\":%d,\"ms\":%u,", frame_, g_app->lastBoundary);
    AppendJson(Snapshot(*stage), line_);
    Append(",\"cues\":[");
    for (int i = 0; i < cueCount; ++i) {
        Append(i ? ",%d" : "%d", cues[i]);
    }
    Append("]}\n");
    if (std::fputs(line_.c_str(), file_) == EOF && failure_ == 0) failure_ = errno;
}
