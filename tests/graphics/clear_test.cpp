// The device's clear on a render target of the graphics service.
#include "support.h"

using gfxtest::Scene;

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
