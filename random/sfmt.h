// SFMT-19937, the game's own random generator: it picks the factory's holes and the sweets'
// colours. Drawing effects use the runtime's rand() instead, so that what is drawn never
// changes what is played.
#pragma once

#include <cstdint>

class Csfmt {
public:
    void Seed(uint32_t seed);
    uint32_t Next32();
    // One of 0 to n - 1 for n >= 1, by scaling a 32-bit output.
    int32_t Below(int32_t n);
    // The top bit of an output: 1 from 0x80000000 on.
    static int TopBit(uint32_t r) { return static_cast<int>(r * (1.0 / 2147483648.0)); }
    static int32_t Scale(int32_t n, uint32_t r);

    int32_t index = 624;
    uint32_t state[624] = {};

private:
    void Regenerate();
};

extern Csfmt g_random;
