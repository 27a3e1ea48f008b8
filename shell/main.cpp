// The game in its window: perumia [--record FILE] [--replay FILE] [--log FILE] [FILE].
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/arguments.h"
#include "shell/game_options.h"
#include "shell/program.h"

#if defined(_WIN32)
#include "platform/windows/console.h"
#include "platform/windows/windows_backend.h"
#else
#include "platform/linux/linux_backend.h"
#include "shell/game_icon.h"
#endif

#if defined(_WIN32)
namespace {

// --help anywhere but as an option's file.
bool AsksForHelp(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return true;
        if (std::strcmp(argv[i], "--record") == 0 || std::strcmp(argv[i], "--replay") == 0 ||
            std::strcmp(argv[i], "--log") == 0) {
            ++i;
        }
    }
    return false;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    // A window program has no console of its own: its words go to the one it was started
    // from, if any.
    platform::AttachParentConsole();
#endif
    const platform::Utf8Arguments args(argc, argv);
#if defined(_WIN32)
    if (AsksForHelp(args.Count(), args.Values())) {
        platform::PrintText(kGameUsage, false);
        return 0;
    }
#endif
    GameOptions options;
    std::string error;
    if (!ParseGameArgs(args.Count(), args.Values(), true, options, error)) {
#if defined(_WIN32)
        platform::ShowStartFault(("perumia: " + error + "\n" + kGameUsage).c_str());
#else
        std::fprintf(stderr, "perumia: %s\n%s", error.c_str(), kGameUsage);
#endif
        return 2;
    }
#if defined(_WIN32)
    platform::WindowsBackend backend;  // the icon is the executable's resource
#else
    platform::LinuxBackend backend(kGameIconBmp, kGameIconBmpSize);
#endif
    return RunGame(options, backend, platform::ExecutableFolder());
}
