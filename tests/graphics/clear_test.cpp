// The device's clear: the viewport's rectangle of the colour target and/or the depth buffer,
// every other pixel left as it was.
#include "support.h"

using gfxtest::Scene;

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
        Scene s;
        // Something other than the clear's values everywhere, different at each pixel.
        std::vector<uint32_t>& pixels = s.draw.backBuffer->color;
        std::vector<float>& depth = s.draw.backDepth->depth;
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
            depth[i] = 0.9f - float(i % 7) * 0.01f;
        }
        const std::vector<uint32_t> pixelsBefore = pixels;
        const std::vector<float> depthBefore = depth;
        ASSERT_EQ(s.device.SetViewport(c.viewport), platform::S_OK) << c.name;
        ASSERT_EQ(s.device.Clear(c.flags, color, c.z, 0), platform::S_OK) << c.name;
        int wrongColor = 0, wrongDepth = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const size_t i = size_t(y) * 640 + x;
                const platform::Viewport& v = c.viewport;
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

TEST(Clear, ClearsARenderTargetAndItsDepthToo) {
    Scene s;
    s.draw.CreateTarget();
    s.draw.SetTarget(2);
    ASSERT_EQ(s.device.Clear(platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, 0x80FF00FFu, 0.5f, 0), platform::S_OK);
    for (uint32_t p : s.draw.targets[2].colorSurface->color) ASSERT_EQ(p, 0x80FF00FFu);
    for (float d : s.draw.targets[2].depthSurface->depth) ASSERT_EQ(d, 0.5f);
    s.draw.SetTarget(0);
    EXPECT_EQ(s.At(0, 0), 0xFF000000u);  // the back buffer is untouched
}
