// The font cache of the graphics service, and text drawn through it into the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/d3d.h"
#include "graphics/draw.h"
#include "platform/device/device.h"
#include "platform/headless/headless.h"
#include "platform/picture.h"
#include "text_support.h"

namespace {

// The tests draw text through a Cdraw on a headless device and judge the result from two sides:
// the cache arrays (fonts, fontSizes, fontFaces) and the pixels of the render target. SetUp builds
// both objects anew for each test, so a test starts with no cached font and an opaque black
// buffer. Clear wipes only the pixels, so a test can draw again with the fonts it already has.
// TargetInk then sees just what was drawn since the last Clear.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallBackend(&backend);
        const platform::PresentParameters present = GamePresentParameters(false, false);
        device = new platform::Device(present);
        draw = new Cdraw(device);
        Clear();
    }
    void TearDown() override {
        // Undoes SetUp backwards: the Cdraw goes first, while the device it was given still
        // exists.
        draw->Release();
        delete draw;
        delete device;
    }

    platform::Surface& Target() { return *device->GetRenderTarget(); }
    // The same black is the background TargetInk passes to FindInk, so the two values must change
    // together.
    void Clear() { std::fill(Target().color.begin(), Target().color.end(), 0xFF000000u); }
    Ink TargetInk() { return FindInk(Target(), 0xFF000000u); }
    // Counts entries from the front up to the first whose size is 0. An entry that holds a font
    // made with size 0 therefore ends the count. The bound is tested first, so a full table gives
    // kFontSlots without reading past the array.
    int UsedEntries() const {
        int used = 0;
        while (used < kFontSlots && draw->fontSizes[used] != 0) {
            ++used;
        }
        return used;
    }

    // A member of the fixture, so it is destroyed only after TearDown has deleted the Cdraw and
    // the device.
    platform::HeadlessBackend backend;
    platform::Device* device = nullptr;
    Cdraw* draw = nullptr;
};

TEST_F(CacheTest, FirstPairTakesEntryZeroAndLaterCallsReuseIt) {
    draw->DrawText(8, 8, "REST : 100", 0xFFFFFFFF, 18, "asd", 0);
    ASSERT_NE(draw->fonts[0], nullptr);
    EXPECT_EQ(draw->fontSizes[0], 18);
    EXPECT_STREQ(draw->fontFaces[0], "asd");
    platform::Font* first = draw->fonts[0];
    EXPECT_TRUE(TargetInk().any);

    // Row and text differ from the first call; only size and face are the same, and they alone
    // must find entry 0.
    for (int i = 0; i < 3; ++i) {
        draw->DrawText(8, 24, "Allow : 10", 0xFFFFFFFF, 18, "asd", 0);
    }
    EXPECT_EQ(draw->fonts[0], first);
    EXPECT_EQ(draw->fonts[1], nullptr);
    EXPECT_EQ(UsedEntries(), 1);
}

TEST_F(CacheTest, TheGameFillsExactlyThreeEntries) {
    // Eight calls a frame make 24 in all, yet only three size and face pairs occur: 18 "asd", 64
    // "asd" and 18 "asdasd". Entries stand in order of first use; position, colour and format add
    // none.
    for (int frame = 0; frame < 3; ++frame) {
        draw->DrawText(8, 8, "REST : 100", 0xFFFFFFFF, 18, "asd", 0);
        draw->DrawText(-2, 208, "GAMEOVER", 0xFFFFFFFF, 64, "asd", DT_CENTER);
        for (int pass = 0; pass < 5; ++pass) {
            draw->DrawText(337, 236, "< Push Z", pass == 4 ? 0xFFFFFFFF : 0xFF000000, 18, "asdasd", 0);
        }
        draw->DrawText(8, 24, "Allow : 10", 0xFFFFFFFF, 18, "asd", 0);
    }
    EXPECT_EQ(UsedEntries(), 3);
    EXPECT_EQ(draw->fontSizes[0], 18);
    EXPECT_STREQ(draw->fontFaces[0], "asd");
    EXPECT_EQ(draw->fontSizes[1], 64);
    EXPECT_STREQ(draw->fontFaces[1], "asd");
    EXPECT_EQ(draw->fontSizes[2], 18);
    EXPECT_STREQ(draw->fontFaces[2], "asdasd");
    EXPECT_EQ(draw->fonts[3], nullptr);
}

TEST_F(CacheTest, FacesAreComparedByteForByte) {
    draw->DrawText(0, 0, "a", 0xFFFFFFFF, 18, "asd", 0);
    draw->DrawText(0, 0, "a", 0xFFFFFFFF, 18, "ASD", 0);
    draw->DrawText(0, 0, "a", 0xFFFFFFFF, 18, "asd ", 0);
    draw->DrawText(0, 0, "a", 0xFFFFFFFF, 18, "asd", 0);
    // Four calls, three entries: letter case and a trailing space each make another face, while
    // the last call finds entry 0 again.
    EXPECT_EQ(UsedEntries(), 3);
    EXPECT_STREQ(draw->fontFaces[1], "ASD");
    EXPECT_STREQ(draw->fontFaces[2], "asd ");
}

TEST_F(CacheTest, EveryFaceNameDrawsWithTheSameTypeface) {
    const char* msPGothic = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
    draw->DrawText(8, 8, "REST : 100", 0xFFFFFFFF, 18, "asd", 0);
    // A copy, because the Clear that follows wipes the buffer it is compared with.
    const std::vector<uint32_t> asd = Target().color;
    Clear();
    draw->DrawText(8, 8, "REST : 100", 0xFFFFFFFF, 18, msPGothic, 0);
    EXPECT_EQ(UsedEntries(), 2);
    EXPECT_STREQ(draw->fontFaces[1], msPGothic);
    EXPECT_EQ(Target().color, asd);
}

TEST_F(CacheTest, SizeZeroIsNeverFoundAndCreatesAgainInTheFirstEmptyEntry) {
    draw->DrawText(0, 0, "a", 0xFFFFFFFF, 18, "asd", 0);
    for (int i = 0; i < 3; ++i) {
        // Size 0 is also the mark of an empty entry, so the font made here sits in an entry that
        // still counts as free, and each turn takes entry 1 again.
        draw->DrawText(0, 40, "a", 0xFFFFFFFF, 0, "asd", 0);
        ASSERT_NE(draw->fonts[1], nullptr);  // made (again) in entry 1, the old one released
        EXPECT_EQ(draw->fontSizes[1], 0);
        EXPECT_EQ(draw->fonts[2], nullptr);
    }
    // The entry is still empty, so the next new pair takes it over.
    draw->DrawText(0, 0, "a", 0xFFFFFFFF, 64, "asd", 0);
    EXPECT_EQ(draw->fontSizes[1], 64);
    EXPECT_EQ(draw->fonts[2], nullptr);
    EXPECT_EQ(UsedEntries(), 2);
}

TEST_F(CacheTest, TheThirtyThirdPairDrawsNothingAndTheFirstThirtyTwoKeepWorking) {
    char face[32];
    for (int i = 0; i < kFontSlots; ++i) {
        // One buffer is rewritten for every face, so the count below reaches kFontSlots only if
        // the cache keeps its own copy of each name.
        std::snprintf(face, sizeof face, "face%d", i);
        draw->DrawText(0, 0, "a", 0xFFFFFFFF, 18, face, 0);
    }
    ASSERT_EQ(UsedEntries(), kFontSlots);
    Clear();
    platform::Font* before[kFontSlots];
    std::copy(std::begin(draw->fonts), std::end(draw->fonts), before);

    for (int i = 0; i < 2; ++i) {
        // Each half of the key is tried with a full table: a new face at a known size, then a
        // known face at a new size.
        draw->DrawText(8, 8, "GAMEOVER", 0xFFFFFFFF, 18, "face32", 0);
        draw->DrawText(8, 8, "GAMEOVER", 0xFFFFFFFF, 20, "face0", 0);
    }
    EXPECT_FALSE(TargetInk().any);
    for (int i = 0; i < kFontSlots; ++i) {
        EXPECT_EQ(draw->fonts[i], before[i]);
        EXPECT_STRNE(draw->fontFaces[i], "face32");
    }

    // The last and the first entry are tried. At 18 rows a cell, the first text ends by row 26 and
    // the second starts at row 40, so the two row ranges below keep them apart.
    draw->DrawText(8, 8, "GAMEOVER", 0xFFFFFFFF, 18, "face31", 0);
    draw->DrawText(8, 40, "GAMEOVER", 0xFFFFFFFF, 18, "face0", 0);
    EXPECT_TRUE(FindInk(Target(), 0xFF000000u, 0, 30).any);
    EXPECT_TRUE(FindInk(Target(), 0xFF000000u, 40, 60).any);
}

TEST_F(CacheTest, AFontThatCannotBeMadeShowsTheBoxOnceARunAndLeavesTheEntryEmpty) {
    // Tried again at every call, as each frame draws its text, but said only the first time:
    // another font that fails later in the run says nothing either.
    for (int frame = 0; frame < 3; ++frame) {
        draw->DrawText(8, 8, "GAMEOVER", 0xFFFFFFFF, 1 << 20, "asd", 0);
    }
    draw->DrawText(8, 8, "GAMEOVER", 0xFFFFFFFF, -(1 << 20), "other", 0);
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0], std::string("[1] [\x01]"));
    EXPECT_EQ(draw->fonts[0], nullptr);
    EXPECT_EQ(draw->fontSizes[0], 0);
    EXPECT_FALSE(TargetInk().any);

    // The failed calls left entry 0 empty, so a size that can be made goes there and draws, with
    // no further box.
    draw->DrawText(8, 8, "GAMEOVER", 0xFFFFFFFF, 18, "asd", 0);
    EXPECT_EQ(draw->fontSizes[0], 18);
    EXPECT_TRUE(TargetInk().any);
    EXPECT_EQ(backend.messageBoxes().size(), 1u);
}

TEST_F(CacheTest, TextIsCutAtTheRectangleAndTheTarget) {
    // The rectangle runs from (x, y) to x + 640 and row 480, the back buffer's last. What shows
    // is the same text drawn whole on a larger surface, cut there and at the buffer's edges.
    struct Case {
        int x, y;
        const char* text;
        bool cutLeft, cutTop, cutRight, cutBottom;  // which edges the whole text crosses
    };
    const Case cases[] = {
        // The rectangle's right (540) cuts, and the buffer's left and bottom.
        {-100, 460, "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE", true, false, true, true},
        // The buffer's top and right.
        {600, -30, "GAMEOVER", false, true, true, false},
        // A second line wholly below the buffer.
        {8, 440, "GAMEOVER\nGAMEOVER", false, false, false, true},
    };
    constexpr int kMargin = 100;  // where the whole text starts on the larger surface
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Clear();
        draw->DrawText(c.x, c.y, c.text, 0xFFFFFFFF, 64, "asd", 0);
        ASSERT_NE(draw->fonts[0], nullptr);
        platform::Surface whole = BlackSurface(2000, 700);
        platform::DrawText(draw->fonts[0], whole, c.text, platform::TextRect{kMargin, kMargin, 2000, 700},
                           0, 0xFFFFFFFF);
        const Ink wholeInk = FindInk(whole, 0xFF000000u);
        ASSERT_TRUE(wholeInk.any);
        // If the whole text reached this surface's own edge it would be cut too, and could not
        // serve as the reference.
        ASSERT_LT(wholeInk.right, 2000);
        ASSERT_LT(wholeInk.bottom, 700);

        const int right = c.x + 640;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                // No test for the rectangle's bottom is needed, as the loop ends at row 480
                // itself. The right edge matters only in the first case, where it is -100 + 640 =
                // 540; in the others it lies beyond column 640.
                const bool inside = x >= c.x && x < right && y >= c.y;
                // Shifts a buffer pixel to its place in the whole text. In the first case, pixel
                // (0, 460) is (200, 100) there: 0 + 100 + 100 across and 460 - 460 + 100 down.
                const uint32_t expected =
                    inside ? whole.color[static_cast<size_t>(y - c.y + kMargin) * 2000 + (x - c.x + kMargin)]
                           : 0xFF000000u;
                ASSERT_EQ(Target().color[static_cast<size_t>(y) * 640 + x], expected) << x << "," << y;
            }
        }
        // Each case really cuts where it says: ink of the whole text crosses those edges.
        ASSERT_TRUE(TargetInk().any);
        EXPECT_EQ(wholeInk.left - kMargin + c.x < 0, c.cutLeft);
        EXPECT_EQ(wholeInk.top - kMargin + c.y < 0, c.cutTop);
        EXPECT_EQ(wholeInk.right - kMargin + c.x > std::min(right, 640), c.cutRight);
        EXPECT_EQ(wholeInk.bottom - kMargin + c.y > 480, c.cutBottom);
    }
}

TEST_F(CacheTest, TheBannerIsCentredInTheWindow) {
    for (int x : {-2, 0, 2}) {
        Clear();
        draw->DrawText(x, 208, "GAMEOVER", 0xFFFFFFFF, 64, "asd", DT_CENTER);
        const Ink ink = TargetInk();
        ASSERT_TRUE(ink.any);
        // The rectangle is 640 wide from x, so its middle is x + 320: 318, 320 and 322 for the
        // three values.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, x + 320, 2.0);
        EXPECT_GE(ink.top, 208);
        EXPECT_LE(ink.bottom, 208 + 64);
    }
}

TEST_F(CacheTest, CountersSitInTheirCellsAndMakeAPicture) {
    draw->DrawText(8, 8, "REST : 100", 0xFFFFFFFF, 18, "asd", 0);
    const Ink rest = TargetInk();
    // The two cells overlap by two rows (8 + 18 = 26, past 24), so each line is measured alone in
    // a black buffer.
    Clear();
    draw->DrawText(8, 24, "Allow : 10", 0xFFFFFFFF, 18, "asd", 0);
    const Ink allow = TargetInk();
    ASSERT_TRUE(rest.any && allow.any);
    // Both lines use 18 "asd", so entry 0 is the font of both.
    const int ascent = platform::FontAscent(draw->fonts[0]);
    EXPECT_GE(rest.top, 8);
    EXPECT_NEAR(rest.bottom, 8 + ascent, 1);  // no descenders in "REST : 100"
    EXPECT_GE(allow.top, 24);
    EXPECT_LE(allow.bottom, 24 + 18);
    EXPECT_GE(rest.left, 8);

    // The buffer holds only the second line since the Clear, so the first is drawn again to put
    // both in the picture.
    draw->DrawText(8, 8, "REST : 100", 0xFFFFFFFF, 18, "asd", 0);
    const std::string path = ::testing::TempDir() + "counters.png";
    EXPECT_TRUE(platform::WritePng(path.c_str(), Target().color.data(), 640, 480, 640));
}

}  // namespace
