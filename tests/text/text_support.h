// Small helpers shared by the text tests.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/device/device.h"
#include "platform/font.h"

// Lets a text test hold a font for one scope and examine the pixels of a surface. A test starts
// from a surface filled with one colour; FindInk then gives the bounds of whatever differs from
// that colour, and BrightestPixel picks the strongest colour found. FontHandle destroys its font
// when it leaves scope and cannot be copied, so two handles never destroy the same font.
class FontHandle {
public:
    explicit FontHandle(int height) : font_(platform::CreateFont(height, platform::ANSI_CHARSET, "asd")) {}
    ~FontHandle() { platform::DestroyFont(font_); }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;
    platform::Font* get() const { return font_; }

private:
    platform::Font* font_;
};

inline platform::Surface BlackSurface(int width, int height, uint32_t color = 0xFF000000) {
    platform::Surface surface;
    surface.width = width;
    surface.height = height;
    surface.color.assign(static_cast<size_t>(width) * height, color);
    return surface;
}

// The box of pixels that differ from the background; right and bottom exclusive.
struct Ink {
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A negative rowTo means down to the bottom edge. Rows are not clamped, so both limits must lie
// within the surface. Alpha counts in the comparison too.
inline Ink FindInk(const platform::Surface& surface, uint32_t background, int rowFrom = 0,
                   int rowTo = -1) {
    Ink ink;
    if (rowTo < 0) {
        rowTo = surface.height;
    }
    for (int y = rowFrom; y < rowTo; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            if (surface.color[static_cast<size_t>(y) * surface.width + x] == background) {
                continue;
            }
            if (!ink.any) {
                // The first differing pixel sets the box, since the zero defaults would hold left
                // and top at 0 under min. A lone pixel at (5, 3) gives 5, 3, 6, 4.
                ink = {true, x, y, x + 1, y + 1};
            }
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x + 1);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    return ink;
}

// The pixel with the highest red, green and blue sum.
inline uint32_t BrightestPixel(const platform::Surface& surface) {
    uint32_t best = 0;
    // Starts below the lowest possible sum, so even a black pixel is taken with its alpha; an
    // empty surface returns 0.
    int bestSum = -1;
    for (uint32_t pixel : surface.color) {
        const int sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
        if (sum > bestSum) {
            bestSum = sum;
            best = pixel;
        }
    }
    return best;
}
