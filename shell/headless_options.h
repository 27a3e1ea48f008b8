// perumia-headless's command line: perumia-headless --help says it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

struct HeadlessOptions {
    int frames = 600;
    bool framesGiven = false;  // a replay runs to its end unless told otherwise
    uint32_t startMs = 0;
    uint32_t workMs = 0;
    std::string scriptPath;
    std::string logPath;
    std::string audioPath;
    std::string recordPath;  // a replay file of the run
    std::string replayPath;  // a replay file to run instead of a script
    bool replayCut = false;  // the replay may be cut short: played to its last whole frame
    std::vector<std::pair<int, std::string>> shots;  // frame, PNG path
    bool colourAid = false;  // the sweets drawn with the colour aid
    // Where the game finds its data/: the runner's own folder, or the current one when empty.
    std::string gameFolder = platform::ExecutableFolder();
};

// False with a message in `error` for arguments that do not parse.
bool ParseHeadlessArgs(int argc, const char* const* argv, HeadlessOptions& options, std::string& error);

extern const char* const kHeadlessUsage;
