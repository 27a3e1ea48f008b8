// Quads on the software device through the graphics service: coverage, texel choice, depth,
// culling, alpha test and blending, pixel for pixel.
#include <cmath>
#include <random>

#include "support.h"

using gfxtest::CoordTexel;
using gfxtest::Scene;
using gfxtest::TexelX;
using gfxtest::TexelY;

namespace {

struct Rect {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

// The rectangle of pixels that differ from the cleared frame, and how many there are.
Rect Covered(const Scene& s, int& count) {
    Rect r{640, 480, 0, 0};
    count = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (s.At(x, y) != 0xFF000000u) {
                ++count;
                r = Rect{std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x + 1), std::max(r.y1, y + 1)};
            }
    return r;
}

}  // namespace

struct CoverageCase {
    const char* name;
    int x, y, w, h;
    double angle, scale, depth;
    Rect expected;  // empty (x0 == x1) when nothing may be drawn
};

TEST(Quad, CoversExactlyItsPixels) {
    const CoverageCase cases[] = {
        {"eight columns", 0, 0, 8, 32, 0, 1, 1, {0, 0, 8, 32}},
        {"background at half size", 192, 112, 256, 256, 0, 0.5, 3, {256, 176, 384, 304}},
        {"quarter turn", 100, 100, 32, 16, 90, 1, 1, {108, 92, 124, 124}},
        {"quarter turn back", 100, 100, 32, 16, -90, 1, 1, {108, 92, 124, 124}},
        {"half turn", 100, 100, 32, 16, 180, 1, 1, {100, 100, 132, 116}},
        {"negative scale", 100, 100, 32, 16, 0, -1, 1, {100, 100, 132, 116}},
        {"both sizes negative", 100, 100, -32, -16, 0, 1, 1, {68, 84, 100, 100}},
        {"full-size sweet", 300, 200, 128, 128, 0, 0.25, 1, {348, 248, 380, 280}},
        {"half-pixel edges", 10, 10, 5, 3, 0, 0.5, 1, {12, 11, 14, 13}},
        {"burner row", 0, 448, 320, 1, 0, 1, 1, {0, 448, 320, 449}},
        {"partly off screen", -10, 470, 20, 20, 0, 1, 1, {0, 470, 10, 480}},
        {"negative width", 100, 100, -32, 16, 0, 1, 1, {0, 0, 0, 0}},
        {"negative height", 100, 100, 32, -16, 0, 1, 1, {0, 0, 0, 0}},
        {"depth 0", 100, 100, 32, 16, 0, 1, 0, {0, 0, 0, 0}},
        {"beyond the far plane", 100, 100, 32, 16, 0, 1, 200, {0, 0, 0, 0}},
        {"zero width", 100, 100, 0, 16, 0, 1, 1, {0, 0, 0, 0}},
    };
    for (const CoverageCase& c : cases) {
        Scene s;
        s.draw.DrawQuad(0xFFFFFFFFu, 0, c.x, c.y, c.w, c.h, 0, 0, c.angle, c.scale, c.depth);
        int count;
        Rect r = Covered(s, count);
        const Rect& e = c.expected;
        if (e.x0 == e.x1) {
            EXPECT_EQ(count, 0) << c.name;
            continue;
        }
        EXPECT_EQ(count, (e.x1 - e.x0) * (e.y1 - e.y0)) << c.name;
        EXPECT_TRUE(r.x0 == e.x0 && r.y0 == e.y0 && r.x1 == e.x1 && r.y1 == e.y1)
            << c.name << ": got " << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
        EXPECT_EQ(s.At(e.x0, e.y0), 0xFFFFFFFFu) << c.name;
    }
}

struct TexelCase {
    int texW, texH, u, v, w, h;
};

// Unturned at scale 1, pixel (i, j) of the quad shows texel (u + i, v + j), repeated past the
// picture's edges; the right and bottom edges' extra 0.001 never reaches the next texel.
TEST(Quad, ChoosesOneTexelPerPixelAndWraps) {
    const TexelCase cases[] = {
        {192, 32, 160, 0, 32, 32},   // last sprite frame: texels 160..191, not 192
        {192, 32, 96, 0, 32, 32},
        {192, 32, 0, 0, 32, 32},
        {48, 48, 16, 16, 32, 32},    // bottom edge of a sheet whose height is not a power of two
        {4, 4, -3, -1, 10, 3},       // negative u and v, w wider than the picture
        {160, 24, -3, 5, 170, 19},
        {7, 5, 3, 2, 20, 9},
        {32, 32, -17, 0, 160, 4},    // a belt run
    };
    for (const TexelCase& c : cases) {
        Scene s;
        s.PutTexture(1, c.texW, c.texH, CoordTexel);
        s.draw.DrawQuad(0xFFFFFFFFu, 1, 50, 60, c.w, c.h, c.u, c.v, 0, 1, 0.5);
        int wrong = 0;
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                uint32_t p = s.At(50 + i, 60 + j);
                int ex = ((c.u + i) % c.texW + c.texW) % c.texW;
                int ey = ((c.v + j) % c.texH + c.texH) % c.texH;
                if (TexelX(p) != ex || TexelY(p) != ey) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.texW << "x" << c.texH << " u " << c.u << " v " << c.v;
        int count;
        Covered(s, count);
        EXPECT_EQ(count, c.w * c.h);
    }
}

// Every sprite frame of the 192-wide sheet, the value that is whole only up to float rounding.
TEST(Quad, SpriteFramesOfASheetWhoseWidthIsNoPowerOfTwo) {
    Scene s;
    s.PutTexture(1, 192, 32, CoordTexel);
    for (int frame = 0; frame < 6; ++frame) {
        s.ClearFrame();
        s.draw.DrawQuad(0xFFFFFFFFu, 1, 304, 224, 32, 32, frame * 32, 0, 0, 1, 0.5);
        EXPECT_EQ(TexelX(s.At(304, 224)), frame * 32);
        EXPECT_EQ(TexelX(s.At(335, 255)), frame * 32 + 31);
        EXPECT_EQ(TexelY(s.At(335, 255)), 31);
        EXPECT_EQ(s.At(336, 224), 0xFF000000u);
    }
}

// The smoke background: 256 texels stretched to 640 pixels centred on (320, 240), its colour
// multiplied by 0x80 in each channel.
TEST(Quad, BackgroundFillsTheScreenScaledAndTinted) {
    Scene s;
    s.PutTexture(20, 256, 256, [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0xC3; });
    s.draw.DrawQuad(0xFF808080u, 20, 192, 112, 256, 256, 0, 0, 0, 2.5, 3.0);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            int tx = x * 256 / 640, ty = (y + 80) * 256 / 640;
            auto tint = [](int c) { return uint32_t(std::lround(c * 128 / 255.0)); };
            uint32_t e = 0xFF000000u | tint(tx) << 16 | tint(ty) << 8 | tint(0xC3);
            if (s.At(x, y) != e) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

// A clockwise quarter turn: the picture's left column becomes the top row. Pixel centres on the
// turned quad's left edge meet the picture's bottom edge, which repeats its top row.
TEST(Quad, QuarterTurnIsClockwise) {
    Scene s;
    s.PutTexture(5, 32, 16, CoordTexel);
    s.draw.DrawQuad(0xFFFFFFFFu, 5, 100, 100, 32, 16, 0, 0, 90, 1, 1);
    int wrong = 0;
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 16; ++i) {
            uint32_t p = s.At(108 + i, 92 + j);
            if (TexelX(p) != j || TexelY(p) != (16 - i) % 16) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(s.At(123, 92), CoordTexel(0, 1));   // top right: the picture's top left
    EXPECT_EQ(s.At(109, 123), CoordTexel(31, 15));  // bottom left: its bottom right
}

TEST(Quad, NegativeScaleTurnsHalfWay) {
    Scene s;
    s.PutTexture(5, 64, 64, CoordTexel);
    s.draw.DrawQuad(0xFFFFFFFFu, 5, 100, 100, 32, 16, 8, 4, 0, -1, 1);
    // Mirrored both ways; the first column and row meet the far edges of the source rectangle.
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 32; ++i) {
            uint32_t p = s.At(100 + i, 100 + j);
            ASSERT_EQ(TexelX(p), 8 + 32 - i) << i << "," << j;
            ASSERT_EQ(TexelY(p), 4 + 16 - j) << i << "," << j;
        }
}

struct DepthCase {
    double first, second;
    uint32_t expected;
};

TEST(Quad, DepthTestIsLessOrEqual) {
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
    const DepthCase cases[] = {
        {0.5, 1.0, red},    // the player stays in front of a belt drawn later
        {1.0, 0.5, green},
        {1.0, 1.0, green},  // equal depth: the later quad wins
        {3.0, 2.0, green},
        {2.0, 3.0, red},
    };
    for (const DepthCase& c : cases) {
        Scene s;
        s.draw.DrawQuad(red, 0, 10, 10, 16, 16, 0, 0, 0, 1, c.first);
        s.draw.DrawQuad(green, 0, 10, 10, 16, 16, 0, 0, 0, 1, c.second);
        EXPECT_EQ(s.At(10, 10), c.expected) << c.first << " then " << c.second;
        EXPECT_EQ(s.At(25, 25), c.expected);
    }
}

// Pixels whose alpha comes out 0 write neither colour nor depth, so a later quad behind them
// still shows through.
TEST(Quad, TransparentPixelsLeaveDepthAlone) {
    Scene s;
    s.PutTexture(7, 2, 1, [](int x, int) { return x == 0 ? 0x00000000u : 0xFF0000FFu; });
    s.draw.DrawQuad(0xFFFFFFFFu, 7, 10, 10, 2, 1, 0, 0, 0, 1, 0.5);
    s.draw.DrawQuad(0x00FFFFFFu, 0, 20, 10, 4, 4, 0, 0, 0, 1, 0.5);
    s.draw.DrawQuad(0xFF00FF00u, 0, 10, 10, 16, 8, 0, 0, 0, 1, 1.0);
    EXPECT_EQ(s.At(10, 10), 0xFF00FF00u);  // keyed texel
    EXPECT_EQ(s.At(11, 10), 0xFF0000FFu);  // opaque texel in front
    EXPECT_EQ(s.At(21, 11), 0xFF00FF00u);  // colour with alpha 0
}

struct BlendCase {
    const char* name;
    uint32_t dest, srcBlend, destBlend, color, expected;
};

TEST(Quad, BlendsByAlphaOrAddsSaturating) {
    using platform::BLEND_INVSRCALPHA;
    using platform::BLEND_ONE;
    using platform::BLEND_SRCALPHA;
    // The alpha channel blends by source alpha like the colour channels: 0x80 over 0xFF is 0xBF.
    const BlendCase cases[] = {
        {"opaque over", 0xFF123456u, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0xFFABCDEFu, 0xFFABCDEFu},
        {"half over black", 0xFF000000u, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0x80FFFFFFu, 0xBF808080u},
        {"half over white", 0xFFFFFFFFu, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0x80000000u, 0xBF7F7F7Fu},
        {"additive saturates", 0xFF808080u, BLEND_SRCALPHA, BLEND_ONE, 0xFFA0A0A0u, 0xFFFFFFFFu},
        {"additive by alpha", 0xFF202020u, BLEND_SRCALPHA, BLEND_ONE, 0x80FF0000u, 0xFFA02020u},
        {"additive black adds nothing", 0xFF406080u, BLEND_SRCALPHA, BLEND_ONE, 0xFF000000u, 0xFF406080u},
    };
    for (const BlendCase& c : cases) {
        Scene s;
        s.draw.DrawQuad(c.dest, 0, 0, 0, 4, 4, 0, 0, 0, 1, 2);
        s.device.SetRenderState(platform::RS_SRCBLEND, c.srcBlend);
        s.device.SetRenderState(platform::RS_DESTBLEND, c.destBlend);
        s.draw.DrawQuad(c.color, 0, 0, 0, 4, 4, 0, 0, 0, 1, 1);
        EXPECT_EQ(s.At(1, 1), c.expected) << c.name;
    }
}

TEST(Quad, TexelTimesColourPerChannel) {
    Scene s;
    s.PutTexture(3, 1, 1, [](int, int) { return 0xFF80FF40u; });
    s.draw.DrawQuad(0xFF804000u, 3, 0, 0, 2, 2, 0, 0, 0, 1, 1);
    EXPECT_EQ(s.At(0, 0), 0xFF404000u);  // 0x80*0x80, 0xFF*0x40, 0x40*0
    s.draw.DrawQuad(0xFF204000u, 0, 4, 0, 2, 2, 0, 0, 0, 1, 1);
    EXPECT_EQ(s.At(5, 1), 0xFF204000u);  // slot 0: the colour alone
    s.draw.DrawQuad(0xFF204000u, 99, 8, 0, 2, 2, 0, 0, 0, 1, 1);
    EXPECT_EQ(s.At(9, 1), 0xFF204000u);  // an empty slot draws plain colour too
}

namespace {

// Alpha 0, 255 or anything between, from a hash of the texel's place.
uint32_t MixedTexel(int x, int y) {
    uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
    uint32_t alpha = (h >> 3) % 3 == 0 ? 0 : ((h >> 5) % 2 ? 0xFF : (h >> 8) & 0xFF);
    return alpha << 24 | (h & 0xFFFFFF);
}
// A disc, transparent around it, its colour varying: a sweet.
uint32_t KeyedTexel(int x, int y) {
    int dx = x - 20, dy = y - 20;
    return dx * dx + dy * dy < 18 * 18 ? 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 3) << 8 | 0x40 : 0u;
}
// Opaque, every channel different from its neighbours': the smoke.
uint32_t OpaqueTexel(int x, int y) { return 0xFF000000u | (uint32_t(x * 7 + y * 13) & 0xFF) * 0x010203u; }

// The same textures in two scenes, one drawing every quad the general way. The other takes the
// rectangle loop with its eight-wide kernels (where the processor has AVX2) or its four-wide ones.
struct FastAndGeneral {
    Scene fast, general;
    explicit FastAndGeneral(bool wide) {
        fast.device.SetWideKernels(wide);
        general.device.SetFastPath(false);
        for (Scene* s : {&fast, &general}) {
            s->PutTexture(3, 37, 23, MixedTexel);
            s->PutTexture(4, 256, 256, CoordTexel);
            s->PutTexture(5, 192, 32, CoordTexel);
            s->PutTexture(6, 40, 40, KeyedTexel);
            s->PutTexture(7, 256, 256, OpaqueTexel);
        }
    }
    void Draw(uint32_t destBlend, uint32_t color, int slot, int x, int y, int w, int h, int u, int v,
              double angle, double scale, double depth) {
        for (Scene* s : {&fast, &general}) {
            s->device.SetRenderState(platform::RS_DESTBLEND, destBlend);
            s->draw.DrawQuad(color, slot, x, y, w, h, u, v, angle, scale, depth);
        }
    }
    bool Same() const {
        return fast.draw.backBuffer->color == general.draw.backBuffer->color &&
               fast.draw.backDepth->depth == general.draw.backDepth->depth;
    }
};

}  // namespace

// The specialised loop for upright quads must give exactly the general triangle path's pixels.
TEST(Quad, FastPathMatchesGeneralPath) {
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "eight-wide kernels" : "four-wide kernels");
        FastAndGeneral s(wide);
        std::mt19937 rng(20240601);
        const double scales[] = {1, 1, 2.5, 0.25, 0.5, 1.7, -1, 3.0 / 256, 37.0 / 256, 0.999, 2, 3.3, 8, -2.5};
        const double angles[] = {0, 0, 0, 0, 180, 90, -90, 33.3};
        const double depths[] = {0.5, 1, 2, 3, 0, 1.0 / 3};
        const uint32_t alphas[] = {0xFF, 0xFF, 0x80, 0x01, 0};
        const int slots[] = {0, 3, 4, 5, 6, 7, 9};
        auto pick = [&](auto& table) { return table[rng() % std::size(table)]; };
        for (int n = 0; n < 2000; ++n) {
            uint32_t color = pick(alphas) << 24 | (rng() & 0xFFFFFF);
            if (rng() % 4 == 0) color |= 0x00FFFFFF;
            int slot = pick(slots);
            int x = int(rng() % 760) - 60, y = int(rng() % 600) - 60;
            int w = int(rng() % 180) - 20, h = int(rng() % 180) - 20;
            int u = int(rng() % 600) - 300, v = int(rng() % 600) - 300;
            double angle = pick(angles), scale = pick(scales), depth = pick(depths);
            if (rng() % 50 == 0) {  // now and then a background over the whole screen
                x = 192, y = 112, w = 256, h = 256, u = int(rng() % 512), angle = 0, scale = 2.5;
            }
            bool additive = rng() % 5 == 0;
            s.Draw(additive ? platform::BLEND_ONE : platform::BLEND_INVSRCALPHA, color, slot, x, y, w, h, u,
                   v, angle, scale, depth);
            if (n % 250 == 249) {
                ASSERT_EQ(s.fast.draw.backBuffer->color, s.general.draw.backBuffer->color) << "after quad " << n;
                ASSERT_EQ(s.fast.draw.backDepth->depth, s.general.draw.backDepth->depth) << "after quad " << n;
                s.fast.ClearFrame();
                s.general.ClearFrame();
            }
        }
        EXPECT_GT(s.fast.device.FastQuads(), 1000u);
        EXPECT_EQ(s.general.device.FastQuads(), 0u);
    }
}

struct FastCase {
    const char* name;
    bool additive;
    uint32_t color;
    int slot, x, y, w, h, u, v;
    double scale;
};

// The game's own kinds of quad, each drawn over a scene whose depth lets part of it through:
// the opaque background magnified, sprites at scale 1, sweets minified with keyed texels,
// magnified keyed and mixed texels, lines added, colour that makes an opaque texture translucent.
TEST(Quad, FastPathMatchesGeneralPathOnEachKindOfSpan) {
    const FastCase cases[] = {
        {"background", false, 0xFF808080u, 7, 192, 112, 256, 256, 0, 0, 2.5},
        {"background untinted", false, 0xFFFFFFFFu, 7, 192, 112, 256, 256, 0, 0, 2.5},
        {"background scrolled", false, 0xFF808080u, 7, 192, 112, 256, 256, 100, 37, 2.5},
        {"opaque at scale 1", false, 0xFFFFFFFFu, 7, 100, 50, 200, 100, 5, 6, 1},
        {"opaque wrapping at scale 1", false, 0xFF8040C0u, 5, 10, 300, 400, 20, 150, 0, 1},
        {"player frame", false, 0xFFFFFFFFu, 5, 304, 224, 32, 32, 128, 0, 1},
        {"sweet", false, 0xFF408000u, 6, 300, 200, 40, 40, 0, 0, 0.25},
        {"keyed magnified", false, 0xFFFFFFFFu, 6, 300, 200, 40, 40, 0, 0, 3},
        {"keyed magnified, tinted", false, 0xFF804020u, 6, 300, 200, 40, 40, 7, 3, 4.5},
        {"mixed magnified", false, 0xFFFFFFFFu, 3, 300, 200, 37, 23, 0, 0, 5},
        {"mixed at scale 1", false, 0xFFFFFFFFu, 3, 20, 20, 300, 100, -7, 0, 1},
        {"translucent colour, opaque texture", false, 0x80FFFFFFu, 7, 192, 112, 256, 256, 0, 0, 2.5},
        {"additive magnified", true, 0xFF402010u, 7, 100, 100, 64, 64, 0, 0, 3},
        {"additive line", true, 0xFFC0A000u, 0, 0, 444, 640, 1, 0, 0, 1},
        {"additive translucent", true, 0x80FFFFFFu, 4, 50, 50, 100, 50, 0, 0, 1},
        {"untextured opaque", false, 0xFF000000u, 0, 300, 12, 40, 40, 0, 0, 1},
        {"sweet untinted", false, 0xFFFFFFFFu, 6, 300, 200, 40, 40, 0, 0, 0.25},
        {"keyed at scale 1, tinted", false, 0xFF804020u, 6, 301, 203, 39, 40, 0, 0, 1},
        {"keyed at scale 1, wrapping", false, 0xFF804020u, 6, 290, 190, 40, 40, 30, 0, 1},
        {"translucent colour at scale 1", false, 0x80FFFFFFu, 7, 100, 50, 200, 100, 5, 6, 1},
        {"mixed minified", false, 0xFFFFFFFFu, 3, 300, 200, 36, 22, 0, 0, 0.5},
        {"keyed magnified four times", false, 0xFFFFFFFFu, 6, 300, 200, 40, 40, 0, 0, 4},
    };
    for (const FastCase& c : cases)
        for (bool wide : {true, false}) {
            FastAndGeneral s(wide);
        // A mixed scene below: a nearer block the new quad must stay behind, a farther one it covers.
            s.Draw(platform::BLEND_INVSRCALPHA, 0xFFFFFFFFu, 3, 150, 150, 120, 90, 0, 0, 0, 1.5, 1.0);
            s.Draw(platform::BLEND_INVSRCALPHA, 0xFF2080FFu, 0, 250, 190, 100, 100, 0, 0, 0, 1, 5.0);
            s.Draw(c.additive ? platform::BLEND_ONE : platform::BLEND_INVSRCALPHA, c.color, c.slot, c.x, c.y,
                   c.w, c.h, c.u, c.v, 0, c.scale, 2.0);
            EXPECT_TRUE(s.Same()) << c.name << (wide ? ", eight-wide" : ", four-wide");
            EXPECT_NE(s.fast.draw.backBuffer->color, Scene().draw.backBuffer->color) << c.name;
        }
}

namespace {

// One step of a frame: a quad as FastAndGeneral::Draw takes it, a clear of the viewport
// (the whole screen unless given) to a depth, or another depth surface selected.
struct Step {
    enum Kind { Quad,
                Clear,
                OtherDepth } kind;
    uint32_t color = 0;
    int slot = 0, x = 0, y = 0, w = 0, h = 0;
    double angle = 0, scale = 1, depth = 0;  // Clear: the depth buffer's value
    platform::Viewport viewport{0, 0, 640, 480, 0, 1};
    bool additive = false;
};

Step Background(double depth) { return {Step::Quad, 0xFF808080u, 7, 192, 112, 256, 256, 0, 2.5, depth}; }
Step Sprite(double depth) { return {Step::Quad, 0xFFFFFFFFu, 7, 250, 190, 100, 80, 0, 1, depth}; }
Step ClearTo(double z, platform::Viewport v = {0, 0, 640, 480, 0, 1}) {
    Step s{Step::Clear};
    s.depth = z;
    s.viewport = v;
    return s;
}

struct EvenDepthCase {
    const char* name;
    std::vector<Step> steps;
    bool copiesUntested;  // the loop takes rows without a depth test
};

}  // namespace

// While no pixel of the depth buffer is nearer than a quad (after a whole clear, and the
// rectangles since, each lowering that bound to its depth), the loop copies opaque rows without
// testing depth. Partial clears, turned quads and other depth surfaces must all be taken into
// account, and the pixels and depths stay the general path's.
TEST(Quad, FastPathMatchesGeneralPathOverABoundedDepthBuffer) {
    const double kClearedNear = 0.01;  // nearer than a quad at depth 3, farther than one at 1
    const platform::Viewport kPart{100, 100, 200, 150, 0, 1};
    const Step kKeyedWhole{Step::Quad, 0xFFFFFFFFu, 6, 300, 220, 40, 40, 0, 16, 2};
    const Step kAddedWhole{Step::Quad, 0xFF402010u, 7, 192, 112, 256, 256, 0, 2.5, 2, {0, 0, 640, 480, 0, 1}, true};
    const Step kTranslucentWhole{Step::Quad, 0x80FFFFFFu, 7, 192, 112, 256, 256, 0, 2.5, 2};
    const Step kTurned{Step::Quad, 0xFFFFFFFFu, 7, 250, 190, 100, 80, 33.3, 1, 2};
    const EvenDepthCase cases[] = {
        {"the background over the cleared frame, then sprites and a nearer background",
         {Background(3), Sprite(2), Background(2.5), Sprite(2)},
         true},
        {"a sprite, then a background behind it", {Sprite(1), Background(3)}, false},
        {"a sprite, then a background in front of it", {Sprite(2), Background(1)}, true},
        {"cleared near, then a background in front", {ClearTo(kClearedNear), Background(1), Sprite(0.5)}, true},
        {"cleared near, then a background behind and a sprite", {ClearTo(kClearedNear), Background(3), Sprite(1)}, false},
        {"a part cleared near, then backgrounds behind and in front",
         {ClearTo(kClearedNear, kPart), Background(3), Background(1)},
         true},
        {"a part cleared near, then a background behind", {ClearTo(kClearedNear, kPart), Background(3)}, false},
        {"keyed texels over the whole screen, then backgrounds", {kKeyedWhole, Background(3), Background(1)}, true},
        {"added over the whole screen, then a background behind", {kAddedWhole, Background(3)}, false},
        {"translucent over the whole screen, then a background behind", {kTranslucentWhole, Background(3)}, false},
        {"a turned quad, then a background in front", {kTurned, Background(1)}, false},
        {"another depth surface, then a background in front", {{Step::OtherDepth}, Background(1), Sprite(0.5)}, false},
    };
    for (const EvenDepthCase& c : cases)
        for (bool wide : {true, false}) {
            FastAndGeneral s(wide);
            // A depth surface of the game's size with values near and far, never cleared.
            platform::Surface other[2] = {platform::Surface::MakeDepth(640, 480), platform::Surface::MakeDepth(640, 480)};
            for (platform::Surface& d : other)
                for (size_t i = 0; i < d.depth.size(); ++i) d.depth[i] = i % 3 ? 1.0f : 0.015f;
            for (const Step& step : c.steps) {
                for (int k = 0; k < 2; ++k) {
                    Scene& scene = k ? s.general : s.fast;
                    if (step.kind == Step::Clear) {
                        ASSERT_EQ(scene.device.SetViewport(step.viewport), platform::S_OK);
                        ASSERT_EQ(scene.device.Clear(platform::CLEAR_ZBUFFER, 0, float(step.depth), 0), platform::S_OK);
                        ASSERT_EQ(scene.device.SetViewport({0, 0, 640, 480, 0, 1}), platform::S_OK);
                    } else if (step.kind == Step::OtherDepth) {
                        ASSERT_EQ(scene.device.SetDepthStencilSurface(&other[k]), platform::S_OK);
                    }
                }
                if (step.kind == Step::Quad)
                    s.Draw(step.additive ? platform::BLEND_ONE : platform::BLEND_INVSRCALPHA, step.color, step.slot,
                           step.x, step.y, step.w, step.h, 0, 0, step.angle, step.scale, step.depth);
            }
            const char* width = wide ? ", eight-wide" : ", four-wide";
            EXPECT_TRUE(s.Same()) << c.name << width;
            EXPECT_EQ(other[0].depth, other[1].depth) << c.name << width;
            EXPECT_EQ(s.fast.device.UntestedRows() > 0, c.copiesUntested) << c.name << width;
            EXPECT_EQ(s.general.device.UntestedRows(), 0u) << c.name << width;
            EXPECT_NE(s.fast.draw.backBuffer->color, Scene().draw.backBuffer->color) << c.name;
        }
}
