#include "shell/headless_runner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/app.h"
#include "game/snapshot.h"
#include "game/stage.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "shell/program.h"
#include "shell/replay_session.h"
#include "shell/script.h"
#include "sound/wav_writer.h"

const char* const kHeadlessUsage =
    "usage: perumia-headless [--frames N] [--start-ms T] [--script FILE] [--log FILE]\n"
    "                        [--shot N:FILE.png]... [--audio FILE.wav] [--work-ms W]\n"
    "                        [--record FILE] [--replay FILE]\n";

namespace {

std::string Absolute(const std::string& path) {
    if (path.empty()) {
        return path;
    }
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.string();
}

// The replay log: one JSON object per frame once the scene exists.
class ReplayLog : public FrameObserver {
public:
    explicit ReplayLog(std::FILE* file) : file_(file) {}

    void AfterCues(const int* cues, int cueCount) override {
        ++frame_;
        const Cstage* stage = RunningScene();
        if (!file_ || !stage) {
            return;
        }
        line_.clear();
        // The clock as the frame boundary read it: the log reads nothing of its own, so that
        // a run and its replay read the very same.
        Append("{\"frame\":%d,\"ms\":%u,", frame_, g_app->lastBoundary);
        AppendJson(Snapshot(*stage), line_);
        Append(",\"cues\":[");
        for (int i = 0; i < cueCount; ++i) {
            Append(i ? ",%d" : "%d", cues[i]);
        }
        Append("]}\n");
        std::fputs(line_.c_str(), file_);
    }

private:
    // Plain text goes in as it is: no format string that is not a literal.
    void Append(const char* text) { line_ += text; }
    template <typename... Args>
    void Append(const char* format, Args... args) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, args...);
        line_ += buffer;
    }

    std::FILE* file_;
    int frame_ = 0;
    std::string line_;
};

}  // namespace

bool ParseHeadlessArgs(int argc, const char* const* argv, HeadlessOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            error = "missing value after " + arg;
            return false;
        }
        const std::string value = argv[++i];
        uint64_t number = 0;
        if (arg == "--frames") {
            if (!ParseNumber(value, 0x7FFFFFFF, number) || number < 1) {
                error = "--frames takes a whole number from 1";
                return false;
            }
            options.frames = static_cast<int>(number);
            options.framesGiven = true;
        } else if (arg == "--start-ms") {
            if (!ParseNumber(value, 0xFFFFFFFFu, number)) {
                error = "--start-ms takes a whole number from 0 to 4294967295";
                return false;
            }
            options.startMs = static_cast<uint32_t>(number);
        } else if (arg == "--work-ms") {
            if (!ParseNumber(value, 100000, number)) {
                error = "--work-ms takes a whole number from 0 to 100000";
                return false;
            }
            options.workMs = static_cast<uint32_t>(number);
        } else if (arg == "--script") {
            options.scriptPath = value;
        } else if (arg == "--log") {
            options.logPath = value;
        } else if (arg == "--record") {
            options.recordPath = value;
        } else if (arg == "--replay") {
            options.replayPath = value;
        } else if (arg == "--audio") {
            options.audioPath = value;
        } else if (arg == "--shot") {
            const size_t colon = value.find(':');
            if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 0x7FFFFFFF, number) ||
                number < 1 || colon + 1 == value.size()) {
                error = "--shot takes N:FILE.png";
                return false;
            }
            options.shots.emplace_back(static_cast<int>(number), value.substr(colon + 1));
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (!options.replayPath.empty() && (!options.scriptPath.empty() || options.startMs != 0 || options.workMs != 0)) {
        error = "--replay takes the clock and the keys from its file: no --script, --start-ms or --work-ms";
        return false;
    }
    return true;
}

FrameObserver* NewReplayLog(std::FILE* file) { return new ReplayLog(file); }

int RunHeadless(const HeadlessOptions& options) {
    ReplaySession session;
    std::string replayError;
    if (!session.Open(options.recordPath, options.replayPath, replayError)) {
        std::fprintf(stderr, "%s\n", replayError.c_str());
        return 2;
    }
    std::vector<platform::ScriptEvent> events;
    if (!options.scriptPath.empty()) {
        std::string error;
        if (!LoadScript(options.scriptPath, events, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    std::FILE* log = nullptr;
    if (!options.logPath.empty()) {
        log = std::fopen(options.logPath.c_str(), "wb");
        if (!log) {
            std::fprintf(stderr, "cannot write the log %s\n", options.logPath.c_str());
            return 2;
        }
    }
    // The game works in its own folder; the runner's output paths stay where the user meant.
    std::vector<std::pair<int, std::string>> shots;
    for (const auto& [frame, path] : options.shots) {
        shots.emplace_back(frame, Absolute(path));
    }
    const std::string audioPath = Absolute(options.audioPath);

    platform::HeadlessBackend backend(options.startMs, options.workMs);
    platform::InstallBackend(&session.Wrap(backend));
    backend.SetScript(std::move(events));
    backend.SetFrameLimit(options.replayPath.empty() || options.framesGiven ? options.frames : 0);
    backend.CaptureAudio(!audioPath.empty());
    bool shotsWritten = true;
    std::vector<bool> shown(shots.size(), false);
    if (!shots.empty()) {
        backend.SetPresentHook([&](int frame, const uint32_t* argb, int w, int h, int pitch) {
            for (size_t i = 0; i < shots.size(); ++i) {
                if (shots[i].first != frame) continue;
                shown[i] = true;
                if (!platform::WritePng(shots[i].second.c_str(), argb, w, h, pitch)) {
                    std::fprintf(stderr, "cannot write %s\n", shots[i].second.c_str());
                    shotsWritten = false;
                }
            }
        });
    }
    ReplayLog replay(log);
    const char* const argv[] = {"perumia"};
    int code = RunProgram(1, argv, options.gameFolder, &replay);
    if (!session.Finish()) {
        code = code ? code : 1;
    }
    if (log && std::fclose(log) != 0) {
        code = code ? code : 1;
    }
    if (!audioPath.empty() && !WriteWav(audioPath, backend.audio(), 2, platform::HeadlessBackend::kAudioRate)) {
        std::fprintf(stderr, "cannot write %s\n", audioPath.c_str());
        code = code ? code : 1;
    }
    // A frame past the end of the run (a replay shorter than thought) is said, not left out.
    for (size_t i = 0; i < shots.size(); ++i) {
        if (!shown[i]) {
            std::fprintf(stderr, "frame %d was never shown (the run ended at frame %d): no %s\n", shots[i].first,
                         backend.frame(), options.shots[i].second.c_str());
            shotsWritten = false;
        }
    }
    if (!shotsWritten) {
        code = code ? code : 1;
    }
    platform::InstallBackend(nullptr);
    return code;
}
