// Finds a window by class and caption as a second copy of the game does, and prints where its
// client area stands on the screen, its size, whether the window takes dropped files, and the
// text of each window inside it (a message box's text and button): what the Windows window
// test checks of the game's window and of the box. (The class's icon is another process's to
// read: the test reads it from the window system.)
//   find_window CLASS CAPTION   prints WxH+X+Y drops=yes|no, then the texts one a line; exit 1
//                               when there is no such window
#include <cstdio>
#include <string>

#include "platform/arguments.h"
#include "platform/windows/utf16.h"
// Last, as everywhere.
#include <windows.h>

namespace {

BOOL CALLBACK PrintText(HWND child, LPARAM) {
    wchar_t text[512];
    const int length = GetWindowTextW(child, text, 512);
    std::printf("%s\n", platform::Utf8(std::wstring(text, length > 0 ? length : 0)).c_str());
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::Utf8Arguments args(argc, argv);
    if (args.Count() != 3) return 2;
    HWND window = FindWindowW(platform::Utf16(args.Values()[1]).c_str(), platform::Utf16(args.Values()[2]).c_str());
    if (!window) return 1;
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const bool drops = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    std::printf("%ldx%ld+%ld+%ld drops=%s\n", client.right - client.left, client.bottom - client.top, origin.x,
                origin.y, drops ? "yes" : "no");
    EnumChildWindows(window, PrintText, 0);
    return 0;
}
