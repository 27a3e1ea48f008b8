#include "shell/program.h"

#include <cstring>

#include <cstdio>

#include "app/app.h"
#include "game/boot.h"
#include "game/colour_aid.h"
#include "platform/end_signals.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "shell/frame_log.h"
#include "shell/run_files.h"
#include "shell/replay_session.h"

namespace {

// The game's window as the system knows it, and as a second copy looks for it.
constexpr const char* kWindowClass = "marune_project";
constexpr const char* kWindowCaption = "ぺるみあ";

ReplaySession* g_stoppedSession = nullptr;
FrameLog* g_stoppedLog = nullptr;

void EndWhole() {
    if (g_stoppedSession) g_stoppedSession->Finish();
    if (g_stoppedLog) g_stoppedLog->Close();
}

}  // namespace

void EndWholeIfStopped(ReplaySession* session, FrameLog* log) {
    g_stoppedSession = session;
    g_stoppedLog = log;
    platform::SetAbruptEndHook(session || log ? EndWhole : nullptr);
}

void SetCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    // A quoted path loses its quotes; an unquoted one is kept whole.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
        line = line.substr(1, line.size() - 2);
    }
    const char* entry = line.c_str();
    StoreDroppedFiles(&entry, 1);
}

int RunProgram(int argc, const char* const* argv, const std::string& workingFolder, GameObserver* observer,
               const std::function<bool()>& whenRunning) {
    platform::Backend& backend = platform::CurrentBackend();
    if (!workingFolder.empty()) {
        platform::SetWorkingFolder(workingFolder);
    }
    std::memset(g_dropFiles, 0, sizeof g_dropFiles);
    SetCommandLine(argc, argv);
    // Decoding the music takes longer than opening the window: both at once.
    AssetsAhead* ahead = LoadAssetsAhead();
    if (!backend.StartVideo(kWindowClass) || !backend.CreateGameWindow(kWindowCaption, 160, 120, 640, 480)) {
        delete ahead;
        return -1;
    }
    // The running copy is the one whose window is open, as a window is what a second copy
    // finds: a start that cannot open one never holds the lock against the next. The window
    // is still hidden, so a refused copy shows nothing but its message.
    if (!backend.AcquireSingleInstance(kWindowClass, kWindowCaption)) {
        delete ahead;
        platform::MessageBox("多重起動ですよ！");  // the game is already running
        return 0;
    }
    if (whenRunning && !whenRunning()) {
        delete ahead;
        return 2;
    }
    PlayGame(observer, ahead);
    return 0;
}

int RunGame(const GameOptions& options, platform::Backend& backend, const std::string& workingFolder,
            GameObserver* watcher) {
    // A replay that cannot be watched, or a log that cannot be written, is refused before any
    // window opens; what the game writes is opened only once this copy is the one that runs.
    ReplaySession session;
    FrameLog log(watcher);
    std::string error;
    if (!session.Open(options.recordPath, options.replayPath, options.replayCut, error) ||
        !CheckRunFiles({{"--replay", options.replayPath, false},
                        {"--record", options.recordPath, true},
                        {"--log", options.logPath, true}},
                       error)) {
        backend.SayStartFault(("perumia: " + error).c_str());
        return 2;
    }
    platform::InstallBackend(&session.Wrap(backend));
    EndWholeIfStopped(&session, &log);
    const std::string logPath = platform::AbsolutePath(options.logPath);  // the game works in its folder
    const auto openOutputs = [&] {
        session.OpenRecording();
        if (!logPath.empty() && !log.Open(logPath, error)) {
            backend.SayStartFault(("perumia: " + error).c_str());
            return false;
        }
        return true;
    };
    SetColourAid(options.colourAid);
    int code = RunProgram(static_cast<int>(options.gameArgs.size()), options.gameArgs.data(), workingFolder, &log,
                          openOutputs);
    SetColourAid(false);
    if (!session.Finish() && code == 0) code = 1;
    if (!log.Close() && code == 0) code = 1;
    EndWholeIfStopped(nullptr, nullptr);
    platform::InstallBackend(nullptr);
    return code;
}
