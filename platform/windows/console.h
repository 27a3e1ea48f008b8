// A window program's words where a Windows player can see them. Windows gives a window program
// no console: what it prints goes nowhere unless its caller redirected it.
#pragma once

namespace platform {

// Joins the console of the program that started this one (a command prompt), where there is
// one, and points standard output and error there unless the caller redirected them.
void AttachParentConsole();

// Whether what the program prints reaches anyone: a console, a file or a pipe. False when it
// was started from Explorer.
bool OutputSeen();

// Prints UTF-8 text on standard output or error (`error`), in the console's own characters
// where it is one, whatever its code page.
void PrintText(const char* textUtf8, bool error);

// A fault that stops the program before its window: printed on standard error, and shown in
// the system's message box where nobody would see that.
void ShowStartFault(const char* textUtf8);

}  // namespace platform
