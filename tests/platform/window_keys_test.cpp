// The keys the window keeps for itself, on every back end: Alt+Enter never reaches the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window_keys.h"

namespace {

constexpr uint8_t kReturn = 0x1C, kPadEnter = 0x9C, kLeftAlt = 0x38, kRightAlt = 0xB8, kZ = 0x2C, kUp = 0xC8;

TEST(MaskWindowKeys, AltEnterNeverReachesTheGameAsEnter) {
    struct Case {
        const char* name;
        std::vector<uint8_t> down;
        bool toggleHeld;
        bool enterSeen;  // what the game sees of Return and keypad Enter
    };
    const Case cases[] = {
        {"Enter alone", {kReturn, kPadEnter}, false, true},
        {"left Alt", {kLeftAlt, kReturn, kPadEnter}, false, false},
        {"right Alt", {kRightAlt, kReturn, kPadEnter}, false, false},
        {"Alt let go first, the toggling Enter still held", {kReturn, kPadEnter}, true, false},
    };
    for (const Case& c : cases) {
        uint8_t keys[256] = {};
        for (uint8_t k : c.down) keys[k] = 0x80;
        keys[kZ] = 0x80;
        keys[kUp] = 0x80;
        platform::MaskWindowKeys(keys, c.toggleHeld);
        EXPECT_EQ(keys[kReturn], c.enterSeen ? 0x80 : 0) << c.name;
        EXPECT_EQ(keys[kPadEnter], c.enterSeen ? 0x80 : 0) << c.name;
        // Everything else is the game's, Alt included.
        EXPECT_EQ(keys[kZ], 0x80) << c.name;
        EXPECT_EQ(keys[kUp], 0x80) << c.name;
        for (uint8_t k : c.down) {
            if (k != kReturn && k != kPadEnter) {
                EXPECT_EQ(keys[k], 0x80) << c.name;
            }
        }
    }
}

}  // namespace
