// Shared pieces of the data generator: pictures in memory, the file encoders, and the makers
// of each piece of the game's data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

// A picture being drawn: 0xAARRGGBB, row by row from the top.
struct Picture {
    Picture(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// A picture of palette indices, for the 16-colour icon.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
    uint32_t palette[16] = {};  // 0x00RRGGBB
};

[[noreturn]] void Fail(const std::string& why);

// Little-endian writers shared by the BMP and WAV encoders.
void Put16(Bytes& out, uint32_t v);
void Put32(Bytes& out, uint32_t v);
void PutText(Bytes& out, const char* text);

Bytes EncodeBmp24(const Picture& picture);
// 32 bits per pixel with a straight alpha channel, BITMAPV4 header.
Bytes EncodeBmp32(const Picture& picture);
Bytes EncodeBmp4(const IndexedPicture& picture);
// The sizes of the Windows icon file, in pixels. The icon's own size stays its 16-colour
// picture; the others are true colour with alpha, the largest a PNG.
constexpr int kIconSizes[] = {16, 24, 32, 48, 256};
// The icon at `size` pixels square: enlarged by the largest whole factor that fits, centred on
// see-through; below its own size, every pixel one of its pixels (none blended).
Picture IconAtSize(const IndexedPicture& icon, int size);
Bytes EncodeIco(const IndexedPicture& icon);
// RGBA; `scale` repeats every pixel scale x scale times (nearest neighbour).
Bytes EncodePng(const Picture& picture, int scale);
// One square of side 1 per pixel, in a view box the picture's size; pixels opaque or clear.
Bytes EncodeSvg(const Picture& picture);

Picture DrawChara();
Picture DrawRock();
// The sweet with the stripes of the colour aid (perumia --colour-aid).
Picture DrawStripedRock();
Picture DrawSmoke(int frame);  // frame 1 to 16
IndexedPicture DrawIcon();
// The icon in colour; palette index 0 (the corners) is transparent.
Picture IconPicture(const IndexedPicture& icon);

// Ogg Vorbis at 44100 Hz from interleaved samples in -1..1.

Bytes MakeMusic();
Bytes MakeChangeEffect();
Bytes MakeHitEffect();
Bytes MakeKeyNames();
// C++ source of the code page 932 table (platform/shift_jis.h), from the machine's iconv.
std::string MakeShiftJisSource();

// Seed inputs for the fuzz targets of the game's readers, one folder per reader under `dir`
// (wav, ogg, bmp, keynames, script), each file handed to `write`.
void MakeCorpus(const std::filesystem::path& dir,
                const std::function<void(const std::filesystem::path&, const Bytes&)>& write);

}  // namespace datagen
