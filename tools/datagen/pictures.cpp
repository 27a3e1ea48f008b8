// The pictures: the player's sprite sheet, the sweet, the smoke behind the playfield and the
// icon. The sprite and the icon are pixel art written out below; the sweet and the smoke are
// computed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/datagen/datagen.h"

namespace datagen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kColorKey = 0xFF800080;  // the sheet's background, made transparent by the game

// The worker, facing right: a yellow hard hat, overalls and boots. Body rows are shared by all
// frames; the legs differ. The outline is added around the drawing afterwards.
constexpr const char* kBody[24] = {
    "................................",
    "................................",
    "............yyyyyyy.............",
    "..........yyYYYyyyyyy...........",
    ".........yYYYyyyyyyyyy..........",
    "........yyYYyyyyyyyyyyy.........",
    "........yyyyyyyyyyyyyyy.........",
    ".......oooooooooooooooooooo.....",
    "........hhhsssssssssssss........",
    "........hhsssssssssssssss.......",
    "........hsssssssessssesss.......",
    "........hsssssssessssesss.......",
    "........Sssssssssssssssss.......",
    "........Ssssssppsssssspps.......",
    ".........Ssssssssssmmssss.......",
    "..........SSssssssssssss........",
    "...........rrrrrrrrrrrr.........",
    ".........rrrbrrrrrrrbrrr........",
    ".........rrrbbbbbbbbbrrr........",
    ".........rrbbbbbbbbbbbrr........",
    ".........ggbbbbbbllbbbgg........",
    ".........ggbbbbbbbbbbbgg........",
    "...........bbbbbbbbbbb..........",
    "...........BBBBBBBBBBB..........",
};

constexpr const char* kLegsStanding[8] = {
    "...........bbbbb.bbbbb..........",
    "...........bbbbb.bbbbb..........",
    "...........BBBBB.BBBBB..........",
    "...........nnnnn.nnnnnn.........",
    "...........nnnnnn.nnnnnn........",
    "................................",
    "................................",
    "................................",
};

// Walking: the far leg steps out while the near one is planted, then the other way round.
constexpr const char* kLegsStepA[8] = {
    "...........bbbbb.bbbbb..........",
    "...........BBBBB.bbbbb..........",
    "...........nnnnnnbbbbb..........",
    "...........nnnnnnBBBBB..........",
    ".................nnnnnn.........",
    ".................nnnnnnn........",
    "................................",
    "................................",
};

constexpr const char* kLegsStepB[8] = {
    "...........bbbbb.bbbbb..........",
    "...........bbbbb.BBBBB..........",
    "...........bbbbb.nnnnnnn........",
    "...........BBBBB.nnnnnnn........",
    "..........nnnnnn................",
    "..........nnnnnnn...............",
    "................................",
    "................................",
};

uint32_t CharaColor(char c) {
    switch (c) {
    case 'y': return 0xFFF4C430;  // hat
    case 'Y': return 0xFFFFF2A8;  // hat shine
    case 'o': return 0xFFC88A18;  // hat brim
    case 'h': return 0xFF6A3A1E;  // hair
    case 's': return 0xFFFAD2AA;  // skin
    case 'S': return 0xFFE6A47C;  // skin in shade
    case 'e': return 0xFF1E1E46;  // eyes
    case 'w': return 0xFFFFFFFF;  // eye shine
    case 'p': return 0xFFF29090;  // cheeks
    case 'm': return 0xFFC03C3C;  // mouth
    case 'r': return 0xFFE2582E;  // shirt
    case 'b': return 0xFF3A74D2;  // overalls
    case 'B': return 0xFF27519E;  // overalls in shade
    case 'l': return 0xFFF4E070;  // buckle
    case 'g': return 0xFFF2F2F2;  // gloves
    case 'n': return 0xFF6A3A1A;  // boots
    default: return kColorKey;
    }
}

constexpr uint32_t kOutline = 0xFF2A1A2E;

void DrawCell(Picture& sheet, int cell, const char* const legs[8], int armLift, bool mirror) {
    Picture art(32, 32, kColorKey);
    for (int y = 0; y < 32; ++y) {
        const char* row = y < 24 ? kBody[y] : legs[y - 24];
        if (std::strlen(row) != 32) Fail("sprite row of the wrong width");
        for (int x = 0; x < 32; ++x) art.at(x, y) = CharaColor(row[x]);
    }
    // The swinging arm: the gloves on one side move up a row.
    if (armLift != 0) {
        const int x0 = armLift < 0 ? 9 : 21;
        for (int x = x0; x < x0 + 2; ++x) {
            art.at(x, 19) = art.at(x, 20);
            art.at(x, 20) = art.at(x, 21);
            art.at(x, 21) = 0xFF3A74D2;
        }
    }
    Picture outlined = art;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (art.at(x, y) != kColorKey) continue;
            const bool edge = (x > 0 && art.at(x - 1, y) != kColorKey) ||
                              (x < 31 && art.at(x + 1, y) != kColorKey) ||
                              (y > 0 && art.at(x, y - 1) != kColorKey) ||
                              (y < 31 && art.at(x, y + 1) != kColorKey);
            if (edge) outlined.at(x, y) = kOutline;
        }
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            sheet.at(cell * 32 + (mirror ? 31 - x : x), y) = outlined.at(x, y);
}

// Smooth value noise, repeating every `period` lattice cells along z.
uint32_t Hash(int x, int y, int z, uint32_t seed) {
    uint32_t h = seed;
    h ^= uint32_t(x) * 0x8DA6B343u;
    h ^= uint32_t(y) * 0xD8163841u;
    h ^= uint32_t(z) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, int z, int period, uint32_t seed) {
    z %= period;
    if (z < 0) z += period;
    return double(Hash(x, y, z, seed) >> 8) / double(1u << 24);
}

double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double ValueNoise(double x, double y, double z, int period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int ix = int(fx), iy = int(fy), iz = int(fz);
    const double u = Fade(x - fx), v = Fade(y - fy), w = Fade(z - fz);
    auto at = [&](int dx, int dy, int dz) { return Lattice(ix + dx, iy + dy, iz + dz, period, seed); };
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    const double x00 = mix(at(0, 0, 0), at(1, 0, 0), u), x10 = mix(at(0, 1, 0), at(1, 1, 0), u);
    const double x01 = mix(at(0, 0, 1), at(1, 0, 1), u), x11 = mix(at(0, 1, 1), at(1, 1, 1), u);
    return mix(mix(x00, x10, v), mix(x01, x11, v), w);
}

// Five octaves, all morphing at the same slow pace along z so fine detail does not flicker.
double Fbm(double x, double y, double z, int period, uint32_t seed) {
    double sum = 0.0, amp = 0.5, norm = 0.0;
    for (int o = 0; o < 5; ++o) {
        sum += amp * ValueNoise(x, y, z, period, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.45;
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 5.7;
    }
    return sum / norm;
}

uint32_t Rgb(double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

}  // namespace

Picture DrawChara() {
    Picture sheet(192, 32, kColorKey);
    // Cells 3 to 5 face right; 0 to 2 are their mirror images.
    DrawCell(sheet, 3, kLegsStanding, 0, false);
    DrawCell(sheet, 4, kLegsStepA, -1, false);
    DrawCell(sheet, 5, kLegsStepB, 1, false);
    DrawCell(sheet, 2, kLegsStanding, 0, true);
    DrawCell(sheet, 0, kLegsStepA, -1, true);
    DrawCell(sheet, 1, kLegsStepB, 1, true);
    return sheet;
}

namespace {

// A glossy round bonbon with a drizzle across its top, in near-white greys: the game tints it
// brown or green. Outside the ball the alpha is 0; the rim is anti-aliased. Striped, it has
// four dark stripes from pole to pole, clear of its middle, which tell its kind without colour.
Picture DrawBonbon(bool striped) {
    constexpr int kSize = 128;
    constexpr double kRadius = 58.0;
    constexpr int kSub = 4;
    Picture out(kSize, kSize, 0x00000000);
    const double lx = -0.48, ly = -0.58, lz = 0.66;  // light from the upper left, in front
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            double sum = 0.0;
            int covered = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const double x = (px + (sx + 0.5) / kSub - kSize / 2.0) / kRadius;
                    const double y = (py + (sy + 0.5) / kSub - kSize / 2.0) / kRadius;
                    const double r2 = x * x + y * y;
                    if (r2 >= 1.0) continue;
                    ++covered;
                    const double z = std::sqrt(1.0 - r2);
                    // Drizzle: three wavy bands across the upper half, standing slightly proud.
                    double albedo = 0.8;
                    // Measured on the ball's surface (latitude, longitude) so they wrap round it.
                    const double lat = std::asin(y), lon = std::atan2(x, z);
                    for (int band = 0; band < 3; ++band) {
                        const double centre = -0.75 + 0.36 * band + 0.1 * std::sin(lon * 5.0 + band * 1.9);
                        const double d = std::fabs(lat - centre);
                        if (d < 0.09) albedo = 1.0 - 0.1 * (d / 0.09);
                    }
                    if (striped) {
                        // Two stripes each side of the middle, where a 32-pixel sweet shows
                        // them about 3 pixels wide with 3 to 4 pixels between.
                        for (const double centre : {-1.12, -0.42, 0.42, 1.12}) {
                            if (std::fabs(lon - centre) < 0.12) albedo = 0.12;
                        }
                    }
                    const double diffuse = std::max(0.0, x * lx + y * ly + z * lz);
                    // Half vector between the light and the viewer, for a soft shine.
                    const double hx = lx, hy = ly, hz = lz + 1.0;
                    const double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
                    const double specular = std::pow(std::max(0.0, (x * hx + y * hy + z * hz) / hn), 40.0);
                    const double rim = 0.72 + 0.28 * z;  // darker toward the lower-right edge
                    double v = albedo * (0.5 + 0.6 * diffuse) * rim + 0.5 * specular;
                    // A faint bounce light along the lower right keeps the edge round.
                    v += 0.06 * std::max(0.0, x * 0.6 + y * 0.6) * (1.0 - z);
                    sum += std::min(1.0, v);
                }
            }
            if (covered == 0) continue;
            const double v = sum / covered;
            const uint32_t alpha = uint32_t(std::lround(255.0 * covered / (kSub * kSub)));
            out.at(px, py) = (alpha << 24) | (Rgb(v, v, v) & 0x00FFFFFF);
        }
    }
    return out;
}

}  // namespace

Picture DrawRock() { return DrawBonbon(false); }

Picture DrawStripedRock() { return DrawBonbon(true); }

Picture DrawSmoke(int frame) {
    // Frames 1 to 16 are one turn of a loop along the noise's repeating z axis, with a small
    // circular drift, so frame 16 joins frame 1 as smoothly as any two neighbours.
    constexpr int kSize = 256;
    constexpr int kPeriod = 2;
    const double t = (frame - 1) / 16.0;
    const double z = t * kPeriod;
    const double driftX = 0.25 * std::cos(2.0 * kPi * t), driftY = 0.25 * std::sin(2.0 * kPi * t);
    Picture out(kSize, kSize, 0xFF000000);
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            const double x = px / 64.0 + driftX, y = py / 64.0 + driftY;
            // Warp the coordinates by a second field so the smoke curls.
            const double qx = Fbm(x, y, z, kPeriod, 11u);
            const double qy = Fbm(x + 5.2, y + 1.3, z, kPeriod, 23u);
            double v = Fbm(x + 1.3 * qx, y + 1.3 * qy, z, kPeriod, 37u);
            v = std::clamp((v - 0.22) / 0.58, 0.0, 1.0);
            v = v * v * (3.0 - 2.0 * v);
            // Deep violet in the gaps, lilac grey where the smoke is thick.
            const double r = 0.07 + 0.62 * v + 0.12 * v * v;
            const double g = 0.04 + 0.50 * v + 0.16 * v * v;
            const double b = 0.12 + 0.62 * v + 0.10 * v * v;
            out.at(px, py) = Rgb(r, g, b);
        }
    }
    return out;
}

// The icon: the worker's face under its hard hat, on a violet tile with rounded corners.
constexpr const char* kIcon[32] = {
    "...::::::::::::::::::::::::::...",
    "..::::::::::::::::::::::::::::..",
    ".::::::::::::::::::::::::::::::.",
    ".:::::::::::yyyyyyyy:::::::::::.",
    "::::::::::yyYYYyyyyyyy::::::::::",
    ":::::::::yYYYyyyyyyyyyy:::::::::",
    "::::::::yYYyyyyyyyyyyyyy::::::::",
    ":::::::yyYyyyyyyyyyyyyyyy:::::::",
    ":::::::yyyyyyyyyyyyyyyyyy:::::::",
    "::::::yyyyyyyyyyyyyyyyyyyy::::::",
    "::::oooooooooooooooooooooooo::::",
    ":::::kkkkkkkkkkkkkkkkkkkkkk:::::",
    "::::khhhsssssssssssssssshhhk::::",
    "::::khhsssssssssssssssssshhk::::",
    "::::khsssssssssssssssssssshk::::",
    "::::ksssswesssssssssswessssk::::",
    "::::ksssseesssssssssseessssk::::",
    "::::ksssseesssssssssseessssk::::",
    "::::kssssssssssssssssssssssk::::",
    "::::kspppsssssssssssssspppsk::::",
    "::::ksppsssssmmmmmmsssssppsk::::",
    ":::::kssssssssmmmmssssssssk:::::",
    ":::::kksssssssssssssssssskk:::::",
    "::::::kkSSssssssssssssSSkk::::::",
    ":::::::rkkkSSSSSSSSSSkkkr:::::::",
    "::::::rrrrrkkkkkkkkkkrrrrr::::::",
    ":::::rrrbbbrrrrrrrrrrbbbrrr:::::",
    ".::::rrrbbbbbbbbbbbbbbbbrrr::::.",
    ".:::rrrrbbbbbbbbbbbbbbbbrrrr:::.",
    ".::rrrrrbbbbbbbbbbbbbbbbrrrrr::.",
    "..:rrrrrbbbbbbbbbbbbbbbbrrrrr:..",
    "...rrrrrbbbbbbbbbbbbbbbbrrrrr...",
};

constexpr char kIconKeys[17] = ".:kyYoshSewpmbrl";

IndexedPicture DrawIcon() {
    IndexedPicture icon;
    icon.width = 32;
    icon.height = 32;
    const uint32_t palette[16] = {
        0x000000,  // . corners (transparent in the PNG)
        0x4A3488,  // : the tile
        0x2A1A2E,  // k outline
        0xF4C430,  // y hat
        0xFFF2A8,  // Y hat shine
        0xC88A18,  // o hat brim
        0xFAD2AA,  // s skin
        0x6A3A1E,  // h hair
        0xE6A47C,  // S skin in shade
        0x1E1E46,  // e eyes
        0xFFFFFF,  // w eye shine
        0xF29090,  // p cheeks
        0xC03C3C,  // m mouth
        0x3A74D2,  // b overalls
        0xE2582E,  // r shirt
        0x6A52B8,  // l tile highlight
    };
    std::memcpy(icon.palette, palette, sizeof palette);
    for (int y = 0; y < 32; ++y) {
        if (std::strlen(kIcon[y]) != 32) Fail("icon row of the wrong width");
        for (int x = 0; x < 32; ++x) {
            const char* key = std::strchr(kIconKeys, kIcon[y][x]);
            if (!key || !*key) Fail("icon pixel outside the palette");
            icon.indices.push_back(uint8_t(key - kIconKeys));
        }
    }
    return icon;
}

Picture IconPicture(const IndexedPicture& icon) {
    Picture out(icon.width, icon.height, 0);
    for (int i = 0; i < icon.width * icon.height; ++i) {
        const uint8_t index = icon.indices[i];
        out.pixels[i] = index == 0 ? 0x00000000u : 0xFF000000u | icon.palette[index];
    }
    return out;
}

}  // namespace datagen
