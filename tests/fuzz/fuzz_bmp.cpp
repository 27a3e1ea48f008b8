// The picture loading path: the BMP reader, then the texture conversion the game applies to
// its sprite sheet (purple 0x800080 made see-through, the picture resampled to 128 x 128).
// Whatever the bytes, either both fail, or the picture's size is one the file can hold and the
// texture is 128 x 128 of the picture's own pixels, with no purple left.
#include <algorithm>
#include <vector>

#include "graphics/draw.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

constexpr uint32_t kKey = 0xFF800080u;
constexpr uint32_t kSide = 128;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a device the holder still keeps texture slots: LoadTexture needs only those.
    static Cdraw* draw = new Cdraw(nullptr);
    const char* path = fuzz::WriteInput(data, size, ".bmp");

    platform::Image image;
    const bool loaded = platform::LoadBmp(path, image);
    draw->LoadTexture(1, path, kSide, kSide, kKey);
    const TextureSlot& slot = draw->textures[1];
    FUZZ_CHECK(loaded == (slot.texture != nullptr));
    if (!loaded) return 0;

    FUZZ_CHECK(image.width >= 1 && image.width <= 16384 && image.height >= 1 && image.height <= 16384);
    FUZZ_CHECK(image.pixels.size() == size_t(image.width) * size_t(image.height));
    // The core header keeps its depth at byte 24, the others at byte 28; every row takes at
    // least a whole number of 32-bit words.
    FUZZ_CHECK(size >= 26);
    const uint32_t bits = Read16(data + (Read16(data + 14) == 12 ? 24 : 28));
    const uint64_t stride = (uint64_t(image.width) * bits + 31) / 32 * 4;
    FUZZ_CHECK(stride * uint64_t(image.height) <= size);
    if (bits != 32)
        for (uint32_t px : image.pixels) FUZZ_CHECK((px >> 24) == 0xFF);

    FUZZ_CHECK(slot.info.width == uint32_t(image.width) && slot.info.height == uint32_t(image.height));
    const platform::Surface& level = slot.texture->level0;
    FUZZ_CHECK(level.width == int(kSide) && level.height == int(kSide));
    FUZZ_CHECK(level.color.size() == size_t(kSide) * kSide);
    // Every texel is one of the picture's pixels, purple turned into clear black.
    std::vector<uint32_t> keyed = image.pixels;
    for (uint32_t& px : keyed)
        if (px == kKey) px = 0;
    std::sort(keyed.begin(), keyed.end());
    for (uint32_t texel : level.color) {
        FUZZ_CHECK(texel != kKey);
        FUZZ_CHECK(std::binary_search(keyed.begin(), keyed.end(), texel));
    }
    return 0;
}
