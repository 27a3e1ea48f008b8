// Shared pieces of the graphics tests: a device with the game's service on it, textures made
// in memory, and BMP files written by the tests themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/d3d.h"
#include "graphics/draw.h"
#include "platform/picture.h"

namespace gfxtest {

inline platform::PresentParameters GamePresent() { return GamePresentParameters(false, false); }

// The device and the graphics service as the game has them, the back buffer cleared the way
// the frame cycle clears it.
struct Scene {
    platform::Device device{GamePresent()};
    Cdraw draw{&device};

    Scene() { ClearFrame(); }
    void ClearFrame() { device.Clear(7, 0xFF000000u, 1.0f, 0); }
    uint32_t At(int x, int y) const { return draw.backBuffer->color[size_t(y) * 640 + x]; }
    // A texture placed straight into a slot; its info is its own size.
    void PutTexture(int slot, int width, int height, uint32_t (*texel)(int x, int y)) {
        auto* t = new platform::Texture{platform::Surface::MakeColor(width, height)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) t->level0.color[size_t(y) * width + x] = texel(x, y);
        delete draw.textures[slot].texture;
        draw.textures[slot].texture = t;
        draw.textures[slot].info = ImageInfo{uint32_t(width), uint32_t(height)};
    }
};

// Texel (x, y) carries its own coordinates, so a pixel tells which texel it shows (and none
// of them is the cleared frame's black).
inline uint32_t CoordTexel(int x, int y) { return 0xFF010000u | uint32_t(x) << 8 | uint32_t(y); }
inline int TexelX(uint32_t c) { return int((c >> 8) & 0xFF); }
inline int TexelY(uint32_t c) { return int(c & 0xFF); }

// A BMP file as bytes. Pixels are given top row first: palette indices for 1, 4 and 8 bits,
// 0xAARRGGBB for 24 bits (alpha dropped) and 32 bits (alpha written as the fourth byte).
struct BmpRecipe {
    int width = 0;
    int height = 0;
    int bpp = 24;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    bool topDown = false;
};

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline uint32_t Read16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
inline uint32_t Read32(const std::vector<uint8_t>& b, size_t at) { return Read16(b, at) | Read16(b, at + 2) << 16; }
inline void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

inline std::vector<uint8_t> MakeBmp(const BmpRecipe& s) {
    const size_t stride = (size_t(s.width) * s.bpp + 31) / 32 * 4;
    const uint32_t offset = 14 + 40 + uint32_t(s.palette.size()) * 4;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, uint32_t(offset + stride * s.height));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, uint32_t(s.width));
    Put32(b, uint32_t(s.topDown ? -s.height : s.height));
    Put16(b, 1);
    Put16(b, uint32_t(s.bpp));
    Put32(b, 0);  // no compression
    Put32(b, uint32_t(stride * s.height));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, uint32_t(s.palette.size()));
    Put32(b, 0);
    for (uint32_t c : s.palette) Put32(b, c);
    for (int row = 0; row < s.height; ++row) {
        int y = s.topDown ? row : s.height - 1 - row;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            uint32_t p = s.pixels[size_t(y) * s.width + x];
            if (s.bpp <= 8) {
                size_t bit = size_t(x) * s.bpp;
                line[bit / 8] |= uint8_t(p << (8 - s.bpp - bit % 8));
            } else {
                size_t at = size_t(x) * (s.bpp / 8);
                line[at] = uint8_t(p);
                line[at + 1] = uint8_t(p >> 8);
                line[at + 2] = uint8_t(p >> 16);
                if (s.bpp == 32) line[at + 3] = uint8_t(p >> 24);
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

inline std::string WriteFixture(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = testing::TempDir() + "perumia_gfx_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

}  // namespace gfxtest
