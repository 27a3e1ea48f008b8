// The Windows window's own rules, run under Wine on the run's screen: the window is registered
// under the game's class and found by it and its caption, a copy is refused by such a window
// once it is shown or by the mutex of a copy whose window is not, and the clock is the system's.
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/windows/dpi.h"
#include "platform/windows/utf16.h"
#include "platform/windows/windows_backend.h"
// Last: its macros would rename the contract's own names.
#include <windows.h>

namespace {

const char* const kCaption = "ぺるみあ";

// A window of a class and caption, made the plain Windows way by a program that knows no
// mutex (as another build of the game might be).
class PlainWindow {
public:
    PlainWindow(const wchar_t* windowClass, const char* caption, bool shown) : class_(windowClass) {
        WNDCLASSW info{};
        info.lpfnWndProc = DefWindowProcW;
        info.hInstance = GetModuleHandleW(nullptr);
        info.lpszClassName = windowClass;
        RegisterClassW(&info);
        window_ = CreateWindowExW(0, windowClass, platform::Utf16(caption).c_str(), WS_OVERLAPPEDWINDOW | (shown ? WS_VISIBLE : 0), 0, 0, 64,
                                  64, nullptr, nullptr, info.hInstance, nullptr);
    }
    ~PlainWindow() {
        DestroyWindow(window_);
        UnregisterClassW(class_, GetModuleHandleW(nullptr));
    }
    HWND window() const { return window_; }

private:
    const wchar_t* class_;
    HWND window_;
};

TEST(WindowsBackend, TheWindowGoesByTheGamesClassAndCaptionWithA640By480ClientArea) {
    platform::WindowsBackend backend;
    ASSERT_TRUE(backend.StartVideo("perumia_test_window"));
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"perumia_test_window", &info));
    ASSERT_TRUE(backend.AcquireSingleInstance("perumia_test_window", kCaption));
    ASSERT_TRUE(backend.CreateGameWindow(kCaption, 160, 120, 640, 480));
    HWND window = FindWindowW(L"perumia_test_window", platform::Utf16(kCaption).c_str());
    ASSERT_NE(window, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    EXPECT_EQ(origin.x, 160);
    EXPECT_EQ(origin.y, 120);
    // Its own window does not count against itself, shown or not.
    EXPECT_TRUE(backend.AcquireSingleInstance("perumia_test_window", kCaption));
    backend.ShowGameWindow();
    EXPECT_TRUE(backend.AcquireSingleInstance("perumia_test_window", kCaption));
}

// A hidden window is a copy still starting, which the mutex decides about.
TEST(WindowsBackend, ACopyIsRefusedByAShownWindowOfTheClassAndCaptionAlone) {
    const struct {
        bool shown;
        const char* caption;
        bool runs;
    } cases[] = {{true, kCaption, false}, {false, kCaption, true}, {true, "another caption", true}};
    for (const auto& c : cases) {
        PlainWindow other(L"perumia_test_plain", c.caption, c.shown);
        ASSERT_NE(other.window(), nullptr);
        platform::WindowsBackend copy;
        EXPECT_EQ(copy.AcquireSingleInstance("perumia_test_plain", kCaption), c.runs)
            << (c.shown ? "shown, " : "hidden, ") << c.caption;
    }
}

// Two copies started at the same moment each have a hidden window while they look for the
// other's: the first to take the mutex runs, the other is refused, and the mutex is free again
// once the first ends.
TEST(WindowsBackend, OfTwoCopiesWithNoWindowYetTheSecondIsRefusedUntilTheFirstEnds) {
    auto* first = new platform::WindowsBackend;
    EXPECT_TRUE(first->AcquireSingleInstance("perumia_test_race", kCaption));
    {
        platform::WindowsBackend second;
        EXPECT_FALSE(second.AcquireSingleInstance("perumia_test_race", kCaption));
    }
    delete first;
    platform::WindowsBackend third;
    EXPECT_TRUE(third.AcquireSingleInstance("perumia_test_race", kCaption));
}

// The window on displays of every scale, with the scale as input (Wine shows one scale a run,
// and never moves a window to a monitor of another): 640 x 480 desktop units at (160, 120),
// the picture inside at the largest whole factor that fits, centred on black.
TEST(WindowsBackend, OnAScaledDisplayTheWindowKeepsItsDesktopSizeAndThePictureWholePixels) {
    struct Case {
        int dpi;  // 96 a 100 % display
        int width, height, x, y;  // the client area in pixels, and its place
        int scale, left, top;     // the picture in it
    };
    const Case cases[] = {
        {96, 640, 480, 160, 120, 1, 0, 0},        // 100 %
        {120, 800, 600, 200, 150, 1, 80, 60},     // 125 %
        {144, 960, 720, 240, 180, 1, 160, 120},   // 150 %: 1 x on black, as at 125 %
        {168, 1120, 840, 280, 210, 1, 240, 180},  // 175 %
        {192, 1280, 960, 320, 240, 2, 0, 0},      // 200 %
        {240, 1600, 1200, 400, 300, 2, 160, 120}, // 250 %
        {288, 1920, 1440, 480, 360, 3, 0, 0},     // 300 %
        {336, 2240, 1680, 560, 420, 3, 160, 120}, // 350 %
    };
    platform::WindowsBackend backend;
    ASSERT_TRUE(backend.StartVideo("perumia_test_scaled"));
    ASSERT_TRUE(backend.AcquireSingleInstance("perumia_test_scaled", kCaption));
    ASSERT_TRUE(backend.CreateGameWindow(kCaption, 160, 120, 640, 480));
    HWND window = FindWindowW(L"perumia_test_scaled", platform::Utf16(kCaption).c_str());
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(platform::UnitsToPixels(160, c.dpi), c.x);
        EXPECT_EQ(platform::UnitsToPixels(120, c.dpi), c.y);
        int width = 0, height = 0;
        backend.WindowedSizeAt(c.dpi, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        const platform::FramePlacement place = platform::PlaceFrame(width, height, 640, 480);
        EXPECT_EQ(place.scale, c.scale);
        EXPECT_EQ(place.x, c.left);
        EXPECT_EQ(place.y, c.top);
        // Moved to a monitor of this scale, the window asks for that client area and the frame
        // Windows draws around it there (WM_GETDPISCALEDSIZE, Windows 10 1703 on).
        using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
        const auto adjust = reinterpret_cast<Adjust>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
        ASSERT_NE(adjust, nullptr);
        RECT frame{0, 0, c.width, c.height};
        adjust(&frame, DWORD(GetWindowLongW(window, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(window, GWL_EXSTYLE)),
               UINT(c.dpi));
        SIZE asked{0, 0};
        EXPECT_EQ(SendMessageW(window, 0x02E4 /* WM_GETDPISCALEDSIZE */, WPARAM(c.dpi), LPARAM(&asked)), TRUE);
        EXPECT_EQ(asked.cx, frame.right - frame.left);
        EXPECT_EQ(asked.cy, frame.bottom - frame.top);
    }
}

TEST(WindowsBackend, TheClockIsTheSystemsMillisecondClockAndSleepWaitsAtLeastItsTime) {
    platform::WindowsBackend backend;
    const uint32_t before = backend.TimeGetTime();
    const DWORD system = timeGetTime();
    EXPECT_LE(system - before, 1000u);
    backend.Sleep(30);
    EXPECT_GE(backend.TimeGetTime() - before, 30u);
}

}  // namespace
