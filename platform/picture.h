// Pictures in and out: the BMP files the game's textures load from, and PNG files of frames.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Decoded picture, 0xAARRGGBB, row by row from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// A larger picture file is refused unread: a 32-bit picture of 2^24 pixels, the most a picture
// may have, fits.
constexpr uint64_t kMaxBmpFileBytes = 80u << 20;

// Reads a BMP file (1, 4, 8, 24 or 32 bits per pixel). A 32-bit file keeps its fourth byte as
// alpha when any pixel's fourth byte is non-zero, otherwise it loads opaque. False for a
// missing, truncated or corrupt file, or one whose header claims absurd dimensions.
bool LoadBmp(const char* path, Image& out);
// The same for a BMP file's bytes already in memory (the icon built into the executable).
bool DecodeBmp(const std::vector<uint8_t>& file, Image& out);

// Writes 0xAARRGGBB pixels as an RGB PNG, whole or not at all. False on any failure, with errno
// saying why.
bool WritePng(const char* path, const uint32_t* argb, int width, int height, int pitch);

}  // namespace platform
