/*
 * Pins DikFromScancode from three sides: fixed pairs of scancode and code, the number of different
 * codes that the whole scancode range yields, and inputs that must yield 0. The tests share no
 * state, and in all of them 0 stands for no code.
 */
#include <gtest/gtest.h>
#include <SDL_scancode.h>

#include "input/input.h"
#include "platform/sdl/keymap.h"

namespace {

using platform::DikFromScancode;

TEST(Keymap, KnownKeys) {
    struct Case {
        int scancode;
        int dik;
    };
    // clang-format off
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, key::kEscape}, {SDL_SCANCODE_O, key::kO},
        {SDL_SCANCODE_Z, key::kZ},           {SDL_SCANCODE_UP, key::kUp},
        {SDL_SCANCODE_LEFT, key::kLeft},     {SDL_SCANCODE_RIGHT, key::kRight},
        {SDL_SCANCODE_DOWN, key::kDown},     {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_0, 0x0B},                     {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_KP_ENTER, 0x9C},              {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_F1, 0x3B},                    {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_F15, 0x66},                   {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_LANG5, 0x94},                 {SDL_SCANCODE_INTERNATIONAL4, 0x79},
        {SDL_SCANCODE_INTERNATIONAL5, 0x7B},        {SDL_SCANCODE_INTERNATIONAL2, 0x70},
        {SDL_SCANCODE_INTERNATIONAL3, 0x7D},        {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(DikFromScancode(c.scancode), c.dik) << "scancode " << c.scancode;
    }
}

TEST(Keymap, EveryKeyOfAFullJapaneseKeyboardHasACode) {
    bool coded[256] = {};
    // The result serves as an index, so it has to lie in 0 to 255. Scancodes that share a code
    // mark one slot, and those without a code land in slot 0.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) coded[DikFromScancode(sc)] = true;
    int codes = 0;
    // Starts at 1 so that slot 0 is not counted.
    for (int dik = 1; dik < 256; ++dik) codes += coded[dik];
    EXPECT_GE(codes, 110);
}

TEST(Keymap, KeysWithoutCodeStayUp) {
    EXPECT_EQ(DikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(DikFromScancode(SDL_SCANCODE_F24), 0);
    EXPECT_EQ(DikFromScancode(-1), 0);
    // One past the last scancode, as -1 is one before the first.
    EXPECT_EQ(DikFromScancode(SDL_NUM_SCANCODES), 0);
}

}  // namespace
