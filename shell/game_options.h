// The game's own command line, in its window and in the browser: perumia [--record FILE]
// [--replay FILE | --replay-cut FILE] [--log FILE] [--colour-aid] [FILE]. An argument that is
// none of its options is handed to the game, which takes it as a dropped file; one that starts
// with "--" and is none of them is refused.
#pragma once

#include <string>
#include <vector>

struct GameOptions {
    std::string recordPath;
    std::string replayPath;
    bool replayCut = false;  // the replay may be cut short: played to its last whole frame
    std::string logPath;
    bool help = false;                  // --help or -h: the usage, and no game
    bool colourAid = false;             // the sweets drawn with the colour aid (game/colour_aid.h)
    std::vector<const char*> gameArgs;  // the program name first
};

// False with a message in `error` when an option lacks its value or is unknown, or is --log
// where the program writes no log (`takesLog` false: the browser, which has nowhere to write
// it).
bool ParseGameArgs(int argc, const char* const* argv, bool takesLog, GameOptions& options, std::string& error);

extern const char* const kGameUsage;
