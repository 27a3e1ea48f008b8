// The game's key state as tests read it: 256 codes, a code down when its top bit is set.
#pragma once

#include <cstdint>
#include <vector>

namespace testkeys {

// The codes held down, lowest first.
inline std::vector<uint8_t> Down(const uint8_t keys[256]) {
    std::vector<uint8_t> down;
    for (int k = 0; k < 256; ++k) {
        if (keys[k] & 0x80) down.push_back(static_cast<uint8_t>(k));
    }
    return down;
}

}  // namespace testkeys
