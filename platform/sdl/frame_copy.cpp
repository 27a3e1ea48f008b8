#include "platform/sdl/frame_copy.h"

#include <SDL.h>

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

FramePlacement PlaceFrame(int outputWidth, int outputHeight, int frameWidth, int frameHeight) {
    FramePlacement p;
    if (frameWidth > 0 && frameHeight > 0) {
        p.scale = std::max(1, std::min(outputWidth / frameWidth, outputHeight / frameHeight));
    }
    p.w = frameWidth * p.scale;
    p.h = frameHeight * p.scale;
    p.x = (outputWidth - p.w) / 2;
    p.y = (outputHeight - p.h) / 2;
    return p;
}

// The black around a frame that does not fill the surface: the bands above and below, and
// beside it.
static void FillOutside(SDL_Surface* surface, const FramePlacement& place) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bands[] = {
        {0, 0, surface->w, place.y},
        {0, place.y + place.h, surface->w, surface->h - place.y - place.h},
        {0, place.y, place.x, place.h},
        {place.x + place.w, place.y, surface->w - place.x - place.w, place.h},
    };
    for (const SDL_Rect& band : bands) {
        if (band.w > 0 && band.h > 0) {
            SDL_FillRect(surface, &band, black);
        }
    }
}

void DrawFrameOnSurface(SDL_Surface* surface, const uint32_t* argb, int width, int height, int pitch) {
    const FramePlacement place = PlaceFrame(surface->w, surface->h, width, height);
    FillOutside(surface, place);
    const Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return;
        }
        CopyFrameScaled(argb, width, height, pitch, static_cast<uint32_t*>(surface->pixels), surface->w, surface->h,
                        surface->pitch / 4, place.scale, place.x, place.y);
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
    } else if (SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height,
                                                                       32, pitch * 4, SDL_PIXELFORMAT_RGB888)) {
        // Another screen format (16 bits, another order of colours): SDL converts.
        SDL_Rect target{place.x, place.y, place.w, place.h};
        if (place.scale == 1) {
            SDL_BlitSurface(frame, nullptr, surface, &target);
        } else {
            SDL_BlitScaled(frame, nullptr, surface, &target);  // nearest-neighbour
        }
        SDL_FreeSurface(frame);
    }
}

}  // namespace platform
