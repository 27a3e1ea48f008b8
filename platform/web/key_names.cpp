/*
 * Translates the browser's name for a physical key into the game's one-byte key code, by looking
 * it up in a constant table. WebBackend::OnKey calls it for each key event and uses the result as
 * an index into its arrays of held and pressed keys. A result of 0 makes OnKey return at once,
 * leaving the event to the browser. Nothing here changes at run time, so calls need no order or
 * setup.
 */
#include "platform/web/key_names.h"

#include <cstring>

#include "platform/keys.h"

namespace platform {

namespace {

// One row of the table. A name should appear once, since the first match wins, but several names
// may share a code: "MetaLeft" and "OSLeft" both give key::kLeftWindows.
struct KeyName {
    // The place of the key, not the letter it types: on a French keyboard the key marked A sits
    // where Q is on an American one, and arrives as "KeyQ".
    const char* code;
    // Must not be 0, which DikFromKeyCodeName returns for an unknown name; a row holding 0 would
    // act as if it were absent.
    uint8_t dik;
};

// Every key of a 104/106-key keyboard by position, as the UI Events standard names it, with
// the game's code for it.
// clang-format off
constexpr KeyName kKeys[] = {
    {"Escape", key::kEscape},
    {"Digit1", key::k1}, {"Digit2", key::k2}, {"Digit3", key::k3}, {"Digit4", key::k4}, {"Digit5", key::k5},
    {"Digit6", key::k6}, {"Digit7", key::k7}, {"Digit8", key::k8}, {"Digit9", key::k9}, {"Digit0", key::k0},
    {"Minus", key::kMinus}, {"Equal", key::kEquals}, {"Backspace", key::kBackspace}, {"Tab", key::kTab},
    {"KeyQ", key::kQ}, {"KeyW", key::kW}, {"KeyE", key::kE}, {"KeyR", key::kR}, {"KeyT", key::kT},
    {"KeyY", key::kY}, {"KeyU", key::kU}, {"KeyI", key::kI}, {"KeyO", key::kO}, {"KeyP", key::kP},
    {"BracketLeft", key::kLeftBracket}, {"BracketRight", key::kRightBracket}, {"Enter", key::kReturn}, {"ControlLeft", key::kLeftControl},
    {"KeyA", key::kA}, {"KeyS", key::kS}, {"KeyD", key::kD}, {"KeyF", key::kF}, {"KeyG", key::kG},
    {"KeyH", key::kH}, {"KeyJ", key::kJ}, {"KeyK", key::kK}, {"KeyL", key::kL},
    {"Semicolon", key::kSemicolon}, {"Quote", key::kApostrophe}, {"Backquote", key::kGrave}, {"ShiftLeft", key::kLeftShift},
    {"Backslash", key::kBackslash},
    {"KeyZ", key::kZ}, {"KeyX", key::kX}, {"KeyC", key::kC}, {"KeyV", key::kV}, {"KeyB", key::kB},
    {"KeyN", key::kN}, {"KeyM", key::kM},
    {"Comma", key::kComma}, {"Period", key::kPeriod}, {"Slash", key::kSlash}, {"ShiftRight", key::kRightShift},
    {"NumpadMultiply", key::kNumpadMultiply}, {"AltLeft", key::kLeftAlt}, {"Space", key::kSpace}, {"CapsLock", key::kCapsLock},
    {"F1", key::kF1}, {"F2", key::kF2}, {"F3", key::kF3}, {"F4", key::kF4}, {"F5", key::kF5},
    {"F6", key::kF6}, {"F7", key::kF7}, {"F8", key::kF8}, {"F9", key::kF9}, {"F10", key::kF10},
    {"NumLock", key::kNumLock}, {"ScrollLock", key::kScrollLock},
    {"Numpad7", key::kNumpad7}, {"Numpad8", key::kNumpad8}, {"Numpad9", key::kNumpad9}, {"NumpadSubtract", key::kNumpadMinus},
    {"Numpad4", key::kNumpad4}, {"Numpad5", key::kNumpad5}, {"Numpad6", key::kNumpad6}, {"NumpadAdd", key::kNumpadPlus},
    {"Numpad1", key::kNumpad1}, {"Numpad2", key::kNumpad2}, {"Numpad3", key::kNumpad3}, {"Numpad0", key::kNumpad0},
    {"NumpadDecimal", key::kNumpadPeriod},
    {"IntlBackslash", key::kOem102},
    {"F11", key::kF11}, {"F12", key::kF12}, {"F13", key::kF13}, {"F14", key::kF14}, {"F15", key::kF15},
    // The Japanese keys.
    {"KanaMode", key::kKana}, {"IntlRo", key::kAbntC1}, {"Convert", key::kConvert},
    {"NonConvert", key::kNoConvert}, {"IntlYen", key::kYen},
    {"NumpadEqual", key::kNumpadEquals},
    {"MediaTrackPrevious", key::kPrevTrack},
    {"Lang5", key::kKanji},  // hankaku/zenkaku, where the browser tells it from Backquote
    {"MediaTrackNext", key::kNextTrack},
    {"NumpadEnter", key::kNumpadEnter}, {"ControlRight", key::kRightControl},
    {"AudioVolumeMute", key::kMute}, {"LaunchApp2", key::kCalculator}, {"MediaPlayPause", key::kPlayPause},
    {"MediaStop", key::kMediaStop}, {"AudioVolumeDown", key::kVolumeDown}, {"AudioVolumeUp", key::kVolumeUp},
    {"BrowserHome", key::kWebHome}, {"NumpadComma", key::kNumpadComma}, {"NumpadDivide", key::kNumpadDivide},
    {"PrintScreen", key::kSysRq}, {"AltRight", key::kRightAlt}, {"Pause", key::kPause},
    {"Home", key::kHome}, {"ArrowUp", key::kUp}, {"PageUp", key::kPageUp}, {"ArrowLeft", key::kLeft},
    {"ArrowRight", key::kRight}, {"End", key::kEnd}, {"ArrowDown", key::kDown}, {"PageDown", key::kPageDown},
    {"Insert", key::kInsert}, {"Delete", key::kDelete},
    {"MetaLeft", key::kLeftWindows}, {"MetaRight", key::kRightWindows}, {"ContextMenu", key::kApps}, {"Power", key::kPower},
    {"Sleep", key::kSleep},
    {"BrowserSearch", key::kWebSearch}, {"BrowserFavorites", key::kWebFavorites}, {"BrowserRefresh", key::kWebRefresh},
    {"BrowserStop", key::kWebStop}, {"BrowserForward", key::kWebForward}, {"BrowserBack", key::kWebBack},
    {"LaunchApp1", key::kMyComputer},
    {"LaunchMail", key::kMail}, {"MediaSelect", key::kMediaSelect},
    // Older names some browsers still give the same keys.
    {"OSLeft", key::kLeftWindows}, {"OSRight", key::kRightWindows},
    {"VolumeMute", key::kMute}, {"VolumeDown", key::kVolumeDown}, {"VolumeUp", key::kVolumeUp},
};
// clang-format on

}  // namespace

// A linear walk: a key event is rare next to a frame, and the table is short.
uint8_t DikFromKeyCodeName(const char* code) {
    // A null name is answered here because strcmp must not be given one.
    if (!code) return 0;
    for (const KeyName& k : kKeys) {
        // Compares the characters, as the caller's string is a different object from the table's.
        // The match is whole and case-sensitive, so "F1" does not stop at "F10", nor "Enter" at
        // "NumpadEnter".
        if (std::strcmp(k.code, code) == 0) return k.dik;
    }
    // Reached by names the table lacks, such as "F16"; the caller must test for 0 before using the
    // code as an index.
    return 0;
}

}  // namespace platform
