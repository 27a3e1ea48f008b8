// The Windows window's own rules, run under Wine on the run's screen: the window is registered
// under the game's class and found by it and its caption, a copy is refused by such a window
// once it is shown or by the mutex of a copy whose window is not, and the clock is the system's.
#include <gtest/gtest.h>

#include <string>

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

TEST(WindowsBackend, TheClockIsTheSystemsMillisecondClockAndSleepWaitsAtLeastItsTime) {
    platform::WindowsBackend backend;
    const uint32_t before = backend.TimeGetTime();
    const DWORD system = timeGetTime();
    EXPECT_LE(system - before, 1000u);
    backend.Sleep(30);
    EXPECT_GE(backend.TimeGetTime() - before, 30u);
}

}  // namespace
