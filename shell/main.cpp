// The game in its window: perumia [--record FILE] [--replay FILE] [--log FILE].
#include <cstdio>

#include "app/app.h"
#include "platform/arguments.h"
#include "platform/file.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/headless_runner.h"
#include "shell/program.h"
#include "shell/replay_session.h"
#include "tools/datagen/game_icon.h"

int main(int argc, char** argv) {
    const platform::Utf8Arguments args(argc, argv);
    GameOptions options;
    std::string error;
    if (!ParseGameArgs(args.Count(), args.Values(), options, error)) {
        std::fprintf(stderr, "perumia: %s\n%s", error.c_str(), kGameUsage);
        return 2;
    }
    // A replay that cannot be watched is refused before any window opens.
    ReplaySession session;
    if (!session.Open(options.recordPath, options.replayPath, error)) {
        std::fprintf(stderr, "perumia: %s\n", error.c_str());
        return 2;
    }
    std::FILE* log = nullptr;
    if (!options.logPath.empty()) {
        log = platform::OpenFile(options.logPath.c_str(), "wb");
        if (!log) {
            std::fprintf(stderr, "perumia: cannot write the log %s\n", options.logPath.c_str());
            return 2;
        }
        // Each frame's line reaches the file as it is made, for whoever watches it.
        std::setvbuf(log, nullptr, _IOLBF, 0);
    }
    FrameObserver* observer = log ? NewReplayLog(log) : nullptr;
    platform::SdlBackend backend(kGameIconBmp, kGameIconBmpSize);
    platform::InstallBackend(&session.Wrap(backend));
    int code = RunProgram(static_cast<int>(options.gameArgs.size()), options.gameArgs.data(),
                          platform::ExecutableFolder(), observer);
    // As the headless runner: a replay that did not fit, or a recording not written whole.
    if (!session.Finish() && code == 0) code = 1;
    delete observer;
    if (log) std::fclose(log);
    platform::InstallBackend(nullptr);
    return code;
}
