/*
 * Translates SDL's key positions into DirectInput key codes through a table built at compile time.
 * The mapping is written as a list of pairs, which MakeDikTable spreads into an array with one
 * byte per scancode, so a lookup is a bounds check and one read. Several scancodes may lead to the
 * same code, so the mapping cannot be turned round. The backend uses the result as an index into
 * its 256-byte key state and takes 0 to mean that there is nothing to set.
 */
#include "platform/sdl/keymap.h"

#include <SDL_scancode.h>

#include <array>

#include "platform/keys.h"

namespace platform {

namespace {

// One line of the mapping. The order of the pairs does not matter as long as no scancode is listed
// twice; a code may appear in several pairs.
struct KeyPair {
    // A scancode names a place on the keyboard, not the letter printed there: the key right of Tab
    // is SDL_SCANCODE_Q on a French keyboard too, where it types A.
    SDL_Scancode scancode;
    // One byte, so a code can index the 256 entries of the key state without a further check. A
    // constant above 255 in the list would not compile, as braces refuse the narrowing.
    uint8_t dik;
};

// The DirectInput code of every key of a 104/106-key keyboard by position.
// clang-format off
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, key::kEscape},
    {SDL_SCANCODE_1, key::k1}, {SDL_SCANCODE_2, key::k2}, {SDL_SCANCODE_3, key::k3}, {SDL_SCANCODE_4, key::k4},
    {SDL_SCANCODE_5, key::k5}, {SDL_SCANCODE_6, key::k6}, {SDL_SCANCODE_7, key::k7}, {SDL_SCANCODE_8, key::k8},
    {SDL_SCANCODE_9, key::k9}, {SDL_SCANCODE_0, key::k0},
    {SDL_SCANCODE_MINUS, key::kMinus}, {SDL_SCANCODE_EQUALS, key::kEquals}, {SDL_SCANCODE_BACKSPACE, key::kBackspace},
    {SDL_SCANCODE_TAB, key::kTab},
    {SDL_SCANCODE_Q, key::kQ}, {SDL_SCANCODE_W, key::kW}, {SDL_SCANCODE_E, key::kE}, {SDL_SCANCODE_R, key::kR},
    {SDL_SCANCODE_T, key::kT}, {SDL_SCANCODE_Y, key::kY}, {SDL_SCANCODE_U, key::kU}, {SDL_SCANCODE_I, key::kI},
    {SDL_SCANCODE_O, key::kO}, {SDL_SCANCODE_P, key::kP},
    {SDL_SCANCODE_LEFTBRACKET, key::kLeftBracket}, {SDL_SCANCODE_RIGHTBRACKET, key::kRightBracket}, {SDL_SCANCODE_RETURN, key::kReturn},
    {SDL_SCANCODE_LCTRL, key::kLeftControl},
    {SDL_SCANCODE_A, key::kA}, {SDL_SCANCODE_S, key::kS}, {SDL_SCANCODE_D, key::kD}, {SDL_SCANCODE_F, key::kF},
    {SDL_SCANCODE_G, key::kG}, {SDL_SCANCODE_H, key::kH}, {SDL_SCANCODE_J, key::kJ}, {SDL_SCANCODE_K, key::kK},
    {SDL_SCANCODE_L, key::kL},
    {SDL_SCANCODE_SEMICOLON, key::kSemicolon}, {SDL_SCANCODE_APOSTROPHE, key::kApostrophe}, {SDL_SCANCODE_GRAVE, key::kGrave},
    {SDL_SCANCODE_LSHIFT, key::kLeftShift}, {SDL_SCANCODE_BACKSLASH, key::kBackslash},
    {SDL_SCANCODE_Z, key::kZ}, {SDL_SCANCODE_X, key::kX}, {SDL_SCANCODE_C, key::kC}, {SDL_SCANCODE_V, key::kV},
    {SDL_SCANCODE_B, key::kB}, {SDL_SCANCODE_N, key::kN}, {SDL_SCANCODE_M, key::kM},
    {SDL_SCANCODE_COMMA, key::kComma}, {SDL_SCANCODE_PERIOD, key::kPeriod}, {SDL_SCANCODE_SLASH, key::kSlash},
    {SDL_SCANCODE_RSHIFT, key::kRightShift}, {SDL_SCANCODE_KP_MULTIPLY, key::kNumpadMultiply}, {SDL_SCANCODE_LALT, key::kLeftAlt},
    {SDL_SCANCODE_SPACE, key::kSpace}, {SDL_SCANCODE_CAPSLOCK, key::kCapsLock},
    {SDL_SCANCODE_F1, key::kF1}, {SDL_SCANCODE_F2, key::kF2}, {SDL_SCANCODE_F3, key::kF3}, {SDL_SCANCODE_F4, key::kF4},
    {SDL_SCANCODE_F5, key::kF5}, {SDL_SCANCODE_F6, key::kF6}, {SDL_SCANCODE_F7, key::kF7}, {SDL_SCANCODE_F8, key::kF8},
    {SDL_SCANCODE_F9, key::kF9}, {SDL_SCANCODE_F10, key::kF10},
    {SDL_SCANCODE_NUMLOCKCLEAR, key::kNumLock}, {SDL_SCANCODE_SCROLLLOCK, key::kScrollLock},
    {SDL_SCANCODE_KP_7, key::kNumpad7}, {SDL_SCANCODE_KP_8, key::kNumpad8}, {SDL_SCANCODE_KP_9, key::kNumpad9},
    {SDL_SCANCODE_KP_MINUS, key::kNumpadMinus},
    {SDL_SCANCODE_KP_4, key::kNumpad4}, {SDL_SCANCODE_KP_5, key::kNumpad5}, {SDL_SCANCODE_KP_6, key::kNumpad6},
    {SDL_SCANCODE_KP_PLUS, key::kNumpadPlus},
    {SDL_SCANCODE_KP_1, key::kNumpad1}, {SDL_SCANCODE_KP_2, key::kNumpad2}, {SDL_SCANCODE_KP_3, key::kNumpad3},
    {SDL_SCANCODE_KP_0, key::kNumpad0}, {SDL_SCANCODE_KP_PERIOD, key::kNumpadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, key::kOem102},  // the extra key of ISO keyboards
    {SDL_SCANCODE_F11, key::kF11}, {SDL_SCANCODE_F12, key::kF12},
    {SDL_SCANCODE_F13, key::kF13}, {SDL_SCANCODE_F14, key::kF14}, {SDL_SCANCODE_F15, key::kF15},
    // The Japanese keys.
    {SDL_SCANCODE_INTERNATIONAL2, key::kKana},  // katakana/hiragana
    {SDL_SCANCODE_INTERNATIONAL1, key::kAbntC1},  // the ro key (backslash, underscore)
    {SDL_SCANCODE_INTERNATIONAL4, key::kConvert},  // henkan
    {SDL_SCANCODE_INTERNATIONAL5, key::kNoConvert},  // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, key::kYen},
    {SDL_SCANCODE_KP_EQUALS, key::kNumpadEquals},
    {SDL_SCANCODE_AUDIOPREV, key::kPrevTrack},
    {SDL_SCANCODE_LANG5, key::kKanji},           // hankaku/zenkaku
    {SDL_SCANCODE_AUDIONEXT, key::kNextTrack},
    {SDL_SCANCODE_KP_ENTER, key::kNumpadEnter},
    {SDL_SCANCODE_RCTRL, key::kRightControl},
    {SDL_SCANCODE_AUDIOMUTE, key::kMute},
    {SDL_SCANCODE_CALCULATOR, key::kCalculator},
    {SDL_SCANCODE_AUDIOPLAY, key::kPlayPause},
    {SDL_SCANCODE_AUDIOSTOP, key::kMediaStop},
    {SDL_SCANCODE_VOLUMEDOWN, key::kVolumeDown},
    {SDL_SCANCODE_VOLUMEUP, key::kVolumeUp},
    {SDL_SCANCODE_AC_HOME, key::kWebHome},
    {SDL_SCANCODE_KP_COMMA, key::kNumpadComma},
    {SDL_SCANCODE_KP_DIVIDE, key::kNumpadDivide},
    {SDL_SCANCODE_PRINTSCREEN, key::kSysRq},
    {SDL_SCANCODE_RALT, key::kRightAlt},
    {SDL_SCANCODE_PAUSE, key::kPause},
    {SDL_SCANCODE_HOME, key::kHome},
    {SDL_SCANCODE_UP, key::kUp},
    {SDL_SCANCODE_PAGEUP, key::kPageUp},
    {SDL_SCANCODE_LEFT, key::kLeft},
    {SDL_SCANCODE_RIGHT, key::kRight},
    {SDL_SCANCODE_END, key::kEnd},
    {SDL_SCANCODE_DOWN, key::kDown},
    {SDL_SCANCODE_PAGEDOWN, key::kPageDown},
    {SDL_SCANCODE_INSERT, key::kInsert},
    {SDL_SCANCODE_DELETE, key::kDelete},
    {SDL_SCANCODE_LGUI, key::kLeftWindows},
    {SDL_SCANCODE_RGUI, key::kRightWindows},
    {SDL_SCANCODE_APPLICATION, key::kApps},
    {SDL_SCANCODE_POWER, key::kPower},
    {SDL_SCANCODE_SLEEP, key::kSleep},
    {SDL_SCANCODE_AC_SEARCH, key::kWebSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, key::kWebFavorites},
    {SDL_SCANCODE_AC_REFRESH, key::kWebRefresh},
    {SDL_SCANCODE_AC_STOP, key::kWebStop},
    {SDL_SCANCODE_AC_FORWARD, key::kWebForward},
    {SDL_SCANCODE_AC_BACK, key::kWebBack},
    {SDL_SCANCODE_COMPUTER, key::kMyComputer},
    {SDL_SCANCODE_MAIL, key::kMail},
    {SDL_SCANCODE_MEDIASELECT, key::kMediaSelect},
    // Other names SDL may give the same keys.
    {SDL_SCANCODE_NONUSHASH, key::kBackslash},       // the ISO key beside Return sits where backslash is
    {SDL_SCANCODE_LANG3, key::kKana},           // katakana and hiragana as separate keys
    {SDL_SCANCODE_LANG4, key::kKana},
    {SDL_SCANCODE_SYSREQ, key::kSysRq},
    {SDL_SCANCODE_MUTE, key::kMute},
    {SDL_SCANCODE_MENU, key::kApps},
};
// clang-format on

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> MakeDikTable() {
    // The empty braces zero the array, and that zero is the answer for each scancode the list
    // leaves out. Without them such entries would have no defined value.
    std::array<uint8_t, SDL_NUM_SCANCODES> dikOf{};
    // The scancode is the index and the code the value, so SDL_SCANCODE_INTERNATIONAL2 and
    // SDL_SCANCODE_LANG3 fill two entries with the same kKana. A scancode listed twice would
    // silently keep the code of its last pair. As this runs in a constant expression, a scancode
    // beyond the array stops the build instead of writing past the end.
    for (const KeyPair& k : kKeys) dikOf[k.scancode] = k.dik;
    return dikOf;
}

// Being constexpr, the table is complete before any code runs, so lookups do not depend on the
// order in which other globals are set up, and nothing writes to it later.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kDikOf = MakeDikTable();

}  // namespace

// Used both for the scancodes of held keys and for those in key events, so the two agree on what a
// key is called. Where two keys share a code, the backend sees one key that is down while either
// is held.
uint8_t DikFromScancode(int scancode) {
    // The parameter is a plain int, so both ends are checked. The negative test has to come before
    // the cast below, which would turn -1 into a huge index; SDL_NUM_SCANCODES itself is already
    // one past the last entry.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    // An in-range scancode without a pair, such as SDL_SCANCODE_UNKNOWN, reads the zero left by
    // MakeDikTable, the same answer as for one out of range.
    return kDikOf[static_cast<size_t>(scancode)];
}

}  // namespace platform
