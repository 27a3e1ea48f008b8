/*
 * Turns the runner's arguments into a HeadlessOptions, taking them strictly in pairs of option and
 * value. Numbers go through ParseNumber from the script reader, so they follow the same rules as
 * script numbers. Parsing stops at the first error, leaving the options read before it already
 * set.
 */
#include "shell/headless_options.h"

#include "shell/script.h"

const char* const kHeadlessUsage =
    "usage: perumia-headless [--frames N] [--start-ms T] [--script FILE] [--log FILE]\n"
    "                        [--shot N:FILE.png]... [--audio FILE.wav] [--work-ms W]\n"
    "                        [--record FILE] [--replay FILE]\n";

bool ParseHeadlessArgs(int argc, const char* const* argv, HeadlessOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // This test comes before the option is recognised, so an unknown word in last place is
        // reported as lacking a value.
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
            // The split is at the first colon, so the path may hold more of them: "5:C:/a.png"
            // gives frame 5 and "C:/a.png". An empty path, as in "5:", is refused.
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
    // Checked after the loop so that the order of the options does not matter. The clock values
    // are compared with their defaults, so an explicit "--start-ms 0" passes beside a replay.
    if (!options.replayPath.empty() && (!options.scriptPath.empty() || options.startMs != 0 || options.workMs != 0)) {
        error = "--replay takes the clock and the keys from its file: no --script, --start-ms or --work-ms";
        return false;
    }
    return true;
}
