// The files a run is given: what it reads (a replay, a script) and what it writes (a log, a
// recording, a sound file, shots), checked together before any of them is opened.
#pragma once

#include <string>
#include <vector>

struct RunFile {
    const char* option;  // as the command line names it: "--log"
    std::string path;
    bool written;
};

// False with the reason in `error` when one file is given twice where one of the two writes
// it (the same file however it is spelt: the same device and inode), or a file to write cannot
// be (its folder missing or closed to the user). Touches no file. A device or a pipe may serve
// twice (/dev/null).
bool CheckRunFiles(const std::vector<RunFile>& files, std::string& error);
