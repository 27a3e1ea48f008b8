#include "platform/windows/windows_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <string>

#include "platform/windows/console.h"
#include "platform/windows/dpi.h"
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

// A function of user32 that older Windows lack, or null there.
template <class Function>
Function User32(const char* name) {
    // Through a function type of no arguments, which any function pointer may be cast to.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The scale the window is shown at: its own (Windows 10 1607 on), else the system's.
int WindowDpi(HWND window) {
    static const auto getDpiForWindow = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        if (const UINT dpi = getDpiForWindow(window)) return int(dpi);
    }
    int dpi = 0;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : kUnscaledDpi;
}

// SDL's own procedure of the game's window, which ScaledWindowProc stands in front of.
WNDPROC g_sdlWindowProc = nullptr;
constexpr wchar_t kBackendProperty[] = L"perumia_backend";

#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

// Moved to a monitor of another scale (Windows 10 1703 on asks this before WM_DPICHANGED),
// the window keeps its size in desktop units, so its client area becomes the game's size at
// the new scale; SDL then takes the size Windows suggests from this. Fullscreen is SDL's.
LRESULT CALLBACK ScaledWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* backend = static_cast<WindowsBackend*>(GetPropW(window, kBackendProperty));
    if (message == WM_GETDPISCALEDSIZE && backend && !backend->fullscreen()) {
        static const auto adjust = User32<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
        const int dpi = int(wParam);
        int width = 0, height = 0;
        backend->WindowedSizeAt(dpi, width, height);
        RECT frame{0, 0, width, height};
        if (adjust && adjust(&frame, DWORD(GetWindowLongW(window, GWL_STYLE)), FALSE,
                             DWORD(GetWindowLongW(window, GWL_EXSTYLE)), UINT(dpi))) {
            auto* size = reinterpret_cast<SIZE*>(lParam);
            size->cx = frame.right - frame.left;
            size->cy = frame.bottom - frame.top;
            return TRUE;
        }
    }
    return CallWindowProcW(g_sdlWindowProc, window, message, wParam, lParam);
}

}  // namespace

// The frame cycle sleeps 1 to 16 ms at a time: that needs the system timer at 1 ms, not its
// default of about 15.6 ms.
WindowsBackend::WindowsBackend() : SdlBackend(nullptr, 0, "windows") { timeBeginPeriod(1); }

WindowsBackend::~WindowsBackend() {
    if (HWND own = Handle()) {
        if (g_sdlWindowProc) SetWindowLongPtrW(own, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_sdlWindowProc));
        RemovePropW(own, kBackendProperty);
    }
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

HWND WindowsBackend::Handle() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return window() && SDL_GetWindowWMInfo(window(), &info) ? info.info.win.window : nullptr;
}

// The window SDL makes is as many pixels as asked: on a scaled display it is then made the
// game's size and place in desktop units, still hidden, before the first frame.
bool WindowsBackend::CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) {
    if (!SdlBackend::CreateGameWindow(captionUtf8, x, y, width, height)) return false;
    unitsWidth_ = width;
    unitsHeight_ = height;
    HWND own = Handle();
    if (!own) return true;
    SetPropW(own, kBackendProperty, this);
    g_sdlWindowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(own, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ScaledWindowProc)));
    const int dpi = WindowDpi(own);
    if (dpi != kUnscaledDpi) {
        SDL_SetWindowPosition(window(), UnitsToPixels(x, dpi), UnitsToPixels(y, dpi));
        SDL_SetWindowSize(window(), UnitsToPixels(width, dpi), UnitsToPixels(height, dpi));
    }
    return true;
}

void WindowsBackend::WindowedSizeAt(int dpi, int& width, int& height) const {
    width = UnitsToPixels(unitsWidth_, dpi);
    height = UnitsToPixels(unitsHeight_, dpi);
}

// Back from fullscreen, at the scale of the monitor the window is on now.
void WindowsBackend::WindowedSize(int& width, int& height) const { WindowedSizeAt(WindowDpi(Handle()), width, height); }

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
    return !ShownWindow(name, Utf16(captionUtf8), Handle());
}

// In the console's own characters, whatever its code page.
void WindowsBackend::PrintMessage(const char* textUtf8) { PrintText((std::string(textUtf8) + "\n").c_str(), true); }

void WindowsBackend::ShowMessageBox(const char* textUtf8) {
    // No owner and no caption of its own: the system's default one.
    MessageBoxW(nullptr, Utf16(textUtf8).c_str(), nullptr, MB_OK);
}

// Where nobody sees standard error (started from Explorer), the box says it.
void WindowsBackend::SayStartFault(const char* lineUtf8) { ShowStartFault((std::string(lineUtf8) + "\n").c_str()); }

}  // namespace platform
