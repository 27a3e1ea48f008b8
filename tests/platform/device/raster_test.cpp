// The device's fixed-point helpers that both rasterising paths share, checked against the plain
// arithmetic they stand in for: the floor without a library call, and the texel walk that keeps
// its quotient wrapped into the picture without dividing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "platform/device/raster.h"

namespace {

using platform::raster::Floor;
using platform::raster::FloorDiv;
using platform::raster::int128;
using platform::raster::Wrap;
using platform::raster::WrappingStepper;

TEST(Raster, FloorIsTheLibraryFloor) {
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0,
                             2.999999999, -2.000000001, 255.5, -255.5, 1e-300, -1e-300,
                             4503599627370495.5, -4503599627370495.5, 9007199254740993.0,
                             -9007199254740993.0, 4611686018427386880.0, -4611686018427386880.0,
                             1099511627776.5, -1099511627776.5, 536870911.99999994};
    for (double v : values) EXPECT_EQ(Floor(v), static_cast<int64_t>(std::floor(v))) << v;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-1e12, 1e12), narrow(-4.0, 4.0);
    for (int i = 0; i < 100000; ++i) {
        const double v = i % 2 ? wide(rng) : narrow(rng);
        ASSERT_EQ(Floor(v), static_cast<int64_t>(std::floor(v))) << v;
    }
}

// Step k gives floor((n0 + k * step) / den), and that wrapped into 0 .. size - 1, for steps of
// either sign, smaller or larger than the picture.
TEST(Raster, WrappingStepperWalksTheWrappedQuotient) {
    std::mt19937_64 rng(11);
    for (int n = 0; n < 2000; ++n) {
        const int64_t den = 1 + int64_t(rng() % 100000);
        const int64_t step = int64_t(rng() % 4000000) - 2000000;
        const int64_t n0 = int64_t(rng() % 2000000000) - 1000000000;
        const int64_t size = 1 + int64_t(rng() % 300);
        WrappingStepper walk(int128(n0), step, den, size);
        for (int k = 0; k < 50; ++k, walk.Next()) {
            const int64_t q = FloorDiv(n0 + k * step, den);
            ASSERT_EQ(walk.q, q) << n;
            ASSERT_EQ(walk.wrapped, Wrap(q, size)) << n;
        }
    }
}

}  // namespace
