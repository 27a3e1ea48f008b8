// perumia-headless: the very same game on the headless back end, as fast as the machine
// allows. Tests, benchmarks and bug reports replay games through it.
#pragma once

#include "shell/headless_options.h"

// Runs one game; returns the process exit code (2 for a bad script, replay or log file, 1 for a
// replay that did not fit the game or an output not written whole).
int RunHeadless(const HeadlessOptions& options);
