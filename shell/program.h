// Program start: the one copy of the game, its folder and command line, the window, and then
// the game.
#pragma once

#include <string>

class FrameObserver;

// Fills entry 0 of the dropped-file table from the arguments after the program name.
void SetCommandLine(int argc, const char* const* argv);

// The whole program after the back end is installed; returns the exit code. The program
// works in `workingFolder` (the executable's folder), or where it stands when that is empty.
// An observer, when given, watches every frame of the run.
int RunProgram(int argc, const char* const* argv, const std::string& workingFolder,
               FrameObserver* observer = nullptr);
