#include "shell/replay_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file.h"

ReplaySession::~ReplaySession() {
    delete recording_;
    delete replaying_;
    delete writer_;
    delete whole_;
}

bool ReplaySession::Open(const std::string& recordPath, const std::string& replayPath, bool replayCut,
                         std::string& error) {
    if (!replayPath.empty()) {
        if (!platform::LoadReplay(replayPath, replayFile_, error, replayCut)) return false;
        replay_ = true;
        if (replayFile_.cut) {
            std::fprintf(stderr, "perumia: %s was cut short: it plays its %d whole frames, to line %u\n",
                         platform::QuotedName(replayPath).c_str(), replayFile_.frames, replayFile_.endLine - 1);
        }
    }
    if (!recordPath.empty()) {
        // Opened once the game works in its own folder: the name is kept as the player meant.
        recordPath_ = recordPath;
        recordFile_ = platform::AbsolutePath(recordPath);
        writer_ = new platform::ReplayWriter(nullptr);
    }
    return true;
}

void ReplaySession::OpenRecording() {
    if (!writer_ || recordingRefused_ || whole_) return;
    // Written under a name of its own beside the file, which it replaces only once ended whole:
    // a game that never starts, fails or is killed leaves the file that was there as it was.
    whole_ = new platform::WholeFile(recordFile_.c_str());
    if (whole_->file()) {
        writer_->Attach(whole_->file());
    } else {
        recordingRefused_ = true;
        std::fprintf(stderr, "perumia: cannot write the replay %s (%s); the game plays on unrecorded\n",
                     platform::QuotedName(recordPath_).c_str(), std::strerror(errno));
    }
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
    if (finished_) return finishedWell_;
    finished_ = true;
    bool ok = !recordingRefused_;
    if (writer_ && whole_ && whole_->file()) {
        if (!writer_->started()) {
            writer_->Attach(nullptr);
            delete whole_;  // nothing written: the temporary file goes
            whole_ = nullptr;
        } else {
            const bool ended = writer_->Finish();
            if (!ended || !whole_->Commit(true)) {
                int reason = ended ? errno : writer_->failure();
                if (!ended) whole_->Keep();
                if (reason == 0) reason = EIO;
                // What reached the disk plays with --replay-cut: kept while it holds a frame.
                std::string kept;
                const std::string& part = whole_->temporary();
                if (!part.empty() && platform::FileExists(part.c_str())) {
                    if (!ended && writer_->flushedFrames() == 0) {
                        platform::RemoveFile(part.c_str());
                    } else {
                        kept = "; what was recorded is kept in " + platform::QuotedName(part);
                    }
                }
                std::fprintf(stderr, "perumia: cannot write the replay %s whole (%s)%s\n",
                             platform::QuotedName(recordPath_).c_str(), std::strerror(reason), kept.c_str());
                ok = false;
            }
        }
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
    finishedWell_ = ok;
    return ok;
}
