// Program start: the one copy of the game, its folder and command line, the window, and then
// the game.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "shell/game_options.h"

class GameObserver;
class FrameLog;
class ReplaySession;

// Fills entry 0 of the dropped-file table from the arguments after the program name.
void SetCommandLine(int argc, const char* const* argv);

// The whole program after the back end is installed; returns the exit code. The program
// works in `workingFolder` (the executable's folder), or where it stands when that is empty.
// An observer, when given, watches every frame of the run. `whenRunning`, when given, is
// called once this copy is known to be the one that runs, before the game starts: it opens
// what the run writes, so that a refused copy touches no file; false ends the program with 2.
int RunProgram(int argc, const char* const* argv, const std::string& workingFolder,
               GameObserver* observer = nullptr, const std::function<bool()>& whenRunning = nullptr);

// While a game runs, the recording and the log that end whole when the program is stopped
// where it cannot return to the game (the display lost). Null for neither.
void EndWholeIfStopped(ReplaySession* session, FrameLog* log);

// The game as its window and its page run it, on `backend`: the replay to watch and the
// recording asked for, the per-frame log when asked for, then the program in `workingFolder`.
// `watcher`, when given, sees every frame after the log. Returns the exit code: 2 for a replay
// or log that cannot be used (said on stderr before anything starts), 1 for a replay that did
// not fit the game or a recording or log not written whole.
int RunGame(const GameOptions& options, platform::Backend& backend, const std::string& workingFolder,
            GameObserver* watcher = nullptr);
