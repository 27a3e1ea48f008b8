// The device holder, the service's render targets, viewport and projection, presenting, and
// the teardown order of the game.
#include "platform/headless/headless.h"
#include "support.h"

using gfxtest::Scene;

namespace {

// Reads one texel straight from the colour plane of target slot 2. The row length of 32 is fixed
// here, so the helper is right only for the 32 by 32 target that CreateTarget makes, and
// CreateTarget must have run first.
uint32_t TargetAt(const Scene& s, int x, int y) { return s.draw.targets[2].colorSurface->color[size_t(y) * 32 + x]; }

// Compares both planes with the cleared state, colour 0 and depth 1.0, and stops at the first
// texel that differs. Depth is included because leftover depth values would not show in the
// colours.
bool TargetIsTransparentBlack(const Scene& s) {
    for (uint32_t c : s.draw.targets[2].colorSurface->color)
        if (c != 0) return false;
    for (float d : s.draw.targets[2].depthSurface->depth)
        if (d != 1.0f) return false;
    return true;
}

}  // namespace

TEST(Device, HolderKeepsThePresentationParameters) {
    // Each vsync value gets a fresh holder, so the interval checked below can come only from that
    // Init call.
    for (bool vsync : {true, false}) {
        Cd3d d3d;
        ASSERT_EQ(d3d.Init(vsync, false), platform::S_OK);
        ASSERT_NE(d3d.device, nullptr);
        EXPECT_EQ(d3d.present.presentationInterval,
                  vsync ? platform::PRESENT_INTERVAL_ONE : platform::PRESENT_INTERVAL_IMMEDIATE);
        EXPECT_TRUE(d3d.present.windowed);
        EXPECT_TRUE(d3d.present.enableAutoDepthStencil);
        EXPECT_EQ(d3d.device->GetBackBuffer()->width, 640);
        EXPECT_EQ(d3d.device->GetBackBuffer()->height, 480);
        d3d.ReleaseDevice();
        // The holder's pointer has to be null after the release, so later code can tell that the
        // device is gone.
        EXPECT_EQ(d3d.device, nullptr);
    }
}

TEST(Target, CreateTargetLeavesBackBufferSelectedAndTargetClear) {
    Scene s;
    s.draw.CreateTarget();
    const TargetSlot& t = s.draw.targets[2];
    EXPECT_EQ(t.side, 32);
    EXPECT_EQ(t.width, 32);
    EXPECT_EQ(t.info.width, 32u);
    EXPECT_EQ(t.info.height, 32u);
    // The target draws into level 0 of its own texture. What is painted there can be sampled as a
    // texture without a copy in between.
    EXPECT_EQ(t.colorSurface, &t.texture->level0);
    // Creation must leave the back buffer and its depth selected, or the next quads would land in
    // the small target.
    EXPECT_EQ(s.device.GetRenderTarget(), s.draw.backBuffer);
    EXPECT_EQ(s.device.GetDepthStencilSurface(), s.draw.backDepth);
    EXPECT_TRUE(TargetIsTransparentBlack(s));
}

struct ViewCase {
    int target;
    uint32_t width, height;
};

TEST(Target, ViewportAndProjectionFollowTheTarget) {
    Scene s;
    s.draw.CreateTarget();
    // The small target comes first, so the second pass also proves that going back to the screen
    // restores its larger viewport and projection.
    for (ViewCase c : {ViewCase{2, 32, 32}, ViewCase{0, 640, 480}}) {
        s.draw.SetTarget(c.target);
        EXPECT_EQ(s.draw.viewport.width, c.width);
        EXPECT_EQ(s.draw.viewport.height, c.height);
        EXPECT_EQ(s.device.GetViewport().width, c.width);
        EXPECT_EQ(s.device.GetViewport().height, c.height);
        // The projection spans 2W x 2H units: two units to a pixel.
        const platform::Matrix& p = s.device.GetTransform(platform::TS_PROJECTION);
        // With the width of 32 this is 2 / 64 = 0.03125, and with 640 it is 2 / 1280 = 0.0015625.
        EXPECT_FLOAT_EQ(p.m[0][0], 2.0f / (2.0f * c.width));
        EXPECT_FLOAT_EQ(p.m[1][1], 2.0f / (2.0f * c.height));
        // The depth scale is one over the distance between the planes 0.1 and 65536, and it is the
        // same for both targets.
        EXPECT_FLOAT_EQ(p.m[2][2], 1.0f / (65536.0f - 0.1f));
    }
    // Selecting targets changes the projection only; the view matrix must still be the identity
    // after both selections.
    const platform::Matrix& view = s.device.GetTransform(platform::TS_VIEW);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(view.m[i][j], i == j ? 1.0f : 0.0f);
}

// The scene's belt pattern: four 8-pixel columns, white and pink over white and light blue.
TEST(Target, BeltPatternIsPaintedPixelExact) {
    Scene s;
    s.draw.CreateTarget();
    s.draw.SetTarget(2);
    // clang-format off
    const struct { uint32_t color; int x, y, w, h; } quads[] = {
        {0xFFFFFFFFu, 0, 0, 8, 32},  {0xFFFF8080u, 8, 0, 8, 16},  {0xFF8080FFu, 8, 16, 8, 16},
        {0xFFFFFFFFu, 16, 0, 8, 32}, {0xFFFF8080u, 24, 0, 8, 16}, {0xFF8080FFu, 24, 16, 8, 16},
    };
    // clang-format on
    s.draw.DrawQuad(quads[0].color, 0, 0, 0, 8, 32, 0, 0, 0, 1, 1);
    // The first quad is checked alone before its neighbours can hide an error at its edge. Column
    // 7 must be white, and column 8 must still hold the cleared 0.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(TargetAt(s, x, y), x < 8 ? 0xFFFFFFFFu : 0u) << x << "," << y;
    // The first quad is drawn a second time here, which leaves the same opaque white.
    for (const auto& q : quads) s.draw.DrawQuad(q.color, 0, q.x, q.y, q.w, q.h, 0, 0, 0, 1, 1);
    // Leaving the target must keep its picture, since the texels are read only after the back
    // buffer is selected again.
    s.draw.SetTarget(0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Even columns are white over the full height, odd ones change colour at row 16. For
            // example, x 10, y 20 falls in column 1 and the lower half, so it is light blue.
            uint32_t e = (x / 8) % 2 == 0 ? 0xFFFFFFFFu : (y < 16 ? 0xFFFF8080u : 0xFF8080FFu);
            ASSERT_EQ(TargetAt(s, x, y), e) << x << "," << y;
        }
    // A belt draws it from slot -2, the 32-texel pattern repeating along 160 pixels.
    s.draw.DrawQuad(0xFFFFFFFFu, -2, 240, 156, 160, 4, -3, 16, 0, 1, 1);
    for (int i = 0; i < 160; ++i) {
        // The quad starts at texel -3, and % keeps the sign of a negative number, so 32 is added
        // before the second %. Pixel 0 shows texel 29, in column 3, and pixel 3 shows texel 0, in
        // column 0.
        int tx = ((i - 3) % 32 + 32) % 32;
        // The quad starts at screen row 156 with texel row 16, so row 157 shows texel row 17. That
        // is in the lower half, which is why the odd columns are light blue and never pink.
        ASSERT_EQ(s.At(240 + i, 157), (tx / 8) % 2 == 0 ? 0xFFFFFFFFu : 0xFF8080FFu) << i;
    }
}

TEST(Target, SelectingTheTargetClearsItAndTheBackBufferKeepsItsPicture) {
    Scene s;
    s.draw.CreateTarget();
    s.draw.DrawQuad(0xFFFF0000u, 0, 100, 100, 50, 50, 0, 0, 0, 1, 1);
    // These are full copies of both planes, so they stay fixed while the surfaces are drawn on.
    const std::vector<uint32_t> before = s.draw.backBuffer->color;
    const std::vector<float> depthBefore = s.draw.backDepth->depth;

    s.draw.SetTarget(2);
    s.draw.DrawQuad(0xFFFFFFFFu, 0, 0, 0, 32, 32, 0, 0, 0, 1, 0.5);
    // Proves that the quad reached the far corner, so the second selection below has something to
    // clear.
    EXPECT_EQ(TargetAt(s, 31, 31), 0xFFFFFFFFu);
    s.draw.SetTarget(0);
    // Colour and depth are both compared, because a clear or a quad sent to the wrong surface
    // could change either one.
    EXPECT_EQ(s.draw.backBuffer->color, before);
    EXPECT_EQ(s.draw.backDepth->depth, depthBefore);

    // Selecting the target a second time wipes the white quad. A picture for the target must
    // therefore be painted after SetTarget, and in one go.
    s.draw.SetTarget(2);
    EXPECT_TRUE(TargetIsTransparentBlack(s));
    s.draw.SetTarget(0);
    EXPECT_EQ(s.draw.backBuffer->color, before);
}

TEST(Target, UncreatedTargetIsNeitherSelectedNorCleared) {
    Scene s;
    s.draw.DrawQuad(0xFFFF0000u, 0, 0, 0, 10, 10, 0, 0, 0, 1, 1);
    // No target was created in slot 5. The call must leave the back buffer selected and must not
    // clear it either, which the red pixel shows.
    s.draw.SetTarget(5);
    EXPECT_EQ(s.device.GetRenderTarget(), s.draw.backBuffer);
    EXPECT_EQ(s.At(0, 0), 0xFFFF0000u);
    s.draw.DrawQuad(0xFF00FF00u, -5, 20, 0, 10, 10, 0, 0, 0, 1, 1);  // plain colour
    EXPECT_EQ(s.At(25, 5), 0xFF00FF00u);
}

// The service's two blend modes: alpha over what is drawn, and light added to it.
TEST(Blend, NormalBlendsByAlphaAdditiveAddsSaturating) {
    Scene s;
    // The service starts in normal blending without a call to SetBlend.
    EXPECT_EQ(s.device.GetRenderState(platform::RS_SRCBLEND), platform::BLEND_SRCALPHA);
    EXPECT_EQ(s.device.GetRenderState(platform::RS_DESTBLEND), platform::BLEND_INVSRCALPHA);
    s.draw.DrawQuad(0xFF604020u, 0, 0, 0, 4, 4, 0, 0, 0, 1, 2);
    s.draw.SetBlend(BlendMode::Additive);
    EXPECT_EQ(s.device.GetRenderState(platform::RS_SRCBLEND), platform::BLEND_SRCALPHA);
    EXPECT_EQ(s.device.GetRenderState(platform::RS_DESTBLEND), platform::BLEND_ONE);
    s.draw.DrawQuad(0xFFC04010u, 0, 0, 0, 4, 4, 0, 0, 0, 1, 1);
    // The source alpha is full, so the colours are added whole: 60 + C0 passes FF and stops there,
    // 40 + 40 gives 80, and 20 + 10 gives 30.
    EXPECT_EQ(s.At(1, 1), 0xFFFF8030u);
    s.draw.SetBlend(BlendMode::Normal);
    EXPECT_EQ(s.device.GetRenderState(platform::RS_DESTBLEND), platform::BLEND_INVSRCALPHA);
    s.draw.DrawQuad(0x80000000u, 0, 0, 0, 4, 4, 0, 0, 0, 1, 0.5);
    // Alpha 80 is about 0.502, so black leaves 0.498 of each colour: FF becomes 7F, 80 becomes 40
    // and 30 becomes 18. Alpha is 128 * 0.502 + 255 * 0.498, about 191, or BF.
    EXPECT_EQ(s.At(1, 1), 0xBF7F4018u);  // alpha too is blended
}

TEST(FrameEnd, PresentFrameHandsTheBackBufferToTheBackEnd) {
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    {
        // The inner block destroys the device and the service while the back end is still
        // installed.
        Scene s;
        s.device.BeginScene();
        s.draw.DrawQuad(0xFF336699u, 0, 600, 440, 40, 40, 0, 0, 0, 1, 1);
        s.device.EndScene();
        PresentFrame(s.device);
        ASSERT_EQ(backend.lastFrame().size(), size_t(640 * 480));
        // The quad ends at column 639 and row 479, so the last pixel of the frame carries its
        // colour while the first still has the cleared black.
        EXPECT_EQ(backend.lastFrame()[479 * 640 + 639], 0xFF336699u);
        EXPECT_EQ(backend.lastFrame()[0], 0xFF000000u);
    }
    platform::InstallBackend(nullptr);
}

// The game releases the device before the graphics service; the service's textures and
// targets are its own memory and go after it.
TEST(Device, ServiceOutlivesTheDevice) {
    Cd3d d3d;
    d3d.Init(false, false);
    auto* draw = new Cdraw(d3d.device);
    draw->CreateTarget();
    for (int slot : {1, 12}) {
        // Slots 1 and 12 are filled by hand, so that Release meets textures in separate places as
        // well as the target.
        draw->textures[slot].texture = new platform::Texture{platform::Surface::MakeColor(4, 4)};
        draw->textures[slot].info = ImageInfo{4, 4};
    }
    // From here on the service holds a pointer to a device that is gone, so Release has to work
    // without it.
    d3d.ReleaseDevice();
    draw->Release();
    // Release leaves the pointers null, and the delete below then runs on a service that is
    // already emptied.
    EXPECT_EQ(draw->textures, nullptr);
    EXPECT_EQ(draw->targets, nullptr);
    EXPECT_EQ(draw->vertexBuffer, nullptr);
    delete draw;
}
