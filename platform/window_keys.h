// The keys the window keeps for itself: Alt+Enter switches between the window and fullscreen,
// and never reaches the game as Enter.
#pragma once

#include <cstdint>

#include "platform/keys.h"

namespace platform {

// Return or the keypad's Enter, by DirectInput code.
inline bool IsEnterKey(uint8_t code) { return code == key::kReturn || code == key::kNumpadEnter; }

// Clears both Enter keys in a key state while an Alt key is down, or while the Enter that
// toggled (`toggleEnterHeld`) is still held after Alt let go. Every other key is the game's,
// Alt included.
inline void MaskWindowKeys(uint8_t keyState[256], bool toggleEnterHeld) {
    if (toggleEnterHeld || (keyState[key::kLeftAlt] & key::kHeld) || (keyState[key::kRightAlt] & key::kHeld)) {
        keyState[key::kReturn] = 0;
        keyState[key::kNumpadEnter] = 0;
    }
}

}  // namespace platform
