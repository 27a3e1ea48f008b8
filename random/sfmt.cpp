#include "random/sfmt.h"

// Constant-initialised: seeded with 1 before any code of the program runs.
constinit Csfmt g_random(1);

namespace {

constexpr int kPos1 = 122;
constexpr int kSl1 = 18;  // bits, per 32-bit lane
constexpr int kSr1 = 11;  // bits, per 32-bit lane
// The whole-word shifts SL2 and SR2 are one byte each, written out in the shifts below.
constexpr uint32_t kMsk[4] = {0xdfffffefu, 0xddfecb7fu, 0xbffaffffu, 0xbffffff6u};

// One 128-bit word of the recursion: r = a ^ (a << 8) ^ ((b >> 11) & MSK) ^ (c >> 8) ^ (d << 18),
// the byte shifts over the whole 128 bits (lane 0 least significant).
inline void Recurse(uint32_t* r, const uint32_t* a, const uint32_t* b, const uint32_t* c, const uint32_t* d) {
    const uint32_t x0 = a[0] << 8;
    const uint32_t x1 = (a[1] << 8) | (a[0] >> 24);
    const uint32_t x2 = (a[2] << 8) | (a[1] >> 24);
    const uint32_t x3 = (a[3] << 8) | (a[2] >> 24);
    const uint32_t y0 = (c[0] >> 8) | (c[1] << 24);
    const uint32_t y1 = (c[1] >> 8) | (c[2] << 24);
    const uint32_t y2 = (c[2] >> 8) | (c[3] << 24);
    const uint32_t y3 = c[3] >> 8;
    r[0] = a[0] ^ x0 ^ ((b[0] >> kSr1) & kMsk[0]) ^ y0 ^ (d[0] << kSl1);
    r[1] = a[1] ^ x1 ^ ((b[1] >> kSr1) & kMsk[1]) ^ y1 ^ (d[1] << kSl1);
    r[2] = a[2] ^ x2 ^ ((b[2] >> kSr1) & kMsk[2]) ^ y2 ^ (d[2] << kSl1);
    r[3] = a[3] ^ x3 ^ ((b[3] >> kSr1) & kMsk[3]) ^ y3 ^ (d[3] << kSl1);
}

}  // namespace

// In place: later words see the new contents of the words already replaced.
void Csfmt::Regenerate() {
    constexpr int n = kWords / 4;
    for (int i = 0; i < n; ++i) {
        uint32_t* w = state + 4 * i;
        Recurse(w, w, state + 4 * ((i + kPos1) % n), state + 4 * ((i + n - 2) % n),
                state + 4 * ((i + n - 1) % n));
    }
}

uint32_t Csfmt::Next32() {
    if (index >= kWords) {
        Regenerate();
        index = 0;
    }
    return state[index++];
}
