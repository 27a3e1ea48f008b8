/*
 * Reads the runner's arguments left to right into a HeadlessOptions. TakesValue sorts out unknown
 * names first, then the value is fetched once and a chain of branches stores it, with numbers
 * going through ParseDecimal. The first fault ends the pass with a message, and options may by
 * then be partly filled. What one option forbids another is checked after the loop, so their order
 * on the command line does not matter.
 */
#include "shell/headless_options.h"

#include "platform/file.h"

const char* const kHeadlessUsage =
    "usage: perumia-headless [--frames N] [--start-ms T] [--script FILE] [--log FILE]\n"
    "                        [--shot N:FILE.png]... [--audio FILE.wav] [--work-ms W]\n"
    "                        [--record FILE] [--replay FILE | --replay-cut FILE]\n"
    "                        [--colour-aid]\n"
    "  N from 1 to 2147483647, T from 0 to 4294967295, W from 0 to 100000: plain decimal\n";

namespace {

// A plain decimal number, digits only, from `least` to `most`: no sign, no space, no base.
bool ParseDecimal(const std::string& text, uint64_t least, uint64_t most, uint64_t& out) {
    // Ten digits is the length of 4294967295, the largest limit passed in here, so the sum below
    // stays under 10^10 and cannot overflow 64 bits. A zero may stand alone but not lead: "0"
    // passes, "007" fails.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < least || value > most) return false;
    out = value;
    return true;
}

// A name added here needs its own branch in ParseHeadlessArgs: without one it falls to the last
// else and is read as --shot.
bool TakesValue(const std::string& arg) {
    for (const char* name : {"--frames", "--start-ms", "--work-ms", "--script", "--log", "--record", "--replay",
                             "--replay-cut", "--audio", "--shot"}) {
        if (arg == name) return true;
    }
    return false;
}

}  // namespace

bool ParseHeadlessArgs(int argc, const char* const* argv, HeadlessOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--colour-aid") {
            options.colourAid = true;
            continue;
        }
        if (!TakesValue(arg)) {
            error = "unknown option " + platform::Quoted(arg);
            return false;
        }
        // Just the presence of a value is checked: an empty path passes and counts as the option
        // not given, and "--log --record" logs to a file named "--record".
        if (i + 1 >= argc) {
            error = "missing value after " + arg;
            return false;
        }
        const std::string value = argv[++i];
        uint64_t number = 0;
        if (arg == "--frames") {
            if (!ParseDecimal(value, 1, 0x7FFFFFFF, number)) {
                error = "--frames takes a plain decimal number from 1 to 2147483647";
                return false;
            }
            options.frames = static_cast<int>(number);
            // Kept apart from the number, as "--frames 600" equals the default and yet must stop a
            // replay at that frame.
            options.framesGiven = true;
        } else if (arg == "--start-ms") {
            if (!ParseDecimal(value, 0, 0xFFFFFFFFu, number)) {
                error = "--start-ms takes a plain decimal number from 0 to 4294967295";
                return false;
            }
            options.startMs = static_cast<uint32_t>(number);
        } else if (arg == "--work-ms") {
            if (!ParseDecimal(value, 0, 100000, number)) {
                error = "--work-ms takes a plain decimal number from 0 to 100000";
                return false;
            }
            options.workMs = static_cast<uint32_t>(number);
        } else if (arg == "--script") {
            options.scriptPath = value;
        } else if (arg == "--log") {
            options.logPath = value;
        } else if (arg == "--record") {
            options.recordPath = value;
        } else if (arg == "--replay" || arg == "--replay-cut") {
            options.replayPath = value;
            options.replayCut = arg == "--replay-cut";
        } else if (arg == "--audio") {
            options.audioPath = value;
        } else {  // --shot
            // The first colon splits, so the path may hold more of them: "12:C:/a.png" is frame 12
            // and "C:/a.png". A missing colon is tested before the cut is made, and an empty name
            // after it is refused.
            const size_t colon = value.find(':');
            if (colon == std::string::npos || !ParseDecimal(value.substr(0, colon), 1, 0x7FFFFFFF, number) ||
                colon + 1 == value.size()) {
                error = "--shot takes N:FILE.png, N a plain decimal frame number from 1 to 2147483647";
                return false;
            }
            options.shots.emplace_back(static_cast<int>(number), value.substr(colon + 1));
        }
    }
    // Judged by value, not by presence: "--start-ms 0" is accepted beside --replay.
    if (!options.replayPath.empty() && (!options.scriptPath.empty() || options.startMs != 0 || options.workMs != 0)) {
        error = "--replay takes the clock and the keys from its file: no --script, --start-ms or --work-ms";
        return false;
    }
    return true;
}
