// BMP pictures, read here on every platform: the header, the palette and every palette index
// are checked against the file, then the pixels are decoded.
#include <cstdio>
#include <string>

#include "platform/file.h"
#include "platform/picture.h"

namespace platform {

namespace {

constexpr int kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t(1) << 24;      // 64 MiB once decoded

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

bool ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    std::string name(path);
    for (char& c : name)
        if (c == '\\') c = '/';  // the game writes its data paths the Windows way
    return ReadFileWithin(name.c_str(), kMaxBmpFileBytes, out, true) == FileRead::Read;
}

// What the header says, once it has been found to be consistent with the file.
struct BmpLayout {
    int width = 0;
    int height = 0;  // rows
    bool bottomUp = true;
    int bpp = 0;
    size_t pixelOffset = 0;
    size_t stride = 0;
    size_t paletteOffset = 0;
    size_t paletteEntry = 4;  // bytes per palette entry: 3 in the old 12-byte header
    bool alphaByte = false;  // 32 bits: the fourth byte may carry alpha
};

bool CheckHeader(const std::vector<uint8_t>& file, BmpLayout& out) {
    const size_t size = file.size();
    if (size < 14 + 12 || file[0] != 'B' || file[1] != 'M') return false;
    const uint8_t* p = file.data();
    const uint64_t pixelOffset = Read32(p + 10);
    const uint32_t headerSize = Read32(p + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
        headerSize != 108 && headerSize != 124)
        return false;
    if (14 + uint64_t(headerSize) > size) return false;

    int64_t width, height;
    uint32_t planes, bpp, compression = 0, colorsUsed = 0;
    size_t paletteEntry = 4;
    if (headerSize == 12) {
        width = Read16(p + 18);
        height = Read16(p + 20);
        planes = Read16(p + 22);
        bpp = Read16(p + 24);
        paletteEntry = 3;
    } else {
        width = int32_t(Read32(p + 18));
        height = int32_t(Read32(p + 22));
        planes = Read16(p + 26);
        bpp = Read16(p + 28);
        compression = Read32(p + 30);
        colorsUsed = Read32(p + 46);
    }
    if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) return false;
    out.bottomUp = height > 0;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (uint64_t(width) * uint64_t(height) > kMaxPixels) return false;

    size_t afterHeader = 14 + headerSize;
    out.alphaByte = bpp == 32;
    if (compression == 3) {
        // Bit fields: only the ordinary 8-bit channel layout, 32 bits per pixel.
        if (bpp != 32) return false;
        const uint8_t* masks = p + 14 + 40;
        if (headerSize == 40) {
            if (afterHeader + 12 > size) return false;
            afterHeader += 12;
        }
        if (Read32(masks) != 0x00FF0000u || Read32(masks + 4) != 0x0000FF00u ||
            Read32(masks + 8) != 0x000000FFu)
            return false;
        uint32_t alphaMask = headerSize >= 56 ? Read32(masks + 12) : 0;
        if (alphaMask != 0 && alphaMask != 0xFF000000u) return false;
        out.alphaByte = alphaMask != 0;
    } else if (compression != 0) {
        return false;
    }

    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4;
    if (pixelOffset < afterHeader || pixelOffset + stride * uint64_t(height) > size) return false;

    if (bpp <= 8) {
        uint32_t colors = colorsUsed ? colorsUsed : (1u << bpp);
        if (colors > (1u << bpp) || afterHeader + uint64_t(colors) * paletteEntry > pixelOffset) return false;
        // Every index must name a palette entry.
        const uint32_t mask = (1u << bpp) - 1;
        for (int64_t y = 0; y < height; ++y) {
            const uint8_t* row = p + pixelOffset + y * stride;
            for (int64_t x = 0; x < width; ++x) {
                uint64_t bit = uint64_t(x) * bpp;
                uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & mask;
                if (index >= colors) return false;
            }
        }
    }
    out.width = int(width);
    out.height = int(height);
    out.bpp = int(bpp);
    out.pixelOffset = size_t(pixelOffset);
    out.stride = size_t(stride);
    out.paletteOffset = afterHeader;
    out.paletteEntry = paletteEntry;
    return true;
}

// The checked file's pixels as 0xFFRRGGBB, row by row from the top.
void DecodePixels(const std::vector<uint8_t>& file, const BmpLayout& layout, Image& out) {
    out.width = layout.width;
    out.height = layout.height;
    out.pixels.resize(size_t(layout.width) * layout.height);
    const uint8_t* palette = file.data() + layout.paletteOffset;
    auto colour = [](const uint8_t* bgr) {
        return 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
    };
    for (int y = 0; y < layout.height; ++y) {
        const size_t stored = layout.bottomUp ? size_t(layout.height - 1 - y) : size_t(y);
        const uint8_t* row = file.data() + layout.pixelOffset + stored * layout.stride;
        uint32_t* dst = &out.pixels[size_t(y) * layout.width];
        for (int x = 0; x < layout.width; ++x) {
            if (layout.bpp <= 8) {
                const size_t bit = size_t(x) * layout.bpp;
                const uint32_t index = (row[bit / 8] >> (8 - layout.bpp - bit % 8)) & ((1u << layout.bpp) - 1);
                dst[x] = colour(palette + index * layout.paletteEntry);
            } else {
                dst[x] = colour(row + size_t(x) * (layout.bpp / 8));
            }
        }
    }
}

// Alpha as the game's picture loader has it: a 32-bit picture keeps its fourth byte when any
// pixel's is non-zero, every other picture is opaque.
void SetAlpha(const std::vector<uint8_t>& file, const BmpLayout& layout, Image& out) {
    bool keepAlpha = false;
    auto fourthByte = [&](int x, int y) {
        size_t row = layout.bottomUp ? size_t(layout.height - 1 - y) : size_t(y);
        return file[layout.pixelOffset + row * layout.stride + size_t(x) * 4 + 3];
    };
    if (layout.alphaByte)
        for (int y = 0; y < layout.height && !keepAlpha; ++y)
            for (int x = 0; x < layout.width && !keepAlpha; ++x) keepAlpha = fourthByte(x, y) != 0;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            uint32_t& px = out.pixels[size_t(y) * layout.width + x];
            px = (px & 0x00FFFFFFu) | (keepAlpha ? uint32_t(fourthByte(x, y)) << 24 : 0xFF000000u);
        }
}

}  // namespace

bool DecodeBmp(const std::vector<uint8_t>& file, Image& out) {
    BmpLayout layout;
    if (!CheckHeader(file, layout)) return false;
    DecodePixels(file, layout, out);
    SetAlpha(file, layout, out);
    return true;
}

bool LoadBmp(const char* path, Image& out) {
    std::vector<uint8_t> file;
    return ReadWholeFile(path, file) && DecodeBmp(file, out);
}

}  // namespace platform
