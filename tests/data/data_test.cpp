// The generated data folder: each file in the form and size the game reads it, read back
// through the game's own loaders, and the generator's output the same on every run.
#include <gtest/gtest.h>
#include <iconv.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "input/input.h"
#include "platform/picture.h"
#include "sound/sound.h"

namespace fs = std::filesystem;

namespace {

fs::path BuildDir() {
    const char* dir = std::getenv("PERUMIA_BUILD_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

fs::path DataDir() { return BuildDir() / "data"; }

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

platform::Image Load(const fs::path& path) {
    platform::Image image;
    EXPECT_TRUE(platform::LoadBmp(path.c_str(), image)) << path;
    return image;
}

uint32_t Pixel(const platform::Image& image, int x, int y) {
    return image.pixels[size_t(y) * image.width + x];
}

std::string Cp932ToUtf8(const std::string& text) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    EXPECT_NE(cd, iconv_t(-1));
    std::string out(text.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t result = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    iconv_close(cd);
    EXPECT_NE(result, size_t(-1)) << "not valid CP932: " << text;
    out.resize(out.size() - dstLeft);
    return out;
}

}  // namespace

TEST(SpriteSheet, SixCellsOnTheColourKeyWithMirroredSides) {
    const platform::Image sheet = Load(DataDir() / "chara.bmp");
    ASSERT_EQ(sheet.width, 192);
    ASSERT_EQ(sheet.height, 32);
    EXPECT_EQ(Pixel(sheet, 0, 0), 0xFF800080u);
    EXPECT_EQ(Pixel(sheet, 191, 31), 0xFF800080u);

    // Every cell shows a figure, and the left-facing cells mirror the right-facing ones:
    // 0 and 1 walk like 4 and 5, 2 stands like 3.
    const int mirrorOf[3] = {4, 5, 3};
    for (int cell = 0; cell < 6; ++cell) {
        int figure = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) figure += Pixel(sheet, cell * 32 + x, y) != 0xFF800080u;
        EXPECT_GT(figure, 200) << "cell " << cell;
        if (cell < 3) {
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    ASSERT_EQ(Pixel(sheet, cell * 32 + x, y), Pixel(sheet, mirrorOf[cell] * 32 + 31 - x, y))
                        << "cell " << cell << " at " << x << "," << y;
        }
    }

    // The two walking frames differ from each other and from standing, in the legs.
    auto legsDiffer = [&](int a, int b) {
        int differ = 0;
        for (int y = 24; y < 32; ++y)
            for (int x = 0; x < 32; ++x) differ += Pixel(sheet, a * 32 + x, y) != Pixel(sheet, b * 32 + x, y);
        return differ;
    };
    EXPECT_GT(legsDiffer(4, 5), 20);
    EXPECT_GT(legsDiffer(3, 4), 10);
    EXPECT_GT(legsDiffer(3, 5), 10);
}

TEST(Sweet, RoundLightGreyWithTransparentCorners) {
    const std::vector<uint8_t> file = ReadBytes(DataDir() / "rock.bmp");
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(U16(file, 28), 32u);  // 32 bits per pixel, the fourth byte alpha

    const platform::Image sweet = Load(DataDir() / "rock.bmp");
    ASSERT_EQ(sweet.width, 128);
    ASSERT_EQ(sweet.height, 128);
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}, {10, 10}})
        EXPECT_EQ(Pixel(sweet, x, y) >> 24, 0u) << x << "," << y;
    const uint32_t centre = Pixel(sweet, 64, 64);
    EXPECT_EQ(centre >> 24, 255u);
    // Neutral grey, so the brown and green tints come out as they are.
    const uint32_t r = (centre >> 16) & 0xFF, g = (centre >> 8) & 0xFF, b = centre & 0xFF;
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_GT(r, 0x90u);
    // Lit from the upper left: brighter there than at the lower right.
    EXPECT_GT(Pixel(sweet, 40, 40) & 0xFF, Pixel(sweet, 100, 100) & 0xFF);
    EXPECT_EQ(Pixel(sweet, 40, 40) >> 24, 255u);
    EXPECT_EQ(Pixel(sweet, 100, 100) >> 24, 255u);
}

// The colour aid's green sweet: the same ball, with dark stripes clear of its middle.
TEST(Sweet, TheStripedOneIsTheSameBallWithDarkStripes) {
    const platform::Image plain = Load(DataDir() / "rock.bmp");
    const platform::Image striped = Load(DataDir() / "rock_striped.bmp");
    ASSERT_EQ(striped.width, plain.width);
    ASSERT_EQ(striped.height, plain.height);
    int darker = 0, lighter = 0;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const uint32_t p = Pixel(plain, x, y), s = Pixel(striped, x, y);
            ASSERT_EQ(s >> 24, p >> 24) << x << "," << y;  // the same outline, so the same shadow
            ASSERT_EQ((s >> 16) & 0xFF, s & 0xFF) << x << "," << y;  // grey, for the tint
            darker += (s & 0xFF) + 0x30 < (p & 0xFF);
            lighter += (s & 0xFF) > (p & 0xFF);
        }
    }
    EXPECT_EQ(lighter, 0);
    EXPECT_GT(darker, 1500);  // four stripes, a fifth of the ball or so
    EXPECT_EQ(Pixel(striped, 64, 64), Pixel(plain, 64, 64));
    // Across the middle row: outside or light, a stripe, light, a stripe, the light middle, and
    // so on to the other side.
    std::string row;
    for (int x = 0; x < 128; ++x) {
        const char c = (Pixel(striped, x, 64) & 0xFF) + 0x30 < (Pixel(plain, x, 64) & 0xFF) ? '#' : '.';
        if (row.empty() || row.back() != c) row += c;
    }
    EXPECT_EQ(row, ".#.#.#.#.");
}

TEST(Smoke, SixteenFramesThatLoop) {
    std::vector<platform::Image> frames;
    for (int n = 1; n <= 16; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "smoke_%04d.bmp", n);
        frames.push_back(Load(DataDir() / "backmovie" / name));
        ASSERT_EQ(frames.back().width, 256) << name;
        ASSERT_EQ(frames.back().height, 256) << name;
        ASSERT_EQ(frames.back().pixels[0] >> 24, 0xFFu) << name;
    }
    // Mean channel difference between neighbouring frames; the join from 16 back to 1 is
    // no bigger a step than the others.
    auto step = [&](const platform::Image& a, const platform::Image& b) {
        double sum = 0.0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF));
        return sum / (a.pixels.size() * 3.0);
    };
    double largest = 0.0, smallest = 1e9;
    for (int i = 0; i + 1 < 16; ++i) {
        const double d = step(frames[i], frames[i + 1]);
        largest = std::max(largest, d);
        smallest = std::min(smallest, d);
    }
    EXPECT_GT(smallest, 0.5);  // it moves
    EXPECT_LT(largest, 25.0);  // calmly
    const double join = step(frames[15], frames[0]);
    EXPECT_GT(join, 0.5);
    EXPECT_LT(join, largest * 1.25);
    EXPECT_GT(step(frames[0], frames[8]), largest);  // half a loop away looks different
}

TEST(Music, FourMeasuresOfStereoThatJoinQuietly) {
    DecodedSound music;
    ASSERT_EQ(DecodeSoundFile((DataDir() / "bgm.ogg").c_str(), music), platform::S_OK);
    EXPECT_EQ(music.format.channels, 2);
    EXPECT_EQ(music.format.samplesPerSec, 44100u);
    EXPECT_EQ(music.format.bitsPerSample, 16);
    ASSERT_GT(music.bytes, 8192u);
    const uint32_t frames = (music.bytes - 8192) / 4;
    // 4 measures of 4 beats at tempo 90: 10666.67 ms.
    EXPECT_NEAR(frames * 1000.0 / 44100.0, 10666.67, 3.0);

    const int16_t* s = reinterpret_cast<const int16_t*>(music.data);
    const size_t n = size_t(frames) * 2;
    int peak = 0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        peak = std::max(peak, std::abs(int(s[i])));
        sum += s[i];
    }
    EXPECT_LT(peak, 30000);  // headroom: no clipping
    EXPECT_GT(peak, 8000);   // and not silent
    EXPECT_LT(std::fabs(sum / n), 200.0);  // no offset
    // The loop restarts on a fresh voice: the end has died away and the start rises from
    // near silence, so the seam makes no click.
    int tail = 0;
    for (size_t i = n - 2 * 441; i < n; ++i) tail = std::max(tail, std::abs(int(s[i])));
    EXPECT_LT(tail, 600);
    EXPECT_LT(std::abs(int(s[0])), 1500);
    EXPECT_LT(std::abs(int(s[1])), 1500);
}

TEST(Effects, ShortPcmWithThePlainHeader) {
    for (const char* name : {"change.wav", "hit.wav"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = ReadBytes(DataDir() / name);
        ASSERT_GT(file.size(), 44u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        EXPECT_EQ(U32(file, 4), file.size() - 8);
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(U32(file, 16), 16u);
        EXPECT_EQ(U16(file, 20), 1u);  // PCM
        const uint32_t channels = U16(file, 22);
        EXPECT_TRUE(channels == 1 || channels == 2);
        EXPECT_EQ(U32(file, 24), 44100u);
        EXPECT_EQ(U16(file, 34), 16u);
        EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
        EXPECT_EQ(U32(file, 40), file.size() - 44);
        const double seconds = (file.size() - 44) / (2.0 * channels * 44100.0);
        EXPECT_LT(seconds, 0.25);
        EXPECT_GT(seconds, 0.05);

        // The bank takes exactly the sample bytes; the sound starts at once and ends silent.
        DecodedSound sound;
        ASSERT_EQ(DecodeSoundFile((DataDir() / name).c_str(), sound), platform::S_OK);
        ASSERT_EQ(sound.bytes, file.size() - 44);
        EXPECT_EQ(std::memcmp(sound.data, file.data() + 44, sound.bytes), 0);
        const int16_t* s = reinterpret_cast<const int16_t*>(sound.data);
        const size_t n = sound.bytes / 2;
        int early = 0;
        for (size_t i = 0; i < 441; ++i) early = std::max(early, std::abs(int(s[i])));
        EXPECT_GT(early, 3000);
        EXPECT_EQ(s[n - 1], 0);
    }
}

TEST(KeyNames, AllEntriesReadBackThroughTheGamesReader) {
    const std::vector<uint8_t> file = ReadBytes(DataDir() / "commons" / "diktochar.txt");
    // 276 lines, each ending in CR LF, and no other line breaks.
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\r') {
            ASSERT_LT(i + 1, file.size());
            ASSERT_EQ(file[i + 1], '\n') << "lone CR at " << i;
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            ASSERT_NE(file[i], '\n') << "lone LF at " << i;
            line += char(file[i]);
        }
    }
    EXPECT_TRUE(line.empty()) << "text after the last line break";
    ASSERT_EQ(lines.size(), 276u);

    // The game's reader gives each line as its own entry: no name glues on the next one.
    static char names[kKeyNameCount][kKeyNameSize];
    ReadKeyNames((DataDir() / "commons" / "diktochar.txt").c_str(), names);
    for (int i = 0; i < 276; ++i) EXPECT_EQ(std::string(names[i]), lines[i]) << "entry " << i;

    struct Case {
        int code;
        const char* utf8;
    };
    // clang-format off
    const Case cases[] = {
        {0x00, ""},          {0x01, "ESC"},         {0x02, "1"},           {0x1E, "A"},
        {0x2C, "Z"},         {0x3B, "F1"},          {0x4F, "NUM 1"},       {0x54, ""},
        {0xC8, "UP"},        {0xCB, "LEFT"},        {0xCD, "RIGHT"},       {0xD0, "DOWN"},
        {0x70, "カナ"},      {0x79, "変換キー"},    {0x7B, "無変換キー"},  {0x7D, "￥キー"},
        {0x94, "漢字キー"},  {0x90, "^"},           {0x91, "@"},           {0x92, ":"},
        {0x93, "_"},         {0xFF, ""},            {256, "Button 1"},     {271, "Button 16"},
        {272, "Stick Left"}, {273, "Stick Right"},  {274, "Stick Up"},     {275, "Stick Down"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(names[c.code]), c.utf8) << "code " << c.code;
    for (int i = 0; i < 276; ++i) Cp932ToUtf8(names[i]);  // every entry is valid CP932
}

namespace {

// The icon PNG as 0xAARRGGBB.
std::vector<uint32_t> ReadPng(const fs::path& path, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

// The icon as built into the game: the bytes of the generated source's array.
std::vector<uint8_t> IconBytes(unsigned& declaredSize) {
    const std::vector<uint8_t> source = ReadBytes(BuildDir() / "generated" / "game_icon.cpp");
    const std::string text(source.begin(), source.end());
    std::vector<uint8_t> bytes;
    const size_t open = text.find('{'), close = text.find('}');
    EXPECT_NE(open, std::string::npos);
    for (size_t at = text.find("0x", open); at < close; at = text.find("0x", at + 2))
        bytes.push_back(uint8_t(std::stoul(text.substr(at, 4), nullptr, 16)));
    const size_t size = text.find("kGameIconBmpSize = ");
    EXPECT_NE(size, std::string::npos);
    declaredSize = unsigned(std::stoul(text.substr(size + 19)));
    return bytes;
}

}  // namespace

TEST(Icon, SixteenColourBmpAndItsEnlargedPng) {
    unsigned declaredSize = 0;
    const std::vector<uint8_t> bmp = IconBytes(declaredSize);
    ASSERT_GT(bmp.size(), 118u);
    EXPECT_EQ(declaredSize, bmp.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32(bmp, 2), bmp.size());
    EXPECT_EQ(U32(bmp, 18), 32u);
    EXPECT_EQ(U32(bmp, 22), 32u);
    EXPECT_EQ(U16(bmp, 28), 4u);
    EXPECT_EQ(U32(bmp, 46), 16u);

    // Decoded as the window decodes it for its icon.
    platform::Image icon;
    ASSERT_TRUE(platform::DecodeBmp(bmp, icon));
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);

    int width = 0, height = 0;
    const std::vector<uint32_t> png = ReadPng(DataDir() / "perumia.png", width, height);
    ASSERT_EQ(width, 256);
    ASSERT_EQ(height, 256);
    // Every icon pixel is an 8 x 8 block of the PNG, transparent where the tile's corners are
    // cut; the colours match everywhere else.
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = png[size_t(y * 8 + 3) * 256 + x * 8 + 5];
            EXPECT_EQ(p, png[size_t(y * 8) * 256 + x * 8]);
            EXPECT_EQ(p, png[size_t(y * 8 + 7) * 256 + x * 8 + 7]);
            if (p >> 24 == 0) continue;
            ++opaque;
            EXPECT_EQ(p, Pixel(icon, x, y)) << x << "," << y;
        }
    }
    EXPECT_GT(opaque, 32 * 32 - 40);
    EXPECT_EQ(png[0] >> 24, 0u);  // the rounded corner
}

// The scalable icon paints the same 32 x 32 picture as the PNG, square by square.
TEST(Icon, ScalableIconPaintsThePngsPicture) {
    const std::vector<uint8_t> bytes = ReadBytes(DataDir() / "perumia.svg");
    const std::string svg(bytes.begin(), bytes.end());
    ASSERT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

    std::vector<uint32_t> painted(32 * 32, 0);
    int rects = 0;
    for (size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1)) {
        int x = -1, y = -1, w = 0, h = 0;
        unsigned rgb = 0;
        const int read = std::sscanf(svg.c_str() + at, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%6x\"/>",
                                     &x, &y, &w, &h, &rgb);
        ASSERT_EQ(read, 5) << svg.substr(at, 60);
        ASSERT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= 32 && y + h <= 32) << svg.substr(at, 60);
        for (int row = y; row < y + h; ++row) {
            for (int col = x; col < x + w; ++col) {
                EXPECT_EQ(painted[size_t(row) * 32 + col], 0u) << "painted twice: " << col << "," << row;
                painted[size_t(row) * 32 + col] = 0xFF000000u | rgb;
            }
        }
        ++rects;
    }
    EXPECT_LT(rects, 32 * 32 / 2);  // runs of a colour, not a square per pixel

    int width = 0, height = 0;
    const std::vector<uint32_t> png = ReadPng(DataDir() / "perumia.png", width, height);
    ASSERT_EQ(width, 256);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = png[size_t(y * 8) * 256 + x * 8];
            EXPECT_EQ(painted[size_t(y) * 32 + x], p >> 24 == 0 ? 0u : p) << x << "," << y;
        }
    }
}

TEST(Generator, SameBytesOnEveryRun) {
    const fs::path generator = BuildDir() / "tools" / "datagen" / "perumia-datagen";
    ASSERT_TRUE(fs::exists(generator)) << generator;
    const fs::path root = fs::temp_directory_path() / ("perumia_datagen_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* run : {"a", "b"}) {
        // Built piece by piece: GCC 12 warns falsely on a chain of string additions here.
        std::string command = "'";
        command += generator.string();
        command += "' data '";
        command += (root / run / "data").string();
        command += "' && '";
        command += generator.string();
        command += "' icon-source '";
        command += (root / run / "icon.cpp").string();
        command += "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "a")) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), root / "a");
        const std::vector<uint8_t> a = ReadBytes(entry.path());
        EXPECT_FALSE(a.empty()) << relative;
        EXPECT_EQ(a, ReadBytes(root / "b" / relative)) << relative;
        // The build's own data folder came from this same generator.
        if (relative.begin()->string() == "data") {
            EXPECT_EQ(a, ReadBytes(BuildDir() / relative)) << relative;
        }
        ++files;
    }
    EXPECT_EQ(files, 9 + 16 + 1);
    fs::remove_all(root);
}
