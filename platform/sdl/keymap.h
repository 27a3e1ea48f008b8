// SDL scancodes to the DirectInput key codes the input service counts in.
#pragma once

#include <cstdint>

namespace platform {

// The DirectInput key code of an SDL scancode, or 0 for a key that has none.
uint8_t DikFromScancode(int scancode);

}  // namespace platform
