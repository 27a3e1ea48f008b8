// The game in its window: perumia --help says its command line.
#include <cstdio>
#include <string>

#include "platform/arguments.h"
#include "platform/end_signals.h"
#include "shell/game_options.h"
#include "shell/program.h"

#if defined(_WIN32)
#include "platform/windows/console.h"
#include "platform/windows/windows_backend.h"
#else
#include "platform/linux/linux_backend.h"
#include "shell/game_icon.h"
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    // A window program has no console of its own: its words go to the one it was started
    // from, if any.
    platform::AttachParentConsole();
#endif
    const platform::Utf8Arguments args(argc, argv);
    GameOptions options;
    std::string error;
    if (!ParseGameArgs(args.Count(), args.Values(), true, options, error)) {
        const std::string line = "perumia: " + error + " (perumia --help says the options)\n";
#if defined(_WIN32)
        platform::ShowStartFault(line.c_str());
#else
        std::fputs(line.c_str(), stderr);
#endif
        return 2;
    }
    if (options.help) {
#if defined(_WIN32)
        platform::PrintText(kGameUsage, false);
#else
        std::fputs(kGameUsage, stdout);
#endif
        return 0;
    }
    platform::CatchEndSignals();
#if defined(_WIN32)
    platform::WindowsBackend backend;  // the icon is the executable's resource
#else
    platform::LinuxBackend backend(kGameIconBmp, kGameIconBmpSize);
#endif
    const int code = RunGame(options, backend, platform::ExecutableFolder());
    // Ended by a signal, as closing the window ends it: the program then ends as the signal
    // would have ended it, for the shell or the session that sent it.
    platform::EndBySignal(platform::EndSignal());
    return code;
}
