/*
 * Drives the input service frame by frame through a headless back end whose clock, keys,
 * controller and focus are set by the tests. A test prepares the back end, builds the service with
 * Make, then calls Poll once for each frame and reads the public counters. Poll turns what is down
 * into frame counts and press stamps, sums bound codes up into actions, and feeds the frame rate
 * meter. The back end must be set before Make where the clock or the controller matters, because
 * the constructor reads both.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/headless/headless.h"
#include "random/noise.h"
#include "random/sfmt.h"

namespace {

using namespace input_code;
using namespace key;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed start makes the expected times simple: a press in the first frame is stamped
        // 5200, and the first rate window ends at 6000.
        backend.SetTime(5000);
        platform::InstallBackend(&backend);
    }
    // Builds the service after the test has set up the controller.
    Cinput& Make() {
        // A second call replaces the service, so a reference from an earlier call must not be used
        // after it.
        input = std::make_unique<Cinput>();
        return *input;
    }

    // Declared before the service, so it is destroyed after it.
    platform::HeadlessBackend backend;
    std::unique_ptr<Cinput> input;
};

TEST_F(InputTest, ConstructionSeedsFromTheClockAndClears) {
    backend.SetTime(123456);
    Cnoise expectedNoise;
    expectedNoise.Seed(123456);
    // A different seed is set first, so the comparison below fails if the constructor leaves this
    // generator alone.
    g_noise.Seed(1);

    Cinput& in = Make();

    Csfmt expected;
    expected.Seed(123456);
    // Equal seeds give equal sequences, so one draw from each side is enough to compare them.
    EXPECT_EQ(g_random.Next32(), expected.Next32());
    EXPECT_EQ(g_noise.Next(), expectedNoise.Next());
    // The first window ends 1000 ms after construction.
    EXPECT_EQ(in.windowEnd, 124456u);
    // No window has been measured yet, so 60 is the starting value and not a result.
    EXPECT_EQ(in.frameRate, 60);
    EXPECT_EQ(in.windowFrames, 0);
    EXPECT_EQ(in.frameCount, 0);
    EXPECT_FALSE(in.controller);
    for (int c = 0; c < kCodeCount; ++c) {
        ASSERT_EQ(in.held[c], 0);
        ASSERT_EQ(in.pressStamp[c], 0u);
    }
}

TEST_F(InputTest, HeldCountsFramesAndStampsOnce) {
    Cinput& in = Make();
    const bool down[] = {true, true, true, false};
    // The count rises by one for each frame the key is down and falls to 0 in the first frame it
    // is up.
    const int wantHeld[] = {1, 2, 3, 0};
    for (int f = 0; f < 4; ++f) {
        backend.SetKey(kZ, down[f]);
        in.Poll();
        EXPECT_EQ(in.held[kZ], wantHeld[f]) << "frame " << f;
        EXPECT_EQ(in.pressStamp[kZ], 5200u) << "frame " << f;  // the first frame's clock + 200
        // The clock moves between frames, so a stamp renewed while the key is held would show as
        // 5216 in the second frame.
        backend.AdvanceTime(16);
    }
    EXPECT_EQ(in.held[kLeft], 0);
    EXPECT_EQ(in.frameCount, 4);
}

TEST_F(InputTest, PressAgainAfterReleaseGetsNewStamp) {
    Cinput& in = Make();
    const bool down[] = {true, false, true};
    // A release keeps the old stamp. The second press comes two steps of 16 ms later, so it is
    // stamped 5000 + 32 + 200 = 5232.
    const uint32_t wantStamp[] = {5200, 5200, 5232};
    for (int f = 0; f < 3; ++f) {
        backend.SetKey(kEscape, down[f]);
        in.Poll();
        EXPECT_EQ(in.pressStamp[kEscape], wantStamp[f]) << "frame " << f;
        EXPECT_EQ(in.held[kEscape], down[f] ? 1 : 0);
        backend.AdvanceTime(16);
    }
}

TEST_F(InputTest, CountersSaturateInsteadOfOverflowing) {
    Cinput& in = Make();
    // The counters are set to the limit by hand. One more step would overflow a signed int, so
    // Poll has to stop at INT_MAX for the key and for the action bound to it.
    in.held[kUp] = INT_MAX;
    in.bindings[0][0] = kUp;
    in.actionHeld[0] = INT_MAX;
    backend.SetKey(kUp, true);
    in.Poll();
    EXPECT_EQ(in.held[kUp], INT_MAX);
    EXPECT_EQ(in.actionHeld[0], INT_MAX);
}

TEST_F(InputTest, ControllerButtonCountsLikeAKey) {
    platform::ControllerState pad;
    pad.buttons[0] = 0x80;
    backend.SetController(true, pad);
    // The pad is set before this call, because the constructor decides whether there is a
    // controller.
    Cinput& in = Make();
    ASSERT_TRUE(in.controller);
    in.Poll();
    EXPECT_EQ(in.held[kFirstButton], 1);
    EXPECT_EQ(in.pressStamp[kFirstButton], 5200u);
    in.Poll();
    EXPECT_EQ(in.held[kFirstButton], 2);
    EXPECT_EQ(in.held[kFirstButton + 1], 0);
    // The controller is still present here, with its buttons up, so this is a plain release and
    // not an unplugging.
    backend.SetController(true, platform::ControllerState{});
    in.Poll();
    EXPECT_EQ(in.held[kFirstButton], 0);
}

// A direction counts as down only beyond 2 units from the centre, so 3 is active and 2 is not. The
// last two cases push the stick far the opposite way, which must not count for the code under
// test.
TEST_F(InputTest, StickDirectionsPassTwo) {
    struct Case {
        int x, y, code;
        bool active;
    };
    // clang-format off
    const Case cases[] = {
        {-3, 0, kStickLeft, true},  {-2, 0, kStickLeft, false}, {3, 0, kStickRight, true},
        {2, 0, kStickRight, false}, {0, -3, kStickUp, true},    {0, -2, kStickUp, false},
        {0, 3, kStickDown, true},   {0, 2, kStickDown, false},  {-6, 0, kStickRight, false},
        {0, 6, kStickUp, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        platform::ControllerState pad;
        pad.x = c.x;
        pad.y = c.y;
        backend.SetController(true, pad);
        // A new service for each case starts the counts at 0, so an active direction gives exactly
        // 1.
        Cinput& in = Make();
        in.bindings[5][7] = c.code;
        in.Poll();
        EXPECT_EQ(in.actionHeld[5], c.active ? 1 : 0) << "x " << c.x << " y " << c.y << " code " << c.code;
    }
}

TEST_F(InputTest, WithoutControllerButtonsAndSticksNeverDown) {
    platform::ControllerState pad;
    // The pad data claims a full left push and a pressed button, yet neither may count, because
    // the controller is reported absent.
    pad.x = -6;
    pad.buttons[0] = 1;
    backend.SetController(false, pad);
    Cinput& in = Make();
    ASSERT_FALSE(in.controller);
    in.bindings[0][0] = kStickLeft;
    in.bindings[1][0] = kFirstButton;
    in.bindings[2][0] = 300;  // no such code
    // 300 cut to eight bits is 44, so this key is held down to show up such a cut.
    backend.SetKey(44, true);  // 300 must not alias a key either
    for (int f = 0; f < 2; ++f) {
        in.Poll();
        EXPECT_EQ(in.actionHeld[0], 0);
        EXPECT_EQ(in.actionHeld[1], 0);
        EXPECT_EQ(in.actionHeld[2], 0);
        EXPECT_EQ(in.held[kFirstButton], 0);
    }
}

TEST_F(InputTest, UnpluggedStickCentresButtonsKeepLastRead) {
    platform::ControllerState pad;
    pad.x = -6;
    pad.buttons[3] = 1;
    backend.SetController(true, pad);
    Cinput& in = Make();
    in.bindings[0][0] = kStickLeft;
    in.Poll();
    EXPECT_EQ(in.actionHeld[0], 1);
    EXPECT_EQ(in.held[kFirstButton + 3], 1);
    // The two parts of the pad differ after unplugging. The stick goes back to the centre and its
    // action ends, while a button that was down stays down and goes on counting.
    backend.UnplugController();
    in.Poll();
    EXPECT_EQ(in.actionHeld[0], 0);
    EXPECT_EQ(in.controllerState.x, 0);
    EXPECT_EQ(in.held[kFirstButton + 3], 2);
}

TEST_F(InputTest, ActionWithTwoBindings) {
    Cinput& in = Make();
    in.bindings[3][2] = kZ;
    in.bindings[3][6] = kLeft;
    struct Frame {
        bool z, left;
        int want;
    };
    // An action counts frames and not keys: both keys down add 1, and passing from one key to the
    // other keeps the count running. Only a frame with neither key down resets it, so the last
    // frame starts again at 1.
    const Frame frames[] = {{true, false, 1}, {true, true, 2}, {false, true, 3}, {false, false, 0}, {false, true, 1}};
    for (const Frame& f : frames) {
        backend.SetKey(kZ, f.z);
        backend.SetKey(kLeft, f.left);
        in.Poll();
        EXPECT_EQ(in.actionHeld[3], f.want);
        EXPECT_EQ(in.actionHeld[2], 0);
    }
}

TEST_F(InputTest, KeyboardWithoutFocusKeepsLastState) {
    Cinput& in = Make();
    backend.SetKey(kRight, true);
    in.Poll();
    backend.SetFocus(false);
    // The key goes up while the focus is away, so Poll cannot see it and the count runs on to 3.
    // The first poll with the focus back finds the key up.
    backend.SetKey(kRight, false);
    in.Poll();
    in.Poll();
    EXPECT_EQ(in.held[kRight], 3);
    backend.SetFocus(true);
    in.Poll();
    EXPECT_EQ(in.held[kRight], 0);
}

TEST_F(InputTest, FrameRateMeterWindows) {
    Cinput& in = Make();  // windowEnd 6000
    for (int f = 0; f < 5; ++f) {
        in.Poll();
        backend.AdvanceTime(200);  // the fifth poll is at 5800
    }
    backend.SetTime(6000);  // not later than the window's end: still inside it
    in.Poll();
    EXPECT_EQ(in.windowFrames, 6);
    EXPECT_EQ(in.frameRate, 60);

    backend.SetTime(8500);  // 2.5 s past the end: three windows close at once
    // The end moves from 6000 through 7000 and 8000 to 9000. The first window held six polls,
    // which becomes the rate, and this poll is the first one of the new window.
    in.Poll();
    EXPECT_EQ(in.windowEnd, 9000u);
    EXPECT_EQ(in.frameRate, 6);  // the two empty windows leave it alone
    EXPECT_EQ(in.windowFrames, 1);
    // The total count of frames runs on across windows.
    EXPECT_EQ(in.frameCount, 7);
}

TEST_F(InputTest, FrameRateMeterRunsAcrossClockWrap) {
    backend.SetTime(0xFFFFFE00u);
    Cinput& in = Make();
    // Adding 1000, or 0x3E8, to 0xFFFFFE00 passes the top of 32 bits and leaves 0x1E8.
    EXPECT_EQ(in.windowEnd, 0x1E8u);
    backend.SetTime(0xFFFFFF00u);
    in.Poll();
    in.Poll();
    // As plain unsigned numbers the clock is far above the window's end here, though it is still
    // before it in time. The comparison must use the wrapped difference, or the window would close
    // at once.
    EXPECT_EQ(in.windowEnd, 0x1E8u);
    EXPECT_EQ(in.windowFrames, 2);
    // One millisecond past the end closes the window with the two polls made before the wrap.
    backend.SetTime(0x1E9u);
    in.Poll();
    EXPECT_EQ(in.windowEnd, 0x1E8u + 1000u);
    EXPECT_EQ(in.frameRate, 2);
}

TEST_F(InputTest, FormatTextOverwritesAndCuts) {
    Cinput& in = Make();
    EXPECT_STREQ(in.FormatText("Allow : %d", 1000), "Allow : 1000");
    const char* text = in.FormatText("REST : %d", 7);
    // The text lives in the service's single buffer, so each call overwrites the text an earlier
    // call returned.
    EXPECT_EQ(text, in.scratch);
    EXPECT_STREQ(text, "REST : 7");
    // The new text has 8 characters and the previous one had 12, so the tail of the old text must
    // be zeroed too.
    for (int i = 8; i < kScratchSize; ++i) ASSERT_EQ(in.scratch[i], 0) << i;

    const std::string longText(600, 'a');
    text = in.FormatText("%s", longText.c_str());
    // The text is cut to 511 characters, which leaves room for the ending zero at index 511.
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(in.scratch[511], 0);
}

}  // namespace
