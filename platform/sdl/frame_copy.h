// The window's copy of a finished frame: the 640 x 480 picture scaled by a whole factor into
// the window's own 32-bit pixels, the shared-memory image the window system shows.
#pragma once

#include <cstdint>

namespace platform {

// Copies `width` x `height` pixels of 0xAARRGGBB from `frame` (pitch in pixels) into `out`
// (`outWidth` x `outHeight`, pitch in pixels), each pixel made opaque and grown to a `scale` x
// `scale` block, the first block's top left at (x, y) of `out`. Blocks that do not fall whole
// inside `out` are left out (a frame is scaled only where it fits, so only an unscaled frame on
// a smaller window loses its edges); the rest of `out` is not touched.
void CopyFrameScaled(const uint32_t* frame, int width, int height, int pitch, uint32_t* out, int outWidth,
                     int outHeight, int outPitch, int scale, int x, int y);

}  // namespace platform
