#include "shell/frame_log.h"

#include <cerrno>
#include <cstring>

#include "game/snapshot.h"
#include "platform/file.h"

FrameLog::~FrameLog() { Close(); }

bool FrameLog::Open(const std::string& path, std::string& error) {
    Close();
    whole_ = new platform::WholeFile(path.c_str());
    file_ = whole_->file();
    if (!file_) {
        error = "cannot write the log " + platform::QuotedName(path) + " (" + std::strerror(errno) + ")";
        delete whole_;
        whole_ = nullptr;
        return false;
    }
    path_ = path;
    failure_ = 0;
    std::setvbuf(file_, nullptr, _IOLBF, 0);
    return true;
}

bool FrameLog::Close() {
    if (!whole_) return true;
    const bool written = failure_ == 0;
    // A log cut short is of no use and its file goes; a whole one that cannot take its file's
    // place is kept under its own name.
    const bool placed = written && whole_->Commit(true);
    int reason = failure_ ? failure_ : errno;
    if (reason == 0) reason = EIO;
    std::string kept;
    if (!placed && written && !whole_->temporary().empty() && platform::FileExists(whole_->temporary().c_str())) {
        kept = "; it is kept in " + platform::QuotedName(whole_->temporary());
    }
    delete whole_;  // removes what is not kept or placed
    whole_ = nullptr;
    file_ = nullptr;
    if (placed) return true;
    std::fprintf(stderr, "perumia: cannot write the log %s whole (%s)%s\n", platform::QuotedName(path_).c_str(),
                 std::strerror(reason), kept.c_str());
    return false;
}

void FrameLog::AfterFrame(const FrameSeen& frame) {
    ++frame_;
    Write(frame);
    if (then_) then_->AfterFrame(frame);
}

void FrameLog::Write(const FrameSeen& frame) {
    if (!file_ || !frame.scene) {
        return;
    }
    line_.clear();
    // The clock as the frame boundary read it, never read here, so that a run and its replay
    // log the very same.
    Append("{\"frame\":%d,\"ms\":%u,", frame_, frame.ms);
    AppendJson(*frame.scene, line_);
    Append(",\"cues\":[");
    for (int i = 0; i < frame.cueCount; ++i) {
        Append(i ? ",%d" : "%d", frame.cues[i]);
    }
    Append("]}\n");
    if (std::fputs(line_.c_str(), file_) == EOF && failure_ == 0) failure_ = errno;
}
