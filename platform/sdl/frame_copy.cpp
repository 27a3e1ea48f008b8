#include "platform/sdl/frame_copy.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {

// The screen has no use for the frame's alpha; an opaque pixel shows the same in a window with
// an alpha channel as in one without.
constexpr uint32_t kOpaque = 0xFF000000u;

// Frame pixels `first` to before `last` of a row, each written `kScale` times.
template <int kScale>
void WidenRow(const uint32_t* in, int first, int last, uint32_t* out) {
    for (int x = first; x < last; ++x) {
        const uint32_t pixel = in[x] | kOpaque;
        for (int k = 0; k < kScale; ++k) *out++ = pixel;
    }
}

// The common factors get a loop the compiler can unroll and vectorise.
void WidenRow(const uint32_t* in, int first, int last, int scale, uint32_t* out) {
    switch (scale) {
    case 1: WidenRow<1>(in, first, last, out); break;
    case 2: WidenRow<2>(in, first, last, out); break;
    case 3: WidenRow<3>(in, first, last, out); break;
    case 4: WidenRow<4>(in, first, last, out); break;
    default:
        for (int x = first; x < last; ++x) {
            const uint32_t pixel = in[x] | kOpaque;
            for (int k = 0; k < scale; ++k) *out++ = pixel;
        }
        break;
    }
}

// Along one axis, the blocks (of `count`, the first at `at`) that fall whole inside 0..size:
// indices `first` to before `last`.
void WholeBlocks(int at, int scale, int count, int size, int& first, int& last) {
    first = at >= 0 ? 0 : (-at + scale - 1) / scale;
    last = size - at < scale ? 0 : std::min(count, (size - at) / scale);
}

}  // namespace

void CopyFrameScaled(const uint32_t* frame, int width, int height, int pitch, uint32_t* out, int outWidth,
                     int outHeight, int outPitch, int scale, int x, int y) {
    if (scale < 1) return;
    int firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    WholeBlocks(x, scale, width, outWidth, firstColumn, lastColumn);
    WholeBlocks(y, scale, height, outHeight, firstRow, lastRow);
    if (firstColumn >= lastColumn || firstRow >= lastRow) return;
    const size_t lineBytes = static_cast<size_t>(lastColumn - firstColumn) * scale * 4;
    for (int row = firstRow; row < lastRow; ++row) {
        uint32_t* line = out + static_cast<ptrdiff_t>(y + row * scale) * outPitch + x + firstColumn * scale;
        WidenRow(frame + static_cast<ptrdiff_t>(row) * pitch, firstColumn, lastColumn, scale, line);
        // The other lines of the block repeat the first, still in the cache.
        for (int k = 1; k < scale; ++k) std::memcpy(line + static_cast<ptrdiff_t>(k) * outPitch, line, lineBytes);
    }
}

}  // namespace platform
