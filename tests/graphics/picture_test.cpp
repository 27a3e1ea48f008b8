// Pictures: BMP decoding and its checks, and LoadTexture's colour key, alpha and resizing.
#include <cstdlib>

#include "graphics/ahead.h"
#include "support.h"

using gfxtest::BmpRecipe;
using gfxtest::MakeBmp;
using gfxtest::Scene;
using gfxtest::WriteFixture;

namespace {

// Entries are 0x00RRGGBB with a zero top byte, so the expected pixels get their alpha of 0xFF
// added in the checks. The list is eight long, which keeps the indices Paletted makes between 0
// and 7 even at 8 bits.
const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                        0x123456, 0x800080, 0xABCDEF};

// The index steps by 5 along a row and by one more at each new row, so swapped columns or rows
// show up. With width 7 and eight colours, pixels 0, 1 and 2 get 0, 5 and 2, and pixel 7, the
// first of the second row, gets (35 + 1) % 8 = 4.
BmpRecipe Paletted(int bpp, int width, int height) {
    BmpRecipe s;
    s.width = width;
    s.height = height;
    s.bpp = bpp;
    // The palette is cut to what the depth can address: 2 entries at 1 bit, but 8 rather than 16
    // or 256 at 4 and 8 bits, as there are no more colours to give.
    s.palette.assign(kPalette.begin(), kPalette.begin() + std::min<size_t>(kPalette.size(), size_t(1) << bpp));
    for (int i = 0; i < width * height; ++i) s.pixels.push_back(uint32_t((i * 5 + i / width) % s.palette.size()));
    return s;
}

// The callback gets the running index, y * width + x, not a column and a row. It is a plain
// function pointer, so a lambda passed here must capture nothing.
BmpRecipe Direct(int bpp, int width, int height, uint32_t (*pixel)(int i)) {
    BmpRecipe s;
    s.width = width;
    s.height = height;
    s.bpp = bpp;
    for (int i = 0; i < width * height; ++i) s.pixels.push_back(pixel(i));
    return s;
}

// The product wraps as unsigned arithmetic and is then masked, so the top byte is 0 for any i.
// Colour(1) is 0x03050B and Colour(2) is 0x060A16. That zero byte is what makes a 32-bit picture
// of plain Colour values one "without alpha".
uint32_t Colour(int i) { return uint32_t(i) * 0x0103050Bu & 0x00FFFFFFu; }

}  // namespace

struct DecodeCase {
    const char* name;
    BmpRecipe recipe;
    // True when the file's fourth byte must survive loading; otherwise each pixel is expected to
    // come out opaque.
    bool keepsAlpha;
};

TEST(Picture, DecodesEveryDepthTheGameUses) {
    // The widths of 13, 9 and 5 give rows that do not end on a four-byte boundary, so row padding
    // has to be skipped: 5 pixels of 24 bits are 15 bytes, stored as 16. The alpha case cycles
    // through 0, 0x7F and 0xFE, which includes clear pixels beside visible ones.
    const DecodeCase cases[] = {
        {"1 bit", Paletted(1, 13, 3), false},
        {"4 bits", Paletted(4, 7, 5), false},
        {"8 bits", Paletted(8, 9, 4), false},
        {"24 bits, odd width", Direct(24, 5, 3, Colour), false},
        {"32 bits with alpha", Direct(32, 4, 3, [](int i) { return uint32_t(i % 3 * 0x7F) << 24 | Colour(i); }), true},
        {"32 bits without alpha", Direct(32, 4, 3, Colour), false},
    };
    for (const DecodeCase& c : cases) {
        std::string path = WriteFixture("decode.bmp", MakeBmp(c.recipe));
        platform::Image image;
        ASSERT_TRUE(platform::LoadBmp(path.c_str(), image)) << c.name;
        ASSERT_EQ(image.width, c.recipe.width);
        ASSERT_EQ(image.height, c.recipe.height);
        for (size_t i = 0; i < c.recipe.pixels.size(); ++i) {
            uint32_t p = c.recipe.pixels[i];
            // Up to 8 bits the recipe's pixel is a palette index, above that it is the colour
            // itself with perhaps an alpha byte on top.
            uint32_t rgb = c.recipe.bpp <= 8 ? c.recipe.palette[p] : p & 0x00FFFFFFu;
            uint32_t alpha = c.keepsAlpha ? p & 0xFF000000u : 0xFF000000u;
            ASSERT_EQ(image.pixels[i], alpha | rgb) << c.name << " pixel " << i;
        }
    }
    // Rows stored top row first read the same.
    BmpRecipe topDown = Direct(24, 3, 4, Colour);
    topDown.topDown = true;
    platform::Image image;
    ASSERT_TRUE(platform::LoadBmp(WriteFixture("topdown.bmp", MakeBmp(topDown)).c_str(), image));
    // These are the first and last pixels of the 3 by 4 picture. Rows taken in the wrong order
    // would put Colour(9) at 0 and Colour(2) at 11.
    EXPECT_EQ(image.pixels[0], 0xFF000000u | Colour(0));
    EXPECT_EQ(image.pixels[11], 0xFF000000u | Colour(11));
}

namespace {

// Pictures given pixel by pixel (0xAARRGGBB, top row first), which ImageMagick writes as BMP
// files at test time in each depth and header version the loader takes.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool alpha = false;  // written with an alpha channel
};

// Fills row by row, so pixel (x, y) is at y * width + x, the order in which Pam writes the samples
// and the test compares them.
Picture MakePicture(int width, int height, bool alpha, uint32_t (*pixel)(int x, int y)) {
    Picture p{width, height, {}, alpha};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels.push_back(pixel(x, y));
    return p;
}

// The picture as a PAM file, which ImageMagick reads as it is.
std::vector<uint8_t> Pam(const Picture& p) {
    const std::string header = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " + std::to_string(p.height) +
                               (p.alpha ? "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                                        : "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n");
    std::vector<uint8_t> b(header.begin(), header.end());
    for (uint32_t c : p.pixels) {
        // Samples follow the text header as raw bytes in the order red, green, blue, then alpha if
        // there is one: 0x80123456 becomes 12 34 56 80. Without alpha the top byte is dropped, to
        // agree with DEPTH 3.
        b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        if (p.alpha) b.push_back(uint8_t(c >> 24));
    }
    return b;
}

// Runs ImageMagick's convert; false (with its output in the test's log) when it fails.
bool Convert(const std::string& arguments) {
    // The arguments go through the shell, so callers must quote their paths. Error output is
    // joined to standard output to keep the two together.
    const std::string command = "convert " + arguments + " 2>&1";
    const int status = std::system(command.c_str());
    // An EXPECT rather than an ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. Callers stop on the returned false instead.
    EXPECT_EQ(status, 0) << command << " (ImageMagick: scripts/setup.sh installs it)";
    return status == 0;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers check
// the size before reading fields.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // c is an int so that a 0xFF byte stays distinct from EOF.
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

// clang-format off
const uint32_t kSeven[7] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF123456u, 0xFF800080u};
// clang-format on
const Picture kTwoColours = MakePicture(13, 3, false, [](int x, int y) {
    return (x * 3 + y) % 5 < 2 ? 0xFF2060A0u : 0xFFE0C010u;
});
// Seven colours are too many for 1 bit and fit in 4, which steers the palette depth that gets
// written.
const Picture kSevenColours = MakePicture(7, 5, false, [](int x, int y) { return kSeven[(x + 2 * y) % 7]; });
// x * 5 + y takes each value from 0 to 44 once, as y stays below 5, and the odd multiplier keeps
// the 45 colours distinct in 24 bits. More than 16 colours need the 8-bit palette.
const Picture kFortyFiveColours = MakePicture(9, 5, false, [](int x, int y) {
    return 0xFF000000u | (uint32_t(x * 5 + y) * 0x050B13u & 0x00FFFFFFu);
});
const Picture kTranslucent = MakePicture(3, 2, true, [](int x, int y) {
    const uint32_t alpha[3] = {0x00, 0x80, 0xFF};
    // Alpha changes along diagonals through 0, 0x80 and 0xFF. Pixel (2, 1) has alpha 0 over the
    // colour 0x896961, so the test also sees whether colour under a clear pixel is kept.
    return alpha[(x + y) % 3] << 24 | (uint32_t(x * 0x3F1D07 + y * 0x0B2F53) & 0x00FFFFFFu);
});
const Picture kAllClear = MakePicture(4, 3, true, [](int x, int y) {
    return uint32_t(x * 0x2A0B05 + y * 0x013F71) & 0x00FFFFFFu;
});
const Picture kOpaqueWithAlpha = MakePicture(5, 2, true, [](int x, int y) {
    return 0xFF000000u | (uint32_t(x * 0x112233 + y * 0x405060) & 0x00FFFFFFu);
});

struct MadeCase {
    const char* name;
    // A reference to one of the constants above, which outlive the table; a temporary picture must
    // not be put here.
    const Picture& picture;
    const char* options;  // convert's: the kind of picture, the header's version
    const char* format;   // convert's name for the file format
    // The size the file must state at offset 14. It also decides where the depth field lies and
    // whether there is a compression field to check.
    uint32_t headerSize;
    int bpp;
};

}  // namespace

TEST(Picture, LoadsWhatImageMagickWritesToTheSamePixels) {
    // -compress None: ImageMagick compresses 8 bits by default, which the loader refuses.
    // -intent undefined: with no rendering intent to store, ImageMagick writes the V4 header.
    const MadeCase cases[] = {
        {"1 bit, core header", kTwoColours, "-type Palette", "BMP2", 12, 1},
        {"1 bit", kTwoColours, "-type Palette", "BMP3", 40, 1},
        {"1 bit, V4", kTwoColours, "-type Palette -intent undefined", "BMP", 108, 1},
        {"1 bit, V5", kTwoColours, "-type Palette", "BMP", 124, 1},
        {"4 bits, core header", kSevenColours, "-type Palette", "BMP2", 12, 4},
        {"4 bits", kSevenColours, "-type Palette", "BMP3", 40, 4},
        {"4 bits, V4", kSevenColours, "-type Palette -intent undefined", "BMP", 108, 4},
        {"4 bits, V5", kSevenColours, "-type Palette", "BMP", 124, 4},
        {"8 bits, core header", kFortyFiveColours, "-type Palette -compress None", "BMP2", 12, 8},
        {"8 bits", kFortyFiveColours, "-type Palette -compress None", "BMP3", 40, 8},
        {"8 bits, V4", kFortyFiveColours, "-type Palette -compress None -intent undefined", "BMP", 108, 8},
        {"8 bits, V5", kFortyFiveColours, "-type Palette -compress None", "BMP", 124, 8},
        {"24 bits, core header", kFortyFiveColours, "-type TrueColor", "BMP2", 12, 24},
        {"24 bits", kFortyFiveColours, "-type TrueColor", "BMP3", 40, 24},
        {"24 bits, V4", kFortyFiveColours, "-type TrueColor -intent undefined", "BMP", 108, 24},
        {"24 bits, V5", kFortyFiveColours, "-type TrueColor", "BMP", 124, 24},
        {"32 bits with alpha", kTranslucent, "-type TrueColorAlpha -define bmp3:alpha=true", "BMP3", 40, 32},
        {"32 bits with alpha, V4", kTranslucent, "-type TrueColorAlpha -intent undefined", "BMP", 108, 32},
        {"32 bits with alpha, V5", kTranslucent, "-type TrueColorAlpha", "BMP", 124, 32},
        {"32 bits, all opaque, V5", kOpaqueWithAlpha, "-type TrueColorAlpha", "BMP", 124, 32},
        // Alpha 0 everywhere: a picture that never meant its fourth byte, read as opaque.
        {"32 bits, all clear", kAllClear, "-type TrueColorAlpha -define bmp3:alpha=true", "BMP3", 40, 32},
    };
    for (const MadeCase& c : cases) {
        const std::string source = WriteFixture("magick.pam", Pam(c.picture));
        for (bool topDown : {false, true}) {
            // The core header has no top-down form.
            if (topDown && c.headerSize == 12) continue;
            const std::string name = std::string(c.name) + (topDown ? ", top-down" : "");
            // ImageMagick writes rows bottom-up: the picture flipped, with its height negated,
            // is the picture stored top-down.
            const std::string path = WriteFixture("magick.bmp", {});
            // The format prefix on the output path picks the header version, as the .bmp ending
            // alone would not. The -flip comes after the source so that it acts on the picture
            // already read.
            ASSERT_TRUE(Convert("'" + source + "' " + c.options + (topDown ? " -flip " : " ") + c.format + ":'" +
                                path + "'"))
                << name;
            std::vector<uint8_t> file = ReadAll(path);
            // An unreadable output arrives here as an empty vector. Thirty bytes reach to the end
            // of the 16-bit depth field at offset 28.
            ASSERT_GE(file.size(), 30u) << name;
            // ImageMagick wrote what the case is about.
            ASSERT_EQ(gfxtest::Read32(file, 14), c.headerSize) << name;
            // The core header stores width and height in 16 bits each, so its depth is at 24; the
            // longer headers use 32 bits for each, which moves it to 28.
            ASSERT_EQ(gfxtest::Read16(file, c.headerSize == 12 ? 24 : 28), uint32_t(c.bpp)) << name;
            // The core header ends at byte 14 + 12 = 26 and has no compression field. In the
            // others 0 means uncompressed and 3 means channel masks, expected here for 32 bits
            // with a V4 or V5 header.
            if (c.headerSize != 12) {
                ASSERT_EQ(gfxtest::Read32(file, 30), c.bpp == 32 && c.headerSize > 40 ? 3u : 0u) << name;
            }
            if (topDown) {
                // The height is a signed 32-bit field at offset 22, where a negative value means
                // top row first: 3 becomes 0xFFFFFFFD. The sign and the flip belong together, as
                // either one alone would load upside down.
                gfxtest::Patch32(file, 22, uint32_t(-c.picture.height));
                WriteFixture("magick.bmp", file);
            }

            // This repeats the rule expected of the loader: a fourth byte counts as alpha once at
            // least one pixel has it nonzero. For the all-clear picture it stays false, and opaque
            // pixels are expected.
            bool anyAlpha = false;
            for (uint32_t p : c.picture.pixels) anyAlpha = anyAlpha || (p >> 24) != 0;
            platform::Image image;
            ASSERT_TRUE(platform::LoadBmp(path.c_str(), image)) << name;
            ASSERT_EQ(image.width, c.picture.width) << name;
            ASSERT_EQ(image.height, c.picture.height) << name;
            for (size_t i = 0; i < c.picture.pixels.size(); ++i) {
                const uint32_t p = c.picture.pixels[i];
                const uint32_t expected = c.bpp == 32 && anyAlpha ? p : 0xFF000000u | p;
                ASSERT_EQ(image.pixels[i], expected) << name << " pixel " << i;
            }
        }
    }
    // What ImageMagick writes that the loader never took: run-length encoded pixels (its
    // default for 8 bits).
    const std::string source = WriteFixture("magick.pam", Pam(kFortyFiveColours));
    const std::string path = WriteFixture("magick.bmp", {});
    ASSERT_TRUE(Convert("'" + source + "' -type Palette BMP3:'" + path + "'"));
    // Confirms that the file really is run-length encoded, so that the refusal below is about the
    // compression.
    ASSERT_EQ(gfxtest::Read32(ReadAll(path), 30), 1u);  // BI_RLE8
    platform::Image image;
    EXPECT_FALSE(platform::LoadBmp(path.c_str(), image));
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(Picture, RejectsBrokenAndLyingFiles) {
    // Eight pixels of 24 bits make rows of 24 bytes with no padding, so cutting three bytes off
    // the end removes exactly the last pixel.
    const std::vector<uint8_t> good = MakeBmp(Direct(24, 8, 8, Colour));
    // Copies the good file and overwrites one 32-bit field. The offsets used below are 10 for the
    // start of the pixel data, 14 for the header size, 18 for the width, 22 for the height and 30
    // for the compression.
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        gfxtest::Patch32(b, at, value);
        return b;
    };
    BmpRecipe pastPalette = Paletted(8, 4, 4);
    pastPalette.palette.resize(4);
    // With four colours the highest index is 3. Fifteen pixels stay valid and a single one in the
    // middle holds 6, so the check has to look at pixels one by one.
    pastPalette.pixels.assign(16, 1);
    pastPalette.pixels[9] = 6;
    BmpRecipe oneColour = Paletted(1, 8, 2);
    // One bit can always say 0 or 1, so with a single colour even this depth can point past its
    // palette. The last pixel is the one that does.
    oneColour.palette.resize(1);
    oneColour.pixels.assign(16, 0);
    oneColour.pixels[15] = 1;
    std::vector<uint8_t> notBm = good;
    notBm[0] = 'X';
    std::vector<uint8_t> sixteen = good;
    // The low byte of the little-endian depth field, turning 24 into 16 while the high byte stays
    // 0.
    sixteen[28] = 16;

    // Several values aim at arithmetic as well as at limits: height 0x80000000 is the most
    // negative 32-bit number, which has no positive counterpart, and the data offset 0x7FFFFFF0 is
    // close enough to the signed maximum for a sum to overflow.
    const BadCase cases[] = {
        {"pixel data cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"empty file", {}},
        {"not a BMP", notBm},
        {"height beyond the data", with(22, 100000)},
        {"width beyond any picture", with(18, 20000)},
        {"huge top-down height", with(22, 0x80000000u)},
        {"zero width", with(18, 0)},
        {"pixels past the end", with(10, 0x7FFFFFF0u)},
        {"unknown header size", with(14, 41)},
        {"compressed", with(30, 1)},
        {"16 bits", sixteen},
        {"palette index past the palette", MakeBmp(pastPalette)},
        {"1-bit index past a one-colour palette", MakeBmp(oneColour)},
    };
    for (const BadCase& c : cases) {
        std::string path = WriteFixture("bad.bmp", c.bytes);
        platform::Image image;
        EXPECT_FALSE(platform::LoadBmp(path.c_str(), image)) << c.name;

        Scene s;
        // The same file goes through the graphics service, where a failed load must leave the slot
        // with no texture and a width of 0.
        s.draw.LoadTexture(12, path.c_str(), 128, 128, 0);
        EXPECT_EQ(s.draw.textures[12].texture, nullptr) << c.name;
        EXPECT_EQ(s.draw.textures[12].info.width, 0u) << c.name;
    }
    platform::Image image;
    EXPECT_FALSE(platform::LoadBmp("no/such/picture.bmp", image));
}

TEST(Picture, ColourKeyTurnsExactMatchesTransparent) {
    // 0x800080 is keyed; 0x800081 is not.
    BmpRecipe recipe = Direct(24, 4, 2, [](int i) { return i % 2 == 0 ? 0x800080u : 0x800081u; });
    std::string path = WriteFixture("keyed.bmp", MakeBmp(recipe));
    Scene s;
    // The key has alpha 0xFF because a 24-bit file loads as opaque, and the comparison covers all
    // four bytes.
    s.draw.LoadTexture(1, path.c_str(), kOwnSize, kOwnSize, 0xFF800080u);
    ASSERT_NE(s.draw.textures[1].texture, nullptr);
    const std::vector<uint32_t>& texels = s.draw.textures[1].texture->level0.color;
    // A keyed texel loses its colour as well as its alpha.
    EXPECT_EQ(texels[0], 0x00000000u);
    EXPECT_EQ(texels[1], 0xFF800081u);

    // The keyed pixels write no depth: a quad drawn later behind them shows through.
    s.draw.DrawQuad(0xFFFFFFFFu, 1, 10, 10, 4, 2, 0, 0, 0, 1, 0.5);
    s.draw.DrawQuad(0xFF00FF00u, 0, 10, 10, 4, 2, 0, 0, 0, 1, 1);
    EXPECT_EQ(s.At(10, 10), 0xFF00FF00u);
    EXPECT_EQ(s.At(11, 10), 0xFF800081u);
    // This shows texel (2, 1), number 1 * 4 + 2 = 6, which is even and therefore keyed.
    EXPECT_EQ(s.At(12, 11), 0xFF00FF00u);

    // A picture with its own alpha: the key must match alpha too.
    BmpRecipe alpha = Direct(32, 2, 1, [](int i) { return i == 0 ? 0x80800080u : 0xFF800080u; });
    s.draw.LoadTexture(2, WriteFixture("keyed32.bmp", MakeBmp(alpha)).c_str(), kOwnSize, kOwnSize, 0xFF800080u);
    ASSERT_NE(s.draw.textures[2].texture, nullptr);
    // The colour equals the key's but the alpha is 0x80 instead of 0xFF, so the texel stays as it
    // was.
    EXPECT_EQ(s.draw.textures[2].texture->level0.color[0], 0x80800080u);
    EXPECT_EQ(s.draw.textures[2].texture->level0.color[1], 0x00000000u);
}

// A picture stored at another size keeps its own size in info, so a quad of the picture's
// size still shows it pixel for pixel.
TEST(Picture, RequestedSizeResamplesButCoordinatesKeepTheFileSize) {
    BmpRecipe recipe = Direct(24, 16, 8, Colour);
    std::string path = WriteFixture("small.bmp", MakeBmp(recipe));
    Scene s;
    // The stored texture is twice as wide and four times as high as the file, so a mix-up between
    // the two sizes shows in both directions.
    s.draw.LoadTexture(12, path.c_str(), 32, 32, 0);
    ASSERT_NE(s.draw.textures[12].texture, nullptr);
    EXPECT_EQ(s.draw.textures[12].info.width, 16u);
    EXPECT_EQ(s.draw.textures[12].info.height, 8u);
    EXPECT_EQ(s.draw.textures[12].texture->level0.width, 32);
    EXPECT_EQ(s.draw.textures[12].texture->level0.height, 32);
    // The quad is measured in the file's pixels: screen pixel (3, 2) must show Colour(2 * 16 + 3).
    // Measured in stored texels, 16 by 8 would cover just half the width and a quarter of the
    // height.
    s.draw.DrawQuad(0xFFFFFFFFu, 12, 0, 0, 16, 8, 0, 0, 0, 1, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(s.At(x, y), 0xFF000000u | Colour(y * 16 + x)) << x << "," << y;

    // Loading again releases the old texture first; a missing file leaves the slot empty.
    s.draw.LoadTexture(12, "no/such/rock.bmp", 128, 128, 0);
    EXPECT_EQ(s.draw.textures[12].texture, nullptr);
    // Clears away the first quad, so that the pixel read below can come from the new one alone.
    s.ClearFrame();
    s.draw.DrawQuad(0xFF804000u, 12, 0, 0, 16, 8, 0, 0, 0, 1, 1);
    EXPECT_EQ(s.At(5, 5), 0xFF804000u);
}

TEST(Picture, GamePathsWithBackslashesLoad) {
    std::string path = WriteFixture("slashes.bmp", MakeBmp(Direct(24, 2, 2, Colour)));
    std::string windows = path;
    size_t cut = windows.rfind('/');
    // Swapping the last separator is enough: where a backslash is an ordinary character in file
    // names, the unconverted path names a file that does not exist.
    windows[cut] = '\\';
    Scene s;
    s.draw.LoadTexture(3, windows.c_str(), kOwnSize, kOwnSize, 0);
    EXPECT_NE(s.draw.textures[3].texture, nullptr);
    EXPECT_EQ(s.draw.textures[3].info.width, 2u);
}

// Pictures read ahead on a thread of their own reach their slots as their own loads would bring
// them: the same texels and sizes, colour key and resizing included, a missing file leaving
// its slot empty; a file not read ahead is read by its load, and none is taken twice.
TEST(Picture, PicturesReadAheadLoadAsTheirOwnLoadsWould) {
    const std::string keyed =
        WriteFixture("ahead_keyed.bmp", MakeBmp(Direct(24, 6, 3, [](int i) { return i % 3 ? Colour(i) : 0x800080u; })));
    const std::string resized = WriteFixture("ahead_small.bmp", MakeBmp(Paletted(8, 9, 4)));
    const std::string later = WriteFixture("ahead_later.bmp", MakeBmp(Direct(32, 3, 2, Colour)));
    // This path is not written by the test, so the read ahead and the direct load both meet a
    // missing file.
    const std::string missing = testing::TempDir() + "perumia_gfx_ahead_missing.bmp";
    struct Load {
        int slot;
        // Held by reference so that the loop below can tell the late file by its address.
        const std::string& file;
        uint32_t width, height, colorKey;
    };
    const Load loads[] = {
        {1, keyed, kOwnSize, kOwnSize, 0xFF800080u},
        {12, resized, 32, 16, 0},
        {20, missing, kOwnSize, kOwnSize, 0},
        {21, later, kOwnSize, kOwnSize, 0},
    };
    // Declared before the scenes, and so destroyed after them, as one scene holds a pointer to it
    // while loading.
    PicturesAhead ahead;
    for (const Load& load : loads)
        if (&load.file != &later) ahead.Add(load.file.c_str());
    ahead.Start();
    Scene early, plain;
    // One scene takes from the pictures read ahead and the other reads each file itself; both get
    // identical arguments, so differences come from the reading ahead.
    early.draw.ahead = &ahead;
    for (const Load& load : loads) {
        early.draw.LoadTexture(load.slot, load.file.c_str(), load.width, load.height, load.colorKey);
        plain.draw.LoadTexture(load.slot, load.file.c_str(), load.width, load.height, load.colorKey);
    }
    early.draw.ahead = nullptr;
    for (const Load& load : loads) {
        const TextureSlot& a = early.draw.textures[load.slot];
        const TextureSlot& b = plain.draw.textures[load.slot];
        EXPECT_EQ(a.info.width, b.info.width) << load.file;
        EXPECT_EQ(a.info.height, b.info.height) << load.file;
        // Both slots must be filled or both empty. After that, testing one of them is enough to
        // skip the missing file before its texture is dereferenced.
        ASSERT_EQ(a.texture == nullptr, b.texture == nullptr) << load.file;
        if (!a.texture) continue;
        EXPECT_EQ(a.texture->level0.width, b.texture->level0.width) << load.file;
        EXPECT_EQ(a.texture->level0.color, b.texture->level0.color) << load.file;
    }
    // Comparing the scenes would also pass if both were wrong in the same way, so these three
    // results are pinned: the missing file, the resized width and the keyed first texel.
    EXPECT_EQ(early.draw.textures[20].texture, nullptr);
    EXPECT_EQ(early.draw.textures[12].texture->level0.width, 32);
    EXPECT_EQ(early.draw.textures[1].texture->level0.color[0], 0x00000000u);
    platform::Image image;
    bool loaded = false;
    // The load into slot 1 has already taken this picture, so a second request must be refused.
    EXPECT_FALSE(ahead.Take(keyed.c_str(), image, loaded)) << "a picture taken twice";
}
