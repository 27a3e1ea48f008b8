// Pictures: BMP decoding and its checks, and LoadTexture's colour key, alpha and resizing.
#include "graphics/ahead.h"
#include "support.h"

using gfxtest::BmpSpec;
using gfxtest::MakeBmp;
using gfxtest::Scene;
using gfxtest::WriteFixture;

namespace {

const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                        0x123456, 0x800080, 0xABCDEF};

BmpSpec Paletted(int bpp, int width, int height) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bpp = bpp;
    s.palette.assign(kPalette.begin(), kPalette.begin() + std::min<size_t>(kPalette.size(), size_t(1) << bpp));
    for (int i = 0; i < width * height; ++i) s.pixels.push_back(uint32_t((i * 5 + i / width) % s.palette.size()));
    return s;
}

BmpSpec Direct(int bpp, int width, int height, uint32_t (*pixel)(int i)) {
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bpp = bpp;
    for (int i = 0; i < width * height; ++i) s.pixels.push_back(pixel(i));
    return s;
}

uint32_t Colour(int i) { return uint32_t(i) * 0x0103050Bu & 0x00FFFFFFu; }

}  // namespace

struct DecodeCase {
    const char* name;
    BmpSpec spec;
    bool keepsAlpha;
};

TEST(Picture, DecodesEveryDepthTheGameUses) {
    const DecodeCase cases[] = {
        {"1 bit", Paletted(1, 13, 3), false},
        {"4 bits", Paletted(4, 7, 5), false},
        {"8 bits", Paletted(8, 9, 4), false},
        {"24 bits, odd width", Direct(24, 5, 3, Colour), false},
        {"32 bits with alpha", Direct(32, 4, 3, [](int i) { return uint32_t(i % 3 * 0x7F) << 24 | Colour(i); }), true},
        {"32 bits without alpha", Direct(32, 4, 3, Colour), false},
    };
    // SDL2's decoding and the one the WebAssembly build uses give the same pixels.
    for (auto* load : {platform::LoadBmp, platform::LoadBmpWithoutSdl})
        for (const DecodeCase& c : cases) {
            std::string path = WriteFixture("decode.bmp", MakeBmp(c.spec));
            platform::Image image;
            ASSERT_TRUE(load(path.c_str(), image)) << c.name;
            ASSERT_EQ(image.width, c.spec.width);
            ASSERT_EQ(image.height, c.spec.height);
            for (size_t i = 0; i < c.spec.pixels.size(); ++i) {
                uint32_t p = c.spec.pixels[i];
                uint32_t rgb = c.spec.bpp <= 8 ? c.spec.palette[p] : p & 0x00FFFFFFu;
                uint32_t alpha = c.keepsAlpha ? p & 0xFF000000u : 0xFF000000u;
                ASSERT_EQ(image.pixels[i], alpha | rgb) << c.name << " pixel " << i;
            }
        }
    // Rows stored top row first read the same.
    BmpSpec topDown = Direct(24, 3, 4, Colour);
    topDown.topDown = true;
    platform::Image image;
    ASSERT_TRUE(platform::LoadBmp(WriteFixture("topdown.bmp", MakeBmp(topDown)).c_str(), image));
    EXPECT_EQ(image.pixels[0], 0xFF000000u | Colour(0));
    EXPECT_EQ(image.pixels[11], 0xFF000000u | Colour(11));
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(Picture, RejectsBrokenAndLyingFiles) {
    const std::vector<uint8_t> good = MakeBmp(Direct(24, 8, 8, Colour));
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        gfxtest::Patch32(b, at, value);
        return b;
    };
    BmpSpec pastPalette = Paletted(8, 4, 4);
    pastPalette.palette.resize(4);
    pastPalette.pixels.assign(16, 1);
    pastPalette.pixels[9] = 6;
    BmpSpec oneColour = Paletted(1, 8, 2);
    oneColour.palette.resize(1);
    oneColour.pixels.assign(16, 0);
    oneColour.pixels[15] = 1;
    std::vector<uint8_t> notBm = good;
    notBm[0] = 'X';
    std::vector<uint8_t> sixteen = good;
    sixteen[28] = 16;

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
        EXPECT_FALSE(platform::LoadBmpWithoutSdl(path.c_str(), image)) << c.name;

        Scene s;
        s.draw.LoadTexture(12, path.c_str(), 128, 128, 0);
        EXPECT_EQ(s.draw.textures[12].texture, nullptr) << c.name;
        EXPECT_EQ(s.draw.textures[12].info.width, 0u) << c.name;
    }
    platform::Image image;
    EXPECT_FALSE(platform::LoadBmp("no/such/picture.bmp", image));
}

TEST(Picture, ColourKeyTurnsExactMatchesTransparent) {
    // 0x800080 is keyed; 0x800081 is not.
    BmpSpec spec = Direct(24, 4, 2, [](int i) { return i % 2 == 0 ? 0x800080u : 0x800081u; });
    std::string path = WriteFixture("keyed.bmp", MakeBmp(spec));
    Scene s;
    s.draw.LoadTexture(1, path.c_str(), kOwnSize, kOwnSize, 0xFF800080u);
    ASSERT_NE(s.draw.textures[1].texture, nullptr);
    const std::vector<uint32_t>& texels = s.draw.textures[1].texture->level0.color;
    EXPECT_EQ(texels[0], 0x00000000u);
    EXPECT_EQ(texels[1], 0xFF800081u);

    // The keyed pixels write no depth: a quad drawn later behind them shows through.
    s.draw.DrawQuad(0xFFFFFFFFu, 1, 10, 10, 4, 2, 0, 0, 0, 1, 0.5);
    s.draw.DrawQuad(0xFF00FF00u, 0, 10, 10, 4, 2, 0, 0, 0, 1, 1);
    EXPECT_EQ(s.At(10, 10), 0xFF00FF00u);
    EXPECT_EQ(s.At(11, 10), 0xFF800081u);
    EXPECT_EQ(s.At(12, 11), 0xFF00FF00u);

    // A picture with its own alpha: the key must match alpha too.
    BmpSpec alpha = Direct(32, 2, 1, [](int i) { return i == 0 ? 0x80800080u : 0xFF800080u; });
    s.draw.LoadTexture(2, WriteFixture("keyed32.bmp", MakeBmp(alpha)).c_str(), kOwnSize, kOwnSize, 0xFF800080u);
    ASSERT_NE(s.draw.textures[2].texture, nullptr);
    EXPECT_EQ(s.draw.textures[2].texture->level0.color[0], 0x80800080u);
    EXPECT_EQ(s.draw.textures[2].texture->level0.color[1], 0x00000000u);
}

// A picture stored at another size keeps its own size in info, so a quad of the picture's
// size still shows it pixel for pixel.
TEST(Picture, RequestedSizeResamplesButCoordinatesKeepTheFileSize) {
    BmpSpec spec = Direct(24, 16, 8, Colour);
    std::string path = WriteFixture("small.bmp", MakeBmp(spec));
    Scene s;
    s.draw.LoadTexture(12, path.c_str(), 32, 32, 0);
    ASSERT_NE(s.draw.textures[12].texture, nullptr);
    EXPECT_EQ(s.draw.textures[12].info.width, 16u);
    EXPECT_EQ(s.draw.textures[12].info.height, 8u);
    EXPECT_EQ(s.draw.textures[12].texture->level0.width, 32);
    EXPECT_EQ(s.draw.textures[12].texture->level0.height, 32);
    s.draw.DrawQuad(0xFFFFFFFFu, 12, 0, 0, 16, 8, 0, 0, 0, 1, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(s.At(x, y), 0xFF000000u | Colour(y * 16 + x)) << x << "," << y;

    // Loading again releases the old texture first; a missing file leaves the slot empty.
    s.draw.LoadTexture(12, "no/such/rock.bmp", 128, 128, 0);
    EXPECT_EQ(s.draw.textures[12].texture, nullptr);
    s.ClearFrame();
    s.draw.DrawQuad(0xFF804000u, 12, 0, 0, 16, 8, 0, 0, 0, 1, 1);
    EXPECT_EQ(s.At(5, 5), 0xFF804000u);
}

TEST(Picture, GamePathsWithBackslashesLoad) {
    std::string path = WriteFixture("slashes.bmp", MakeBmp(Direct(24, 2, 2, Colour)));
    std::string windows = path;
    size_t cut = windows.rfind('/');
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
    const std::string missing = testing::TempDir() + "perumia_gfx_ahead_missing.bmp";
    struct Load {
        int slot;
        const std::string& file;
        uint32_t width, height, colorKey;
    };
    const Load loads[] = {
        {1, keyed, kOwnSize, kOwnSize, 0xFF800080u},
        {12, resized, 32, 16, 0},
        {20, missing, kOwnSize, kOwnSize, 0},
        {21, later, kOwnSize, kOwnSize, 0},
    };
    PicturesAhead ahead;
    for (const Load& load : loads)
        if (&load.file != &later) ahead.Add(load.file.c_str());
    ahead.Start();
    Scene early, plain;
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
        ASSERT_EQ(a.texture == nullptr, b.texture == nullptr) << load.file;
        if (!a.texture) continue;
        EXPECT_EQ(a.texture->level0.width, b.texture->level0.width) << load.file;
        EXPECT_EQ(a.texture->level0.color, b.texture->level0.color) << load.file;
    }
    EXPECT_EQ(early.draw.textures[20].texture, nullptr);
    EXPECT_EQ(early.draw.textures[12].texture->level0.width, 32);
    EXPECT_EQ(early.draw.textures[1].texture->level0.color[0], 0x00000000u);
    platform::Image image;
    bool loaded = false;
    EXPECT_FALSE(ahead.Take(keyed.c_str(), image, loaded)) << "a picture taken twice";
}
