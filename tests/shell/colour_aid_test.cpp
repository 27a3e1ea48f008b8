// The colour aid (--colour-aid) on a frame with both kinds of sweet: how far apart the kinds
// stay when the frame is seen with each of the three common colour-vision deficiencies and in
// greys, that the green kind carries a mark lightness alone shows, and that the aid changes
// the sweets and nothing else of the frame.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/headless_options.h"
#include "shell/headless_runner.h"
#include "shell/sweet_picture.h"
#include "support/files.h"

namespace {

using testfiles::ReadLines;
using testfiles::TempPath;

using Matrix = std::array<std::array<double, 3>, 3>;
struct Vision {
    const char* name;
    Matrix m;  // on linear RGB
};
// Full vision, and dichromacy as Machado, Oliveira and Fernandes (2009) simulate it at
// severity 1.
constexpr Vision kFull = {"full colour vision", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
constexpr Vision kDeficiencies[] = {
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

struct Lab {
    double l, a, b;
};

double Linear(uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The CIELAB colour (D65 white) of an sRGB pixel 0xAARRGGBB as `vision` sees it.
Lab Seen(uint32_t argb, const Vision& vision) {
    const double in[3] = {Linear((argb >> 16) & 0xFF), Linear((argb >> 8) & 0xFF), Linear(argb & 0xFF)};
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        const double v = vision.m[i][0] * in[0] + vision.m[i][1] * in[1] + vision.m[i][2] * in[2];
        rgb[i] = std::fmin(1.0, std::fmax(0.0, v));
    }
    const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    auto f = [](double t) {
        constexpr double d = 6.0 / 29.0;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
    };
    const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double DeltaE(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Frame ReadPng(const std::string& path) {
    Frame frame;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return frame;
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    frame.pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, frame.pixels.data(), 0, nullptr)) return {};
    frame.width = int(image.width);
    frame.height = int(image.height);
    return frame;
}

struct Sweet {
    double x, y;
    bool brown;
};

// Frame 458 from 1000 ms with no input, as the runner's command line plays it (with `extra`
// options after the others); the sweets on it from the game's log.
Frame Shot458(const std::vector<std::string>& extra, std::vector<Sweet>& sweets) {
    const std::string shot = TempPath(std::to_string(extra.size()) + ".png");
    const std::string log = TempPath(std::to_string(extra.size()) + ".jsonl");
    std::vector<std::string> words = {"perumia-headless", "--start-ms", "1000", "--frames",
                                      "458", "--shot", "458:" + shot, "--log", log};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    HeadlessOptions options;
    std::string error;
    EXPECT_TRUE(ParseHeadlessArgs(int(argv.size()), argv.data(), options, error)) << error;
    options.gameFolder.clear();
    EXPECT_EQ(RunHeadless(options), 0);
    const std::vector<std::string> lines = ReadLines(log);
    EXPECT_FALSE(lines.empty());
    sweets.clear();
    // Each sweet of the last frame's line: {"slot":S,"x":X,"y":Y,"vy":V,"brown":B,...}.
    const std::string last = lines.empty() ? std::string() : lines.back();
    for (size_t at = last.find("{\"slot\":"); at != std::string::npos; at = last.find("{\"slot\":", at + 1)) {
        const size_t x = last.find("\"x\":", at), y = last.find("\"y\":", at), brown = last.find("\"brown\":", at);
        if (x == std::string::npos || y == std::string::npos || brown == std::string::npos) break;
        sweets.push_back({std::strtod(last.c_str() + x + 4, nullptr), std::strtod(last.c_str() + y + 4, nullptr),
                          last.compare(brown + 8, 4, "true") == 0});
    }
    Frame frame = ReadPng(shot);
    std::remove(shot.c_str());
    std::remove(log.c_str());
    return frame;
}

// The two kinds' pixels at two points of each sweet: where the game places it, and the middle
// of its picture, drawn 2 pixels up and left of that (its shadow lies on the place).
struct Kinds {
    uint32_t green[2], brown[2];
    int greenMiddle[2], brownMiddle[2];
};

Kinds FindKinds(const Frame& frame, const std::vector<Sweet>& sweets) {
    Kinds kinds{};
    EXPECT_EQ(sweets.size(), 2u);
    EXPECT_EQ(frame.width, 640);
    for (const Sweet& s : sweets) {
        const int px = int(std::lround(s.x)), py = int(std::lround(s.y));
        const int mx = int(std::trunc(s.x - 66)) + 64, my = int(std::trunc(s.y - 66)) + 64;
        uint32_t* at = s.brown ? kinds.brown : kinds.green;
        int* middle = s.brown ? kinds.brownMiddle : kinds.greenMiddle;
        at[0] = frame.at(px, py);
        at[1] = frame.at(mx, my);
        middle[0] = mx;
        middle[1] = my;
    }
    return kinds;
}

// The smallest difference between the kinds over the three deficiencies, and the difference
// in lightness as greys show it, at either point.
struct Apart {
    double smallest = 1e9;
    double lightness = 1e9;
    double deuteranopia = 0;  // at the place
};

Apart Measure(const Kinds& k) {
    Apart apart;
    for (int point = 0; point < 2; ++point) {
        for (const Vision& vision : kDeficiencies) {
            const double e = DeltaE(Seen(k.green[point], vision), Seen(k.brown[point], vision));
            apart.smallest = std::fmin(apart.smallest, e);
            if (point == 0 && &vision == &kDeficiencies[0]) apart.deuteranopia = e;
            std::printf("%s, %s: %.1f\n", point ? "middle" : "place", vision.name, e);
        }
        const double l = std::fabs(Seen(k.green[point], kFull).l - Seen(k.brown[point], kFull).l);
        std::printf("%s, %s: %.1f; lightness %.1f\n", point ? "middle" : "place", kFull.name,
                    DeltaE(Seen(k.green[point], kFull), Seen(k.brown[point], kFull)), l);
        apart.lightness = std::fmin(apart.lightness, l);
    }
    return apart;
}

// Dark stripes across the row through a sweet's middle, as `vision` sees its lightness: dips of
// at least 15 below the lightness before them that rise again by as much.
int Stripes(const Frame& frame, const int middle[2], const Vision& vision) {
    int stripes = 0;
    bool inDip = false;
    double high = -1, low = 1e9;
    for (int x = middle[0] - 12; x <= middle[0] + 12; ++x) {
        const double l = Seen(frame.at(x, middle[1]), vision).l;
        if (!inDip) {
            high = std::fmax(high, l);
            if (l < high - 15) {
                inDip = true;
                low = l;
            }
        } else {
            low = std::fmin(low, l);
            if (l > low + 15) {
                ++stripes;
                inDip = false;
                high = l;
            }
        }
    }
    return stripes;
}

TEST(ColourAid, KeepsTheKindsApartInEveryColourVisionAndMarksTheGreenOnes) {
    std::vector<Sweet> plainSweets, aidedSweets;
    const Frame plain = Shot458({}, plainSweets);
    const Frame aided = Shot458({"--colour-aid"}, aidedSweets);
    ASSERT_EQ(plain.pixels.size(), 640u * 480u);
    ASSERT_EQ(aided.pixels.size(), plain.pixels.size());
    // The frame has a sweet of each kind, falling where they fall without the aid.
    ASSERT_EQ(plainSweets.size(), 2u);
    EXPECT_EQ(std::lround(plainSweets[0].x), 537);
    EXPECT_EQ(std::lround(plainSweets[0].y), 293);
    EXPECT_FALSE(plainSweets[0].brown);
    EXPECT_EQ(std::lround(plainSweets[1].x), 160);
    EXPECT_EQ(std::lround(plainSweets[1].y), 82);
    EXPECT_TRUE(plainSweets[1].brown);
    ASSERT_EQ(aidedSweets.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(aidedSweets[i].x, plainSweets[i].x);
        EXPECT_EQ(aidedSweets[i].y, plainSweets[i].y);
        EXPECT_EQ(aidedSweets[i].brown, plainSweets[i].brown);
    }

    std::printf("without the aid:\n");
    const Kinds before = FindKinds(plain, plainSweets);
    const Apart without = Measure(before);
    // Without the aid, deuteranopia all but merges the kinds (the tints differ in hue alone).
    EXPECT_NEAR(without.deuteranopia, 7.3, 0.05);
    EXPECT_LT(without.lightness, 20);
    std::printf("with the aid:\n");
    const Kinds after = FindKinds(aided, aidedSweets);
    const Apart with = Measure(after);
    EXPECT_GE(with.smallest, 30);
    EXPECT_GE(with.lightness, 20);

    // The green kind's stripes show in lightness alone, in every vision; the brown kind has
    // none, and without the aid neither kind has any.
    for (const Vision* vision : {&kFull, &kDeficiencies[0], &kDeficiencies[1], &kDeficiencies[2]}) {
        EXPECT_GE(Stripes(aided, after.greenMiddle, *vision), 2) << vision->name;
        EXPECT_EQ(Stripes(aided, after.brownMiddle, *vision), 0) << vision->name;
        EXPECT_EQ(Stripes(plain, before.greenMiddle, *vision), 0) << vision->name;
        EXPECT_EQ(Stripes(plain, before.brownMiddle, *vision), 0) << vision->name;
    }

    // The aid changes the two sweets and nothing else: not their shadows, which show past the
    // sweets' edges below and to the right, up to 17 pixels from their middles.
    int changed = 0;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            if (plain.at(x, y) == aided.at(x, y)) continue;
            ++changed;
            bool inSweet = false;
            for (const int* middle : {after.greenMiddle, after.brownMiddle}) {
                const double dx = x + 0.5 - middle[0], dy = y + 0.5 - middle[1];
                inSweet = inSweet || dx * dx + dy * dy <= 16.0 * 16.0;
            }
            EXPECT_TRUE(inSweet) << "pixel " << x << "," << y << " changed: " << std::hex << plain.at(x, y) << " to " << aided.at(x, y);
        }
    }
    EXPECT_GT(changed, 600);  // both sweets, nearly whole
}

// The legend's sweets are the game's: inside its edge each is, pixel for pixel, the sweet of
// its kind on the frame, with the aid and without it.
TEST(ColourAid, TheLegendShowsTheSweetsAsTheGameDrawsThem) {
    std::vector<Sweet> sweets;
    for (const bool aid : {false, true}) {
        const Frame frame = Shot458(aid ? std::vector<std::string>{"--colour-aid"} : std::vector<std::string>{}, sweets);
        ASSERT_EQ(frame.pixels.size(), 640u * 480u);
        ASSERT_EQ(sweets.size(), 2u);
        uint32_t looks[2][kSweetPictureSide * kSweetPictureSide];
        for (const Sweet& s : sweets) {
            uint32_t* picture = looks[s.brown];
            ASSERT_TRUE(DrawSweetPicture(s.brown, aid, picture));
            // The same texels land on the same pixels where the quads' corners differ by whole
            // pixels, as both do here.
            const int dx = int(std::trunc(s.x - 66)) - int(std::trunc(kSweetPicturePlace - 66));
            const int dy = int(std::trunc(s.y - 66)) - int(std::trunc(kSweetPicturePlace - 66));
            const int middle = int(kSweetPicturePlace) - 2;
            int compared = 0;
            for (int y = 0; y < kSweetPictureSide; ++y) {
                for (int x = 0; x < kSweetPictureSide; ++x) {
                    const int ox = x - middle, oy = y - middle;
                    if (ox * ox + oy * oy > 12 * 12) continue;
                    ++compared;
                    ASSERT_EQ(picture[y * kSweetPictureSide + x], frame.at(x + dx, y + dy))
                        << (s.brown ? "brown" : "green") << (aid ? " with" : " without") << " the aid at " << x
                        << "," << y;
                }
            }
            EXPECT_GT(compared, 400);
        }
        // The kinds look unlike each other, and the aid's look unlike the plain one.
        EXPECT_NE(std::memcmp(looks[0], looks[1], sizeof looks[0]), 0);
    }
    uint32_t plain[kSweetPictureSide * kSweetPictureSide], aided[kSweetPictureSide * kSweetPictureSide];
    for (const bool brown : {false, true}) {
        ASSERT_TRUE(DrawSweetPicture(brown, false, plain));
        ASSERT_TRUE(DrawSweetPicture(brown, true, aided));
        EXPECT_NE(std::memcmp(plain, aided, sizeof plain), 0) << brown;
    }
}

}  // namespace
