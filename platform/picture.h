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

// Reads a BMP file (1, 4, 8, 24 or 32 bits per pixel). A 32-bit file keeps its fourth byte as
// alpha when any pixel's fourth byte is non-zero, otherwise it loads opaque. False for a
// missing, truncated or corrupt file, or one whose header claims absurd dimensions.
bool LoadBmp(const char* path, Image& out);
// The same reader decoding the pixels itself instead of through SDL2, as the WebAssembly build
// does: the same pixels and the same verdicts.
bool LoadBmpWithoutSdl(const char* path, Image& out);
// Lets go of what reading pictures keeps for the calling thread (SDL2's error text): a thread
// other than the main one that read pictures calls it before it ends.
void EndPictureThread();

// Writes 0xAARRGGBB pixels as an RGB PNG. False on any failure.
bool WritePng(const char* path, const uint32_t* argb, int width, int height, int pitch);

}  // namespace platform
