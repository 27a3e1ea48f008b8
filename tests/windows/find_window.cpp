// Finds a window by class and caption as a second copy of the game does, and prints where its
// client area stands on the screen, its size, whether the window takes dropped files and has
// the keyboard (is the foreground window, the one keys go to), then
// each window inside it (a message box's text and button) with its place on the screen: what
// the Windows window test checks of the game's window and of the box, and where it clicks the
// box's button. (The class's icon is another process's to read: the test reads it from the
// window system.)
//   find_window CLASS CAPTION   prints "WxH+X+Y drops=yes|no keys=yes|no", then "WxH+X+Y TEXT"
//                               a line for each window inside; exit 1 when there is no such
//                               window
#include <cstdio>
#include <string>

#include "platform/arguments.h"
#include "platform/windows/utf16.h"
// Last, as everywhere.
#include <windows.h>

namespace {

void PrintPlace(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%ldx%ld+%ld+%ld", client.right - client.left, client.bottom - client.top, origin.x, origin.y);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    wchar_t text[512];
    const int length = GetWindowTextW(child, text, 512);
    PrintPlace(child);
    std::printf(" %s\n", platform::Utf8(std::wstring(text, length > 0 ? length : 0)).c_str());
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::Utf8Arguments args(argc, argv);
    if (args.Count() != 3) return 2;
    HWND window = FindWindowW(platform::Utf16(args.Values()[1]).c_str(), platform::Utf16(args.Values()[2]).c_str());
    if (!window) return 1;
    PrintPlace(window);
    std::printf(" drops=%s keys=%s\n", (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0 ? "yes" : "no",
                GetForegroundWindow() == window ? "yes" : "no");
    EnumChildWindows(window, PrintChild, 0);
    return 0;
}
