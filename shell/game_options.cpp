/*
 * Turns the command line into a GameOptions in one left-to-right pass: a flag sets its field, an
 * option with a file picks the string to fill and takes the next argument, and what is left joins
 * gameArgs. The pass stops at the first error, with the fields set so far left as they are.
 */
#include "shell/game_options.h"

#include "platform/file.h"

const char* const kGameUsage =
    "usage: perumia [--record FILE] [--replay FILE | --replay-cut FILE]\n"
    "               [--log FILE] [--colour-aid] [FILE]\n"
    "       perumia --help\n";

bool ParseGameArgs(int argc, const char* const* argv, bool takesLog, GameOptions& options, std::string& error) {
    // The pointers are kept, not the text, so argv must outlive options.
    options.gameArgs.assign(argv, argv + (argc > 0 ? 1 : 0));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Ends the pass at once: "--help --bogus" succeeds, "--bogus --help" fails.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        if (arg == "--colour-aid") {
            options.colourAid = true;
            continue;
        }
        const bool cut = arg == "--replay-cut";
        // clang-format off
        std::string* value = arg == "--record"           ? &options.recordPath
                             : arg == "--replay" || cut ? &options.replayPath
                             : arg == "--log"            ? &options.logPath
                                                         : nullptr;
        // clang-format on
        if (!value) {
            if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
                error = "unknown option " + platform::Quoted(arg);
                return false;
            }
            options.gameArgs.push_back(argv[i]);
            continue;
        }
        if (value == &options.logPath && !takesLog) {
            error = "--log: this build of the game writes no log";
            return false;
        }
        // An empty name is refused because an empty path later means the option was not given.
        if (i + 1 >= argc || argv[i + 1][0] == '\0') {
            error = arg + " needs a file";
            return false;
        }
        // With both replay options given, the last one sets the path and the cut together.
        if (value == &options.replayPath) options.replayCut = cut;
        *value = argv[++i];
    }
    return true;
}
