/*
 * Holds the browser's key names to the same codes as SDL's scancodes. A table pairs each name with
 * the scancode of the same key, and the first test sends the name through DikFromKeyCodeName and
 * the scancode through DikFromScancode and compares the results. The other two tests look at the
 * names alone, with literal codes for some keys and 0 for names that are not known. A key added to
 * both lookups is covered here once it has a row in the table.
 */
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sdl/keymap.h"
#include "platform/web/key_names.h"

namespace {

struct SameKey {
    const char* code;  // KeyboardEvent.code
    SDL_Scancode scancode;
};

// The same physical key as the browser and as SDL name it: both must reach the game as the
// same DirectInput code, so a game plays alike in the window and in the page.
// clang-format off
constexpr SameKey kSameKeys[] = {
    {"Escape", SDL_SCANCODE_ESCAPE}, {"Digit1", SDL_SCANCODE_1}, {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS}, {"Equal", SDL_SCANCODE_EQUALS}, {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB}, {"KeyQ", SDL_SCANCODE_Q}, {"KeyO", SDL_SCANCODE_O}, {"KeyP", SDL_SCANCODE_P},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET}, {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN}, {"ControlLeft", SDL_SCANCODE_LCTRL}, {"KeyA", SDL_SCANCODE_A},
    {"KeyL", SDL_SCANCODE_L}, {"Semicolon", SDL_SCANCODE_SEMICOLON}, {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE}, {"ShiftLeft", SDL_SCANCODE_LSHIFT}, {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"KeyZ", SDL_SCANCODE_Z}, {"KeyM", SDL_SCANCODE_M}, {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD}, {"Slash", SDL_SCANCODE_SLASH}, {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY}, {"AltLeft", SDL_SCANCODE_LALT}, {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK}, {"F1", SDL_SCANCODE_F1}, {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11}, {"F12", SDL_SCANCODE_F12}, {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK}, {"Numpad7", SDL_SCANCODE_KP_7}, {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS}, {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"KanaMode", SDL_SCANCODE_INTERNATIONAL2}, {"IntlRo", SDL_SCANCODE_INTERNATIONAL1},
    {"Convert", SDL_SCANCODE_INTERNATIONAL4}, {"NonConvert", SDL_SCANCODE_INTERNATIONAL5},
    {"IntlYen", SDL_SCANCODE_INTERNATIONAL3}, {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"ControlRight", SDL_SCANCODE_RCTRL}, {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN}, {"AltRight", SDL_SCANCODE_RALT}, {"Pause", SDL_SCANCODE_PAUSE},
    {"Home", SDL_SCANCODE_HOME}, {"ArrowUp", SDL_SCANCODE_UP}, {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowLeft", SDL_SCANCODE_LEFT}, {"ArrowRight", SDL_SCANCODE_RIGHT}, {"End", SDL_SCANCODE_END},
    {"ArrowDown", SDL_SCANCODE_DOWN}, {"PageDown", SDL_SCANCODE_PAGEDOWN}, {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE}, {"MetaLeft", SDL_SCANCODE_LGUI}, {"MetaRight", SDL_SCANCODE_RGUI},
    {"ContextMenu", SDL_SCANCODE_APPLICATION}, {"AudioVolumeMute", SDL_SCANCODE_AUDIOMUTE},
    {"AudioVolumeUp", SDL_SCANCODE_VOLUMEUP}, {"MediaTrackNext", SDL_SCANCODE_AUDIONEXT},
};
// clang-format on

TEST(WebKeyNames, EveryKeyReachesTheGameAsTheWindowsKeyDoes) {
    for (const SameKey& k : kSameKeys) {
        SCOPED_TRACE(k.code);
        // Two lookups that both lack a key would agree on 0, so the comparison below proves
        // something only once the name is known to have a code. For IntlYen both sides have to
        // give 0x7D, the code that the keymap test expects for SDL_SCANCODE_INTERNATIONAL3.
        EXPECT_NE(platform::DikFromKeyCodeName(k.code), 0);
        EXPECT_EQ(platform::DikFromKeyCodeName(k.code), platform::DikFromScancode(k.scancode));
    }
}

// The comparison with SDL would still pass if both lookups held the same wrong code. The literal
// values here catch that for these seven keys.
TEST(WebKeyNames, TheGameKeysHaveTheirCodes) {
    EXPECT_EQ(platform::DikFromKeyCodeName("Escape"), 0x01);
    EXPECT_EQ(platform::DikFromKeyCodeName("KeyZ"), 0x2C);
    EXPECT_EQ(platform::DikFromKeyCodeName("KeyO"), 0x18);
    EXPECT_EQ(platform::DikFromKeyCodeName("ArrowUp"), 0xC8);
    EXPECT_EQ(platform::DikFromKeyCodeName("ArrowDown"), 0xD0);
    EXPECT_EQ(platform::DikFromKeyCodeName("ArrowLeft"), 0xCB);
    EXPECT_EQ(platform::DikFromKeyCodeName("ArrowRight"), 0xCD);
}

TEST(WebKeyNames, UnknownNamesHaveNoCode) {
    // The match has to be exact: keyz differs from a known name only in case, "KeyZ " has a space
    // too many, and ArrowUpX begins with a known name but runs on. A lookup that ignored case or
    // compared only a prefix would fail here.
    for (const char* name : {"", "Unidentified", "keyz", "KeyZ ", "Fn", "ArrowUpX"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::DikFromKeyCodeName(name), 0);
    }
    // Stands outside the loop because the list's element type is deduced from its members, and
    // nullptr among string literals would not compile.
    EXPECT_EQ(platform::DikFromKeyCodeName(nullptr), 0);
}

}  // namespace
