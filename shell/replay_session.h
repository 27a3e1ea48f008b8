// Recording a game to a replay file and watching one again, around whichever back end the
// program runs on: the window, the browser or the headless one.
#pragma once

#include <string>

#include "platform/file.h"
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
    // `error` for a file that is no intact replay. With `replayCut`, a recording cut short is
    // watched up to its last whole frame, which is said on stderr. The recording, when asked
    // for, is opened later by OpenRecording.
    bool Open(const std::string& recordPath, const std::string& replayPath, bool replayCut, std::string& error);
    // Opens the recording's file, once this copy is the one that runs. A file that cannot be
    // written is said on stderr, and the game plays unrecorded (Finish then says false).
    void OpenRecording();
    // The back end for the game: `inner`, replaying and recording as asked.
    platform::Backend& Wrap(platform::Backend& inner);
    // Ends the recording, which then takes its file's place, and says on stderr how a replay
    // ended when it did not fit the game. A game that never started leaves the recording's file
    // as it was (none when there was none). False when the recording could not be written
    // whole, or the replay did not fit: the file is left as it was, and what was recorded, when
    // it holds a frame, is kept under the temporary name the line on stderr gives. Only the
    // first call does anything.
    bool Finish();

    const platform::ReplayingBackend* replaying() const { return replaying_; }

private:
    std::string recordPath_;  // as given
    std::string recordFile_;  // made absolute
    bool recordingRefused_ = false;  // the file could not be opened
    bool finished_ = false;
    bool finishedWell_ = true;
    bool replay_ = false;
    platform::Replay replayFile_;
    platform::ReplayWriter* writer_ = nullptr;
    platform::WholeFile* whole_ = nullptr;  // the recording's file, once opened
    platform::ReplayingBackend* replaying_ = nullptr;
    platform::RecordingBackend* recording_ = nullptr;
};
