// Ending the game from outside: a logout, `timeout`, a closed terminal (SIGTERM, SIGINT,
// SIGHUP) ends it as closing the window does, so that what the player makes (a recording,
// a log) is ended whole. The signal is only noted; each back end turns it into the window's
// close at its next message read. A second signal ends the program at once.
#pragma once

namespace platform {

// Notes SIGTERM, SIGINT and SIGHUP from now on (nothing where the system has none of them).
void CatchEndSignals();
// The signal that asked the program to end, or 0.
int EndSignal();
// Ends the program as the signal would have, once the game has ended on it: the parent (a
// shell, a session) sees the program stopped by that signal, not finished. Returns only where
// the system cannot do so.
void EndBySignal(int signal);

// What must be ended when the program is stopped where it cannot return to the game (the
// display's connection lost): the recording's end line, the log's last line. One at a time;
// null clears it.
void SetAbruptEndHook(void (*hook)());
// Runs the hook once, when there is one.
void RunAbruptEndHook();

}  // namespace platform
