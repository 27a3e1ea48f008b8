// The device's clear: the viewport's rectangle of the colour target and/or the depth buffer,
// every other pixel left as it was. The device alone, with nothing of the game around it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/device/device.h"

namespace {

// The game's back buffer: 640 x 480 with its depth buffer.
platform::PresentParameters GamePresent() {
    platform::PresentParameters present;
    present.backBufferWidth = 640;
    present.backBufferHeight = 480;
    present.enableAutoDepthStencil = true;
    return present;
}

// z is what the test hands to Clear and expectedZ what the depth buffer must then hold; they
// differ only where z lies outside 0 to 1, as 3.0 stored as 1.0 and -2.0 stored as 0.0.
struct ClearCase {
    const char* name;
    platform::Viewport viewport;
    uint32_t flags;
    float z;
    float expectedZ;
};

TEST(Clear, FillsTheViewportRectangleOfTheChosenSurfaces) {
    using platform::CLEAR_TARGET;
    using platform::CLEAR_ZBUFFER;
    const ClearCase cases[] = {
        {"whole screen", {0, 0, 640, 480, 0, 1}, CLEAR_TARGET | CLEAR_ZBUFFER, 0.25f, 0.25f},
        {"whole rows", {0, 100, 640, 37, 0, 1}, CLEAR_TARGET | CLEAR_ZBUFFER, 0.5f, 0.5f},
        {"inner rectangle", {13, 7, 101, 59, 0, 1}, CLEAR_TARGET | CLEAR_ZBUFFER, 0.75f, 0.75f},
        {"right edge", {639, 0, 1, 480, 0, 1}, CLEAR_TARGET | CLEAR_ZBUFFER, 0.0f, 0.0f},
        {"colour only", {5, 5, 300, 200, 0, 1}, CLEAR_TARGET, 0.5f, 0.5f},
        {"depth only", {5, 5, 300, 200, 0, 1}, CLEAR_ZBUFFER, 0.5f, 0.5f},
        {"depth above 1 is 1", {0, 0, 640, 480, 0, 1}, CLEAR_ZBUFFER, 3.0f, 1.0f},
        {"depth below 0 is 0", {20, 30, 40, 50, 0, 1}, CLEAR_ZBUFFER, -2.0f, 0.0f},
        {"empty viewport", {20, 30, 0, 50, 0, 1}, CLEAR_TARGET | CLEAR_ZBUFFER, 0.5f, 0.5f},
    };
    const uint32_t color = 0xFF123456u;
    for (const ClearCase& c : cases) {
        // A new device for each case, so no viewport or cleared pixel carries over from the case
        // before.
        platform::Device device(GamePresent());
        // Something other than the clear's values everywhere, different at each pixel.
        std::vector<uint32_t>& pixels = device.GetBackBuffer()->color;
        std::vector<float>& depth = device.GetBackDepth()->depth;
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
            // The depths run from 0.84 to 0.9, clear of every expectedZ in the table, so a pixel
            // that was wrongly cleared or wrongly skipped cannot match by chance.
            depth[i] = 0.9f - float(i % 7) * 0.01f;
        }
        // pixels and depth refer to the device's own surfaces, which Clear changes in place, so
        // the copies have to be taken before it.
        const std::vector<uint32_t> pixelsBefore = pixels;
        const std::vector<float> depthBefore = depth;
        ASSERT_EQ(device.SetViewport(c.viewport), platform::S_OK) << c.name;
        ASSERT_EQ(device.Clear(c.flags, color, c.z, 0), platform::S_OK) << c.name;
        // Mismatches are counted, so a broken clear reports one number per case and not up to
        // 307200 failures.
        int wrongColor = 0, wrongDepth = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const size_t i = size_t(y) * 640 + x;
                const platform::Viewport& v = c.viewport;
                // The far edges are exclusive: x 639 with width 1 is the last column alone, and
                // width 0 holds no pixel, so the empty viewport must leave everything as it was
                // while Clear still returns S_OK.
                const bool inside = uint32_t(x) >= v.x && uint32_t(x) < v.x + v.width &&
                                    uint32_t(y) >= v.y && uint32_t(y) < v.y + v.height;
                uint32_t ec = inside && (c.flags & CLEAR_TARGET) ? color : pixelsBefore[i];
                float ez = inside && (c.flags & CLEAR_ZBUFFER) ? c.expectedZ : depthBefore[i];
                wrongColor += pixels[i] != ec;
                wrongDepth += depth[i] != ez;
            }
        EXPECT_EQ(wrongColor, 0) << c.name;
        EXPECT_EQ(wrongDepth, 0) << c.name;
    }
}

}  // namespace
