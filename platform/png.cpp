/*
 * Encodes a frame row by row through libpng into a WholeFile and commits it only after the last
 * chunk is written. Each failure path returns before Commit, and libpng's own errors arrive there
 * by a long jump.
 */
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/file.h"
#include "platform/picture.h"

namespace platform {

bool WritePng(const char* path, const uint32_t* argb, int width, int height, int pitch) {
    // Written whole or not at all: a full disk leaves no cut picture behind.
    WholeFile whole(path);
    FILE* file = whole.file();
    if (!file) {
        return false;
    }
    // The caller says what failed, in one line: libpng's own words stay off the terminal.
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); },
        [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Built before setjmp, so the row is still alive when an error jumps back and is freed by the
    // normal return.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // The pitch counts pixels, not bytes, and may exceed the width.
        const uint32_t* src = argb + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            // Alpha is dropped: 0x80FF4020 is stored as the bytes FF 40 20.
            row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return whole.Commit();
}

}  // namespace platform
