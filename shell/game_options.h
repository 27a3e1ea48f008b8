// The game's own command line, in its window and in the browser: perumia [--record FILE]
// [--replay FILE] [--log FILE] [FILE]. Everything that is not one of its options is handed to
// the game, which takes it as a dropped file.
#pragma once

#include <string>
#include <vector>

struct GameOptions {
    std::string recordPath;
    std::string replayPath;
    std::string logPath;
    std::vector<const char*> gameArgs;  // the program name first
};

// False with a message in `error` when an option lacks its value, or is --log where the
// program writes no log (`takesLog` false: the browser, which has nowhere to write it).
bool ParseGameArgs(int argc, const char* const* argv, bool takesLog, GameOptions& options, std::string& error);

extern const char* const kGameUsage;
