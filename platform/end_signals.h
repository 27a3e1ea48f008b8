// Ending the game from outside: a logout, `timeout`, a closed terminal (SIGTERM, SIGINT,
// SIGHUP) ends it as closing the window does, so that what the player makes (a recording,
// a log) is ended whole. The signal is only noted; each back end turns it into the window's
// close at its next message read. A second signal ends the program at once.
#pragma once

// CatchEndSignals and EndBySignal, each system's own: the parent (a shell, a session) of a
// program ended by a signal sees it stopped by that signal, not finished.
#include "platform/system.h"

namespace platform {

// Notes the signal that asked the program to end; safe in a signal handler.
void NoteEndSignal(int signal);
// The signal that asked the program to end, or 0.
int EndSignal();

// What must be ended when the program is stopped where it cannot return to the game (the
// display's connection lost): the recording's end line, the log's last line. One at a time;
// null clears it.
void SetAbruptEndHook(void (*hook)());
// Runs the hook once, when there is one.
void RunAbruptEndHook();

}  // namespace platform
