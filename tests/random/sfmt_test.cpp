/*
 * Pins the generator to exact values: the raw outputs for given seeds, the state that seeding
 * leaves, and the scaling of an output to a range. The sequence tests seed a local generator of
 * their own, so they cannot disturb each other. The check of the shared g_random is different: it
 * holds only while nothing in the program has drawn from it or reseeded it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "random/sfmt.h"

namespace {

std::vector<uint32_t> Outputs(uint32_t seed, int count) {
    Csfmt r;
    r.Seed(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(r.Next32());
    return out;
}

TEST(Sfmt, PublishedOutputs) {
    struct Case {
        uint32_t seed;
        std::vector<uint32_t> first;
    };
    const Case cases[] = {
        {1234, {3440181298u, 1564997079u, 1510669302u, 2930277156u, 1452439940u}},
        {1, {1453390500u, 2580243407u, 3652171520u}},
        {2, {1198893606u, 2248571057u, 25443231u}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> got = Outputs(c.seed, static_cast<int>(c.first.size()));
        EXPECT_EQ(got, c.first) << "seed " << c.seed;
    }
}

// Outputs 624 to 627 straddle the second regeneration.
TEST(Sfmt, OutputsAcrossRegeneration) {
    const std::vector<uint32_t> got = Outputs(1234, 627);
    const std::vector<uint32_t> tail(got.begin() + 623, got.end());
    EXPECT_EQ(tail, (std::vector<uint32_t>{2570786021u, 3899704621u, 1633861986u, 1636979509u}));
}

TEST(Sfmt, PeriodCertification) {
    Csfmt r;
    r.Seed(1);
    EXPECT_EQ(r.state[0], 1u);  // already on the period
    // An index of 624 marks the whole block as used, so the first draw regenerates.
    EXPECT_EQ(r.index, 624);
    r.Seed(2);
    EXPECT_EQ(r.state[0], 3u);  // bit 0 flipped
    r.Seed(1234);
    EXPECT_EQ(r.state[0], 1235u);
}

TEST(Sfmt, StaticGeneratorStartsSeededWithOne) {
    // No test in this program reseeds g_random, so it still holds the static seed.
    Csfmt expected;
    expected.Seed(1);
    EXPECT_EQ(g_random.index, 624);
    for (int i = 0; i < 624; ++i) ASSERT_EQ(g_random.state[i], expected.state[i]) << i;
}

// Each result is the raw output times 3, divided by 2^32: 3440181298 gives 2.40 and so 2,
// 1564997079 gives 1.09 and so 1.
TEST(Sfmt, BelowThreeSequence) {
    Csfmt r;
    r.Seed(1234);
    std::vector<int32_t> got;
    for (int i = 0; i < 10; ++i) got.push_back(r.Below(3));
    EXPECT_EQ(got, (std::vector<int32_t>{2, 1, 1, 2, 1, 2, 0, 1, 2, 2}));
}

// Scaling drops the fraction toward zero: n = -3 with the largest r is just above -3 and gives -2.
TEST(Sfmt, ScaleAndTopBit) {
    struct Case {
        int32_t n;
        uint32_t r;
        int32_t want;
    };
    // clang-format off
    const Case cases[] = {
        {3, 0u, 0}, {3, 0x80000000u, 1}, {3, 0xFFFFFFFFu, 2},
        {0, 0xFFFFFFFFu, 0}, {-3, 0xFFFFFFFFu, -2}, {-3, 0u, 0},
        {0x7FFFFFFF, 0xFFFFFFFFu, 0x7FFFFFFE},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Csfmt::Scale(c.n, c.r), c.want) << c.n << " " << c.r;
    EXPECT_EQ(Csfmt::TopBit(0x7FFFFFFFu), 0);
    EXPECT_EQ(Csfmt::TopBit(0x80000000u), 1);
    EXPECT_EQ(Csfmt::TopBit(0xFFFFFFFFu), 1);
}

}  // namespace
