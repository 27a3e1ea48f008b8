// Where a finished frame goes in the window, and the window's copy of it: the 640 x 480
// picture scaled by a whole factor into the window's own 32-bit pixels, the shared-memory image
// the window system shows, centred on black.
#pragma once

#include <cstdint>

struct SDL_Surface;

namespace platform {

// Where a frame lands on an output of a given size in real pixels: scaled by the largest
// whole factor that fits (at least 1, a smaller output crops), centred; the rest is black.
struct FramePlacement {
    int scale = 1;
    int x = 0, y = 0, w = 0, h = 0;
};
FramePlacement PlaceFrame(int outputWidth, int outputHeight, int frameWidth, int frameHeight);

// Draws a frame into a window's surface as the window shows it: placed by PlaceFrame, each
// pixel a block of whole pixels, black around it.
void DrawFrameOnSurface(SDL_Surface* surface, const uint32_t* argb, int width, int height, int pitch);


// Copies `width` x `height` pixels of 0xAARRGGBB from `frame` (pitch in pixels) into `out`
// (`outWidth` x `outHeight`, pitch in pixels), each pixel made opaque and grown to a `scale` x
// `scale` block, the first block's top left at (x, y) of `out`. Blocks that do not fall whole
// inside `out` are left out (a frame is scaled only where it fits, so only an unscaled frame on
// a smaller window loses its edges); the rest of `out` is not touched.
void CopyFrameScaled(const uint32_t* frame, int width, int height, int pitch, uint32_t* out, int outWidth,
                     int outHeight, int outPitch, int scale, int x, int y);

}  // namespace platform
