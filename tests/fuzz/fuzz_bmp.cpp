// The picture loading path: the BMP reader, then the texture conversion the game applies to
// its sprite sheet (purple 0x800080 made see-through, the picture resampled to 128 x 128).
// Whatever the bytes, either both fail, or the picture's size is one the file can hold and the
// texture is 128 x 128 of the picture's own pixels, with no purple left.
#include <vector>

#include "graphics/draw.h"
#include "platform/picture.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

constexpr uint32_t kKey = 0xFF800080u;
constexpr uint32_t kSide = 128;

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

#if defined(__clang__)
#define NOT_COVERED __attribute__((no_sanitize("coverage")))
#else
#define NOT_COVERED
#endif

// A plain hash set of the picture's pixels, kept out of the fuzzer's coverage: it checks, it
// is not under test. `mask` is the table size less one, the size a power of two.
NOT_COVERED size_t Place(const uint32_t* table, const uint8_t* used, size_t mask, uint32_t v) {
    size_t at = (v * 0x9E3779B1u) & mask;
    while (used[at] && table[at] != v) at = (at + 1) & mask;
    return at;
}

// Whether every texel is one of the picture's pixels, purple turned into clear black.
NOT_COVERED bool TexelsFromPicture(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& texels) {
    size_t slots = 16;
    while (slots < 2 * pixels.size()) slots *= 2;
    std::vector<uint32_t> tableStore(slots);
    std::vector<uint8_t> usedStore(slots);
    uint32_t* table = tableStore.data();
    uint8_t* used = usedStore.data();
    const uint32_t* px = pixels.data();
    for (size_t i = 0, n = pixels.size(); i < n; ++i) {
        const uint32_t v = px[i] == kKey ? 0 : px[i];
        const size_t at = Place(table, used, slots - 1, v);
        used[at] = 1;
        table[at] = v;
    }
    const uint32_t* tx = texels.data();
    for (size_t i = 0, n = texels.size(); i < n; ++i)
        if (tx[i] == kKey || !used[Place(table, used, slots - 1, tx[i])]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a device the holder still keeps texture slots: LoadTexture needs only those.
    static Cdraw* draw = new Cdraw(nullptr);
    const char* path = fuzz::WriteInput(data, size, ".bmp");

    platform::Image image;
    const bool loaded = platform::LoadBmp(path, image);
    draw->LoadTexture(1, path, kSide, kSide, kKey);
    TextureSlot& slot = draw->textures[1];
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
    FUZZ_CHECK(TexelsFromPicture(image.pixels, level.color));
    // Each run leaves nothing behind, so the fuzzer's leak check has nothing to look into.
    delete draw->textures[1].texture;
    draw->textures[1].texture = nullptr;
    return 0;
}
