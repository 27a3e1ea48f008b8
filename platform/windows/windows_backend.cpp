#include "platform/windows/windows_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <string>

#include "platform/windows/console.h"
#include "platform/windows/utf16.h"
// Last: its macros (MessageBox, PeekMessage) would rename the contract's own names.
#include <windows.h>
// After windows.h, which it needs (SDL's includes of windows.h leave it out).
#include <mmsystem.h>
#undef MessageBox
#undef PeekMessage

namespace platform {

namespace {

// The style the game registers its class with; SDL's windows need a device context of their
// own besides (CS_OWNDC), as SDL's own class has.
constexpr UINT kClassStyle = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;

// A shown top-level window of that class and caption other than `own`.
bool ShownWindow(const std::wstring& windowClass, const std::wstring& caption, HWND own) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, windowClass.c_str(), caption.c_str())) != nullptr) {
        if (window != own && IsWindowVisible(window)) return true;
    }
    return false;
}

}  // namespace

// The frame cycle sleeps 1 to 16 ms at a time: that needs the system timer at 1 ms, not its
// default of about 15.6 ms.
WindowsBackend::WindowsBackend() : SdlBackend(nullptr, 0, "windows") { timeBeginPeriod(1); }

WindowsBackend::~WindowsBackend() {
    if (mutex_) CloseHandle(mutex_);
    if (classRegistered_) SDL_UnregisterApp();
    timeEndPeriod(1);
}

std::string WindowsBackend::DisplaysTried() const { return "the Windows desktop"; }

uint32_t WindowsBackend::TimeGetTime() { return timeGetTime(); }

void WindowsBackend::Sleep(uint32_t ms) { ::Sleep(ms); }

// SDL registers the class its windows are made of when its video starts: the game's name goes
// in first.
bool WindowsBackend::StartVideo(const char* windowClass) {
    if (!classRegistered_) {
        if (SDL_RegisterApp(windowClass, kClassStyle, nullptr) != 0) {
            std::fprintf(stderr, "perumia: cannot register the window class %s (%s)\n", windowClass, SDL_GetError());
            return false;
        }
        classRegistered_ = true;
    }
    return SdlBackend::StartVideo(windowClass);
}

// Asked once the game's window exists, still hidden.
bool WindowsBackend::AcquireSingleInstance(const char* windowClass, const char* captionUtf8) {
    const std::wstring name = Utf16(windowClass);
    // Two copies started at the same moment each have a window, hidden, while they look for
    // the other's: the first to make the mutex runs, and the other is refused.
    if (!mutex_) {
        mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
        if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex_);
            mutex_ = nullptr;
            return false;
        }
    }
    // And the game's own rule, which holds for a copy that keeps no such mutex too: a copy
    // whose window is shown runs already. A hidden one is a copy still starting, which the
    // mutex has decided about.
    HWND own = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window() && SDL_GetWindowWMInfo(window(), &info)) own = info.info.win.window;
    return !ShownWindow(name, Utf16(captionUtf8), own);
}

void WindowsBackend::MessageBox(const char* textUtf8) {
    // Printed as well, for whoever started the game from a console.
    std::fprintf(stderr, "%s\n", textUtf8);
    std::fflush(stderr);
    // No owner and no caption of its own: the system's default one.
    MessageBoxW(nullptr, Utf16(textUtf8).c_str(), nullptr, MB_OK);
}

// Where nobody sees standard error (started from Explorer), the box says it.
void WindowsBackend::SayStartFault(const char* lineUtf8) { ShowStartFault((std::string(lineUtf8) + "\n").c_str()); }

}  // namespace platform
