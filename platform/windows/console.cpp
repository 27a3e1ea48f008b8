#include "platform/windows/console.h"

#include <io.h>

#include <cstdio>
#include <string>

#include "platform/windows/utf16.h"
// Last: its macros (MessageBox) would rename the contract's own names.
#include <windows.h>

namespace platform {

namespace {

bool g_attached = false;

// A standard handle the program was given by its caller (a redirection).
bool Given(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void AttachParentConsole() {
    const bool outGiven = Given(STD_OUTPUT_HANDLE);
    const bool errorGiven = Given(STD_ERROR_HANDLE);
    if (outGiven && errorGiven) {
        return;  // both go where the caller said
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;  // started from Explorer, or by a program without a console
    }
    g_attached = true;
    if (!outGiven) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!errorGiven) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

bool OutputSeen() { return g_attached || Given(STD_ERROR_HANDLE); }

void PrintText(const char* textUtf8, bool error) {
    std::FILE* stream = error ? stderr : stdout;
    std::fflush(stream);
    // The handle behind the stream, which AttachParentConsole may have pointed at the console.
    const int descriptor = _fileno(stream);
    const HANDLE handle = descriptor >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)) : nullptr;
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // A console takes UTF-16 whatever its code page, which is the player's to set.
        const std::wstring text = Utf16(textUtf8);
        DWORD written = 0;
        WriteConsoleW(handle, text.c_str(), DWORD(text.size()), &written, nullptr);
        return;
    }
    std::fputs(textUtf8, stream);
    std::fflush(stream);
}

void ShowStartFault(const char* textUtf8) {
    PrintText(textUtf8, true);
    if (!OutputSeen()) {
        // No owner, and the system's default caption, as the game's own boxes.
        MessageBoxW(nullptr, Utf16(textUtf8).c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
}

}  // namespace platform
