// The browser names each key by its place on the keyboard (KeyboardEvent.code); the game
// counts keys in the codes of platform/keys.h.
#pragma once

#include <cstdint>

namespace platform {

// The game's key code of a KeyboardEvent.code name, or 0 for a key that has none.
uint8_t DikFromKeyCodeName(const char* code);

}  // namespace platform
