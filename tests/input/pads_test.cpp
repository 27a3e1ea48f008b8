// The game pads through the input service: merged once into the key state, as the arrow keys
// and Z, and only while the keyboard can be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "input/input.h"
#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "support/key_state.h"

namespace {

using key::kDown;
using key::kEscape;
using key::kLeft;
using key::kRight;
using key::kUp;
using key::kZ;
using platform::PadState;
using testkeys::Down;

TEST(MergePadKeys, DpadStickAndSouthButtonPressTheGamesKeys) {
    auto pad = [](bool up, bool down, bool left, bool right, bool south, int x, int y) {
        PadState p;
        p.up = up, p.down = down, p.left = left, p.right = right, p.south = south;
        p.stickX = static_cast<int16_t>(x), p.stickY = static_cast<int16_t>(y);
        return p;
    };
    struct Case {
        const char* name;
        PadState pad;
        std::vector<uint8_t> want;  // sorted codes
    };
    const Case cases[] = {
        {"nothing", pad(0, 0, 0, 0, 0, 0, 0), {}},
        {"d-pad up", pad(1, 0, 0, 0, 0, 0, 0), {kUp}},
        {"d-pad down and right", pad(0, 1, 0, 1, 0, 0, 0), {kRight, kDown}},
        {"d-pad left, south", pad(0, 0, 1, 0, 1, 0, 0), {kZ, kLeft}},
        {"stick full left and up", pad(0, 0, 0, 0, 0, -32768, -32768), {kUp, kLeft}},
        {"stick full right and down", pad(0, 0, 0, 0, 0, 32767, 32767), {kRight, kDown}},
        {"stick at half: still resting", pad(0, 0, 0, 0, 0, 16384, -16384), {}},
        {"stick just past half", pad(0, 0, 0, 0, 0, 16385, -16385), {kUp, kRight}},
        {"a light touch", pad(0, 0, 0, 0, 0, 9000, -12000), {}},
        {"d-pad and stick the same way", pad(0, 0, 1, 0, 0, -30000, 0), {kLeft}},
    };
    for (const Case& c : cases) {
        uint8_t keys[256] = {};
        MergePadKeys(c.pad, keys);
        EXPECT_EQ(Down(keys), c.want) << c.name;
        for (int k = 0; k < 256; ++k) {
            EXPECT_TRUE(keys[k] == 0 || keys[k] == 0x80) << c.name << " code " << k;
        }
    }
    // The keyboard's own keys stay down beside the pad's; a key the pad leaves alone is the
    // keyboard's to hold.
    uint8_t keys[256] = {};
    keys[kEscape] = 0x80;
    keys[kLeft] = 0x80;
    MergePadKeys(pad(0, 0, 0, 1, 1, 0, 0), keys);
    EXPECT_EQ(Down(keys), (std::vector<uint8_t>{kEscape, kZ, kLeft, kRight}));
}

// The service reads the pads with the keyboard every poll; with the focus lost neither is
// read, and the keys the pads held stay as they were.
TEST(PadsThroughTheService, CountedAsKeysOnlyWhileTheKeyboardIsRead) {
    platform::HeadlessBackend backend(5000, 0);
    platform::InstallBackend(&backend);
    {
        Cinput input;
        PadState pads;
        pads.up = true;
        pads.south = true;
        backend.SetPads(pads);
        backend.SetKey(kLeft, true);
        input.Poll();
        EXPECT_EQ(input.held[kUp], 1);
        EXPECT_EQ(input.held[kZ], 1);
        EXPECT_EQ(input.held[kLeft], 1);
        EXPECT_EQ(input.held[kDown], 0);

        backend.SetFocus(false);
        backend.SetPads(PadState{});
        input.Poll();
        EXPECT_EQ(input.held[kUp], 2);
        EXPECT_EQ(input.held[kZ], 2);

        backend.SetFocus(true);
        pads = PadState{};
        pads.stickY = 32767;
        backend.SetPads(pads);
        input.Poll();
        EXPECT_EQ(input.held[kUp], 0);
        EXPECT_EQ(input.held[kZ], 0);
        EXPECT_EQ(input.held[kDown], 1);
        EXPECT_EQ(input.held[kLeft], 3);
        // The pads are no controller: its buttons stay up.
        EXPECT_FALSE(input.controller);
        EXPECT_EQ(input.held[input_code::kFirstButton], 0);
    }
    platform::InstallBackend(nullptr);
}

}  // namespace
