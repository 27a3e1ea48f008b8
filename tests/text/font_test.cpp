// The rasteriser on its own surfaces: placement in the cell, centring, clipping, blending.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/device/device.h"
#include "platform/font.h"
#include "text_support.h"

namespace {

using platform::TextRect;

TEST(FontTest, InkStartsBelowTheCellTopAndSitsOnTheBaseline) {
    for (int size : {18, 64}) {
        SCOPED_TRACE(size);
        FontHandle font(size);
        ASSERT_TRUE(font.get());
        EXPECT_EQ(platform::FontCellHeight(font.get()), size);
        const int ascent = platform::FontAscent(font.get());
        EXPECT_GT(ascent, size / 2);
        EXPECT_LT(ascent, size);

        platform::Surface surface = BlackSurface(640, 480);
        const int x = 8, y = 40;
        platform::DrawText(font.get(), surface, "E", TextRect{x, y, x + 640, 480}, 0, 0xFFFFFFFF);
        const Ink ink = FindInk(surface, 0xFF000000);
        ASSERT_TRUE(ink.any);
        EXPECT_GE(ink.top, y + size / 8);       // capitals leave the cell's top for accents
        EXPECT_NEAR(ink.bottom, y + ascent, 1);  // "E" ends on the baseline
        EXPECT_GE(ink.left, x);
    }
}

TEST(FontTest, LinesAreOneCellApart) {
    FontHandle font(18);
    platform::Surface one = BlackSurface(200, 100);
    platform::Surface two = BlackSurface(200, 100);
    platform::DrawText(font.get(), one, "Allow", TextRect{4, 10, 644, 480}, 0, 0xFFFFFFFF);
    platform::DrawText(font.get(), two, "Allow\nAllow", TextRect{4, 10, 644, 480}, 0, 0xFFFFFFFF);
    // The first line's ink stays in its cell, so the second is the first moved down 18 rows.
    for (int yy = 0; yy < 100; ++yy) {
        const int from = yy < 28 ? yy : yy - 18;
        for (int xx = 0; xx < 200; ++xx) {
            ASSERT_EQ(two.color[yy * 200 + xx], one.color[from * 200 + xx]) << xx << "," << yy;
        }
    }
    EXPECT_TRUE(FindInk(two, 0xFF000000, 28, 100).any);
}

TEST(FontTest, CentredLinesSitInTheMiddleOfTheRectangle) {
    FontHandle font(64);
    platform::Surface atZero = BlackSurface(800, 480);
    platform::DrawText(font.get(), atZero, "GAMEOVER", TextRect{0, 206, 640, 480},
                       platform::TEXT_CENTER, 0xFFFFFFFF);
    for (int x : {0, -2, 2, 100}) {
        SCOPED_TRACE(x);
        platform::Surface surface = BlackSurface(800, 480);
        platform::DrawText(font.get(), surface, "GAMEOVER", TextRect{x, 206, x + 640, 480},
                           platform::TEXT_CENTER, 0xFFFFFFFF);
        const Ink ink = FindInk(surface, 0xFF000000);
        ASSERT_TRUE(ink.any);
        EXPECT_NEAR((ink.left + ink.right) / 2.0, x + 320, 2.0);
        // Moving the rectangle moves the line by exactly as much, pixel for pixel, whatever
        // the face's side bearings.
        for (int yy = 0; yy < 480; ++yy) {
            for (int xx = 0; xx < 800; ++xx) {
                const int from = xx - x;
                const uint32_t expected = from >= 0 && from < 800 ? atZero.color[yy * 800 + from] : 0xFF000000u;
                ASSERT_EQ(surface.color[yy * 800 + xx], expected) << xx << "," << yy;
            }
        }
    }
    // Two pixels more width on the right move the line by one.
    platform::Surface wider = BlackSurface(800, 480);
    platform::DrawText(font.get(), wider, "GAMEOVER", TextRect{0, 206, 642, 480},
                       platform::TEXT_CENTER, 0xFFFFFFFF);
    EXPECT_EQ(FindInk(wider, 0xFF000000).left, FindInk(atZero, 0xFF000000).left + 1);
    // Each line is centred on its own.
    platform::Surface surface = BlackSurface(640, 480);
    platform::DrawText(font.get(), surface, "GAMEOVER\nGO", TextRect{0, 100, 640, 480},
                       platform::TEXT_CENTER, 0xFFFFFFFF);
    const Ink second = FindInk(surface, 0xFF000000, 164, 480);
    ASSERT_TRUE(second.any);
    EXPECT_NEAR((second.left + second.right) / 2.0, 320, 2.0);
}

TEST(FontTest, InkOutsideTheRectangleIsCutOff) {
    FontHandle font(64);
    // Surfaces larger than the rectangle, so the rectangle does the cutting: the cut text is
    // the whole text inside the rectangle and nothing outside.
    const char* text = "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE\nWWWW";
    platform::Surface whole = BlackSurface(1000, 600);
    platform::Surface cut = BlackSurface(1000, 600);
    platform::DrawText(font.get(), whole, text, TextRect{100, 430, 1000, 600}, 0, 0xFFFFFFFF);
    platform::DrawText(font.get(), cut, text, TextRect{100, 430, 740, 480}, 0, 0xFFFFFFFF);
    ASSERT_GT(FindInk(whole, 0xFF000000).right, 740);
    ASSERT_GT(FindInk(whole, 0xFF000000).bottom, 480);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1000; ++x) {
            const bool inside = x >= 100 && x < 740 && y >= 430 && y < 480;
            const size_t i = static_cast<size_t>(y) * 1000 + x;
            ASSERT_EQ(cut.color[i], inside ? whole.color[i] : 0xFF000000u) << x << "," << y;
        }
    }

    // Off every edge of the surface: drawn where it shows, nothing written outside.
    platform::Surface small = BlackSurface(40, 30);
    for (const auto& [x, y] : {std::pair{-30, -20}, std::pair{20, 10}, std::pair{-5000, 5}}) {
        platform::DrawText(font.get(), small, "GAMEOVER\nGAMEOVER", TextRect{x, y, x + 640, 480}, 0,
                           0xFFFFFFFF);
    }
    EXPECT_TRUE(FindInk(small, 0xFF000000).any);
    EXPECT_EQ(small.color.size(), 40u * 30u);
}

TEST(FontTest, ColourAndAlphaBlendSourceOver) {
    FontHandle font(64);
    platform::Surface surface = BlackSurface(640, 480);
    const TextRect rect{8, 8, 648, 480};
    platform::DrawText(font.get(), surface, "E", rect, 0, 0x80FF4000);
    // The stem of the E is fully covered: src * a + dst * (1 - a) with a = 128/255, alpha too.
    const Ink ink = FindInk(surface, 0xFF000000);
    ASSERT_TRUE(ink.any);
    const uint32_t full = BrightestPixel(surface);
    EXPECT_EQ(full, 0xBF802000u);  // alpha 128*128/255 + 255*127/255, red 255*128/255, green 64*128/255
    // Nowhere brighter than the colour allows, and partial coverage in between.
    bool partial = false;
    for (uint32_t pixel : surface.color) {
        const uint32_t red = (pixel >> 16) & 0xFF;
        EXPECT_LE(red, 0x80u);
        partial |= red > 0 && red < 0x80;
    }
    EXPECT_TRUE(partial);  // anti-aliased edges

    // Drawn again, it blends over what is there.
    platform::DrawText(font.get(), surface, "E", rect, 0, 0x80FF4000);
    EXPECT_EQ((BrightestPixel(surface) >> 16) & 0xFF, 192u);  // 128 + 128*127/255

    // A transparent colour leaves the surface alone.
    platform::Surface clear = BlackSurface(640, 480);
    platform::DrawText(font.get(), clear, "E", rect, 0, 0x00FFFFFF);
    EXPECT_FALSE(FindInk(clear, 0xFF000000).any);
}

TEST(FontTest, HeightsFollowTheWindowsRules) {
    FontHandle byEm(-18);
    ASSERT_TRUE(byEm.get());
    EXPECT_GT(platform::FontCellHeight(byEm.get()), 18);  // ascent plus descent exceed the em
    FontHandle byDefault(0);
    ASSERT_TRUE(byDefault.get());
    EXPECT_GT(platform::FontCellHeight(byDefault.get()), 0);
    FontHandle absurd(1 << 30);
    EXPECT_EQ(absurd.get(), nullptr);
}

}  // namespace

namespace {

TEST(FontTest, AnUnreadableFontFileFallsBackToTheGameFace) {
    const std::string path = ::testing::TempDir() + "NOTAFONT.TTF";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a font", file);
    std::fclose(file);

    FontHandle system(18);
    platform::RegisterFontFile(path.c_str());
    FontHandle fallback(18);
    platform::UnregisterFontFile(path.c_str());
    ASSERT_TRUE(fallback.get());

    platform::Surface a = BlackSurface(200, 40);
    platform::Surface b = BlackSurface(200, 40);
    platform::DrawText(system.get(), a, "Allow : 10", TextRect{8, 8, 648, 480}, 0, 0xFFFFFFFF);
    platform::DrawText(fallback.get(), b, "Allow : 10", TextRect{8, 8, 648, 480}, 0, 0xFFFFFFFF);
    EXPECT_TRUE(FindInk(a, 0xFF000000).any);
    EXPECT_EQ(a.color, b.color);
}

}  // namespace

namespace {

TEST(FontTest, ALeadByteWithoutItsPairDoesNotSwallowTheNextByte) {
    // 0x82 opens a double-byte character in code page 932; a line break cannot end one.
    FontHandle font(18);
    platform::Surface broken = BlackSurface(100, 60);
    platform::Surface plain = BlackSurface(100, 60);
    platform::DrawText(font.get(), broken, "\x82\nE", TextRect{4, 4, 644, 480}, 0, 0xFFFFFFFF);
    platform::DrawText(font.get(), plain, "E", TextRect{4, 22, 644, 480}, 0, 0xFFFFFFFF);
    for (int y = 22; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(broken.color[y * 100 + x], plain.color[y * 100 + x]) << x << "," << y;
        }
    }
    EXPECT_TRUE(FindInk(plain, 0xFF000000).any);
}

}  // namespace
