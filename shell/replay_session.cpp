#include "shell/replay_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file.h"

ReplaySession::~ReplaySession() {
    delete recording_;
    delete replaying_;
    delete writer_;
}

bool ReplaySession::Open(const std::string& recordPath, const std::string& replayPath, std::string& error) {
    if (!replayPath.empty()) {
        if (!platform::LoadReplay(replayPath, replayFile_, error)) return false;
        replay_ = true;
    }
    if (!recordPath.empty()) {
        recordPath_ = recordPath;
        // Opened to append, not emptied: the writer empties it once the game has started, so
        // that a second copy started by mistake spoils no replay, not even the one the first
        // copy is writing.
        const bool existed = platform::FileExists(recordPath.c_str());
        std::FILE* file = platform::OpenFile(recordPath.c_str(), "ab");
        if (file) {
            writer_ = new platform::ReplayWriter(file);
            createdRecording_ = !existed;
        } else {
            std::fprintf(stderr, "perumia: cannot write the replay %s (%s); the game plays on unrecorded\n",
                         recordPath.c_str(), std::strerror(errno));
        }
    }
    return true;
}

platform::Backend& ReplaySession::Wrap(platform::Backend& inner) {
    platform::Backend* backend = &inner;
    if (replay_) {
        replaying_ = new platform::ReplayingBackend(*backend, replayFile_);
        backend = replaying_;
    }
    if (writer_) {
        recording_ = new platform::RecordingBackend(*backend, *writer_);
        backend = recording_;
    }
    return *backend;
}

bool ReplaySession::Finish() {
    bool ok = true;
    if (writer_ && !writer_->started()) {
        delete writer_;  // closes the file
        writer_ = nullptr;
        if (createdRecording_) platform::RemoveFile(recordPath_.c_str());
    } else if (writer_ && !writer_->Finish()) {
        std::fprintf(stderr, "perumia: the replay %s could not be written whole\n", recordPath_.c_str());
        ok = false;
    }
    if (replaying_) {
        using Stop = platform::ReplayingBackend::Stop;
        // A game that read nothing of it never started (a second copy, no display) and has
        // said why.
        const bool untouched = replaying_->unread() == replayFile_.readings.size();
        if (replaying_->stop() == Stop::RanOut) {
            std::fprintf(stderr, "perumia: %s\n", replaying_->stopReason().c_str());
        } else if (replaying_->stop() == Stop::Mismatch) {
            std::fprintf(stderr, "perumia: %s\n", replaying_->stopReason().c_str());
            ok = false;
        } else if (replaying_->stop() == Stop::None && replaying_->unread() > 0 && !untouched) {
            std::fprintf(stderr, "perumia: the game ended with %zu readings of the replay left: it does not fit this game\n",
                         replaying_->unread());
            ok = false;
        }
    }
    return ok;
}
