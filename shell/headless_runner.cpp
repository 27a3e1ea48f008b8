/*
 * Plays one game without a window and gathers its outputs. Files are checked and inputs loaded
 * first, then the back end is set up with script, frame limit, sound capture and picture hook, and
 * RunProgram plays the game, calling back to open the recording and the log. Afterwards the
 * session and the log are closed, the sound is written and missed shots are reported. The first
 * nonzero exit code is kept through these steps, so a later failure never hides an earlier one.
 */
#include "shell/headless_runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/colour_aid.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "shell/frame_log.h"
#include "shell/program.h"
#include "shell/replay_session.h"
#include "shell/run_files.h"
#include "shell/script.h"
#include "sound/wav_writer.h"

int RunHeadless(const HeadlessOptions& options) {
    // Every file the run reads and writes, checked together before any is opened.
    std::vector<RunFile> files = {{"--replay", options.replayPath, false},
                                  {"--script", options.scriptPath, false},
                                  {"--record", options.recordPath, true},
                                  {"--log", options.logPath, true},
                                  {"--audio", options.audioPath, true}};
    for (const auto& shot : options.shots) files.push_back({"--shot", shot.second, true});
    std::string error;
    if (!CheckRunFiles(files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // Open loads the replay but just notes the recording's name; its file waits for openOutputs.
    ReplaySession session;
    if (!session.Open(options.recordPath, options.replayPath, options.replayCut, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<platform::ScriptEvent> events;
    if (!options.scriptPath.empty() && !LoadScript(options.scriptPath, events, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    FrameLog log;
    // The game works in its own folder; the runner's output paths stay where the user meant.
    std::vector<std::pair<int, std::string>> shots;
    // Built in the order of options.shots, so one index finds both the absolute path to write and
    // the name as typed, which the messages show.
    for (const auto& [frame, path] : options.shots) {
        shots.emplace_back(frame, platform::AbsolutePath(path));
    }
    const std::string audioPath = platform::AbsolutePath(options.audioPath);
    const std::string logPath = platform::AbsolutePath(options.logPath);
    // RunProgram calls this after it has changed folder, hence the absolute paths. A refused log
    // ends the run with 2; a refused recording lets the game play on and shows in
    // session.Finish(), which turns a code of 0 into 1.
    const auto openOutputs = [&] {
        session.OpenRecording();
        if (!logPath.empty() && !log.Open(logPath, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        return true;
    };

    platform::HeadlessBackend backend(options.startMs, options.workMs);
    platform::InstallBackend(&session.Wrap(backend));
    backend.SetScript(std::move(events));
    // A replay without --frames gets 0 here, not the default of 600, so that it runs to its end.
    backend.SetFrameLimit(options.replayPath.empty() || options.framesGiven ? options.frames : 0);
    backend.CaptureAudio(!audioPath.empty());
    bool shotsWritten = true;
    std::vector<bool> shown(shots.size(), false);
    if (!shots.empty()) {
        backend.SetPresentHook([&](int frame, const uint32_t* argb, int w, int h, int pitch) {
            for (size_t i = 0; i < shots.size(); ++i) {
                // The search goes on after a match, as two shots may ask for the same frame.
                if (shots[i].first != frame) continue;
                // Marked before the write, so that a failed one is not reported again below as
                // never shown.
                shown[i] = true;
                if (!platform::WritePng(shots[i].second.c_str(), argb, w, h, pitch)) {
                    std::fprintf(stderr, "cannot write the shot %s (%s)\n",
                                 platform::QuotedName(options.shots[i].second).c_str(), std::strerror(errno));
                    shotsWritten = false;
                }
            }
        });
    }
    const char* const argv[] = {"perumia"};
    // The stop hook keeps bare pointers to these two locals, so it must be cleared before they go
    // out of scope.
    EndWholeIfStopped(&session, &log);
    SetColourAid(options.colourAid);
    int code = RunProgram(1, argv, options.gameFolder, &log, openOutputs);
    SetColourAid(false);
    if (!session.Finish()) {
        code = code ? code : 1;
    }
    if (!log.Close()) {
        code = code ? code : 1;
    }
    EndWholeIfStopped(nullptr, nullptr);
    if (!audioPath.empty() && !WriteWav(audioPath, backend.audio(), 2, platform::HeadlessBackend::kAudioRate)) {
        std::fprintf(stderr, "cannot write the sound %s (%s)\n", platform::QuotedName(options.audioPath).c_str(),
                     std::strerror(errno));
        code = code ? code : 1;
    }
    // A frame past the end of the run (a replay shorter than thought) is said, not left out.
    for (size_t i = 0; i < shots.size(); ++i) {
        // "--shot 900:a.png" with the default 600 frames ends here, and the exit code becomes 1 if
        // it was 0.
        if (!shown[i]) {
            std::fprintf(stderr, "frame %d was never shown (the run ended at frame %d): no %s\n", shots[i].first,
                         backend.frame(), platform::QuotedName(options.shots[i].second).c_str());
            shotsWritten = false;
        }
    }
    if (!shotsWritten) {
        code = code ? code : 1;
    }
    // The installed back end is a local or wraps one, so it is taken out before the function
    // returns.
    platform::InstallBackend(nullptr);
    return code;
}
