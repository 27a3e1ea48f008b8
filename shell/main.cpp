// The game in its window: perumia [--record FILE] [--replay FILE] [--log FILE] [FILE].
#include <cstdio>
#include <string>

#include "platform/arguments.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/game_icon.h"
#include "shell/game_options.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    const platform::Utf8Arguments args(argc, argv);
    GameOptions options;
    std::string error;
    if (!ParseGameArgs(args.Count(), args.Values(), true, options, error)) {
        std::fprintf(stderr, "perumia: %s\n%s", error.c_str(), kGameUsage);
        return 2;
    }
    platform::SdlBackend backend(kGameIconBmp, kGameIconBmpSize);
    return RunGame(options, backend, platform::ExecutableFolder());
}
