#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "random/noise.h"

namespace {

std::vector<int32_t> Draws(Cnoise& noise, int count) {
    std::vector<int32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(noise.Next());
    return out;
}

// The C standard's example generator: the same numbers on every build and C library.
TEST(Noise, KnownSequences) {
    struct Case {
        uint32_t seed;
        std::vector<int32_t> first;
    };
    const Case cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051}},
        {0xFFFFFFFFu, {15929, 4409, 9862}},
    };
    for (const Case& c : cases) {
        Cnoise noise;
        noise.Seed(c.seed);
        EXPECT_EQ(Draws(noise, static_cast<int>(c.first.size())), c.first) << "seed " << c.seed;
    }
}

TEST(Noise, UnseededIsSeedOne) {
    Cnoise unseeded, seeded;
    seeded.Seed(1);
    EXPECT_EQ(Draws(unseeded, 8), Draws(seeded, 8));
}

TEST(Noise, ReseedingRepeatsTheSequence) {
    Cnoise noise;
    noise.Seed(777809);
    const std::vector<int32_t> first = Draws(noise, 100);
    noise.Seed(777809);
    EXPECT_EQ(Draws(noise, 100), first);
}

// Every result lies in 0..32767 and both ends are reached; the banner's "(r >> 4) % 5" needs
// the whole range.
TEST(Noise, ResultsCoverZeroTo32767) {
    Cnoise noise;
    noise.Seed(12345);
    bool seen[Cnoise::kMax + 1] = {};
    int distinct = 0;
    for (int i = 0; i < 2000000; ++i) {
        const int32_t r = noise.Next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, Cnoise::kMax);
        if (!seen[r]) {
            seen[r] = true;
            ++distinct;
        }
    }
    EXPECT_TRUE(seen[0]);
    EXPECT_TRUE(seen[Cnoise::kMax]);
    EXPECT_EQ(distinct, Cnoise::kMax + 1);
}

}  // namespace
