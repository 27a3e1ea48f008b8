// The small generator behind drawing noise (the game-over banner's jitter, the burner lines'
// flicker), in place of the runtime's rand(): results 0 to 32767, as the runtime the game was
// written for gives, and the same sequence on every build and every C library (glibc's rand()
// gives 0 to 2^31 - 1, musl's another sequence). It is the C standard's example generator.
// Nothing played depends on it: the game itself draws from g_random.
#pragma once

#include <cstdint>

class Cnoise {
public:
    static constexpr int32_t kMax = 32767;

    void Seed(uint32_t seed) { state = seed; }
    int32_t Next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 16) & kMax);
    }

    uint32_t state = 1;  // unseeded, as rand() is before any srand()
};

extern Cnoise g_noise;
