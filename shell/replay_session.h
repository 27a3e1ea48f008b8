// Recording a game to a replay file and watching one again, around whichever back end the
// program runs on: the window, the browser or the headless one.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/replay/replay_backend.h"
#include "platform/replay/replay_file.h"

class ReplaySession {
public:
    ReplaySession() = default;
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // Reads the replay to watch, when there is one: false with "FILE: line L: reason" in
    // `error` for a file that is no intact replay. Then opens the recording, when asked for;
    // a file that cannot be written is said on stderr, and the game plays unrecorded.
    bool Open(const std::string& recordPath, const std::string& replayPath, std::string& error);
    // The back end for the game: `inner`, replaying and recording as asked.
    platform::Backend& Wrap(platform::Backend& inner);
    // Ends the recording and says on stderr how a replay ended when it did not fit the game.
    // A game that never started leaves the recording's file as it was (none when there was
    // none). False when the recording could not be written whole, or the replay did not fit.
    bool Finish();

    const platform::ReplayingBackend* replaying() const { return replaying_; }

private:
    std::string recordPath_;
    bool createdRecording_ = false;  // the file was not there before
    bool replay_ = false;
    platform::Replay replayFile_;
    platform::ReplayWriter* writer_ = nullptr;
    platform::ReplayingBackend* replaying_ = nullptr;
    platform::RecordingBackend* recording_ = nullptr;
};
