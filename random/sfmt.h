// SFMT-19937, the game's own random generator: it picks the factory's holes and the sweets'
// colours. Drawing effects use the drawing noise (random/noise.h) instead, so that what is
// drawn never changes what is played.
#pragma once

#include <cstdint>

class Csfmt {
public:
    static constexpr int kWords = 624;  // 156 words of 128 bits, four 32-bit lanes each

    Csfmt() = default;
    // Seeded at compile time when used for a static, so nothing can see it unseeded.
    constexpr explicit Csfmt(uint32_t seed) { Seed(seed); }

    constexpr void Seed(uint32_t seed) {
        state[0] = seed;
        for (int i = 1; i < kWords; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
        index = kWords;
        CertifyPeriod();
    }
    uint32_t Next32();
    // One of 0 to n - 1 for n >= 1, by scaling a 32-bit output.
    int32_t Below(int32_t n) { return Scale(n, Next32()); }
    // (n * 2^-32) * r in double, truncated toward zero.
    static int32_t Scale(int32_t n, uint32_t r) {
        return static_cast<int32_t>(static_cast<double>(n) * (1.0 / 4294967296.0) * static_cast<double>(r));
    }
    // The top bit of an output: 1 from 0x80000000 on.
    static int TopBit(uint32_t r) { return static_cast<int>(r * (1.0 / 2147483648.0)); }

    int32_t index = kWords;
    uint32_t state[kWords] = {};

private:
    static constexpr uint32_t kParity[4] = {0x00000001u, 0x00000000u, 0x00000000u, 0x13c9e684u};

    // Makes sure the state lies on the full period: flips the lowest parity bit when the
    // seeded words miss it.
    constexpr void CertifyPeriod() {
        uint32_t inner = 0;
        for (int i = 0; i < 4; ++i) inner ^= state[i] & kParity[i];
        for (int shift = 16; shift > 0; shift >>= 1) inner ^= inner >> shift;
        if (inner & 1u) return;
        for (int i = 0; i < 4; ++i)
            for (int bit = 0; bit < 32; ++bit)
                if (kParity[i] & (1u << bit)) {
                    state[i] ^= 1u << bit;
                    return;
                }
    }
    void Regenerate();
};

extern Csfmt g_random;
