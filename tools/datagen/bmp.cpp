// BMP, PNG and SVG encoders for the generated pictures.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/datagen/datagen.h"

namespace datagen {

// Turns pictures held in memory into the bytes of BMP, ICO, PNG and SVG files. The BMP encoders
// build on the same little-endian writers, header writer and row-size rule, and the icon encoder
// takes a finished 4-bit BMP and patches it. PNG output goes through libpng, which hands its bytes
// to a callback that appends them to the result. An encoder that cannot go on calls Fail, which
// prints the reason and exits with status 1, so callers get no error value to check.
void Fail(const std::string& why) {
    std::fprintf(stderr, "perumia-datagen: %s\n", why.c_str());
    std::exit(1);
}

void Put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, so the order does not depend on the host: 0x11223344 is written as 44 33 22 11.
void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutText(Bytes& out, const char* text) {
    for (; *text; ++text) out.push_back(uint8_t(*text));
}

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dpi

// File header, then the first 40 bytes every info header shares.
void PutHeaders(Bytes& out, uint32_t headerSize, uint32_t paletteBytes, int width, int height,
                int bits, uint32_t compression, uint32_t imageBytes, uint32_t colours) {
    // Where the pixels start. A 4-bit picture with its 16 palette entries has 14 + 40 + 64 = 118.
    const uint32_t offset = kFileHeaderSize + headerSize + paletteBytes;
    PutText(out, "BM");
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, headerSize);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));  // positive: rows stored bottom-up
    Put16(out, 1);
    Put16(out, uint32_t(bits));
    Put32(out, compression);
    Put32(out, imageBytes);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, colours);
    Put32(out, 0);
}

// Rounds a row up to whole 32-bit words, as BMP requires. Five pixels at 24 bits are 120 bits,
// which take 4 words, or 16 bytes.
uint32_t RowBytes(int width, int bits) { return ((uint32_t(width) * bits + 31) / 32) * 4; }

}  // namespace

Bytes EncodeBmp24(const Picture& picture) {
    const uint32_t row = RowBytes(picture.width, 24);
    Bytes out;
    PutHeaders(out, kInfoHeaderSize, 0, picture.width, picture.height, 24, 0,
               row * picture.height, 0);
    // Bottom row first, to agree with the positive height in the header.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t c = picture.at(x, y);
            // The lowest byte of a pixel is blue, which gives the blue, green, red order of the
            // format; alpha is dropped.
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c >> 16));
        }
        // Fills up to the padded row size: at width 5, one zero follows 15 bytes of colour.
        for (uint32_t pad = picture.width * 3; pad < row; ++pad) out.push_back(0);
    }
    return out;
}

Bytes EncodeBmp32(const Picture& picture) {
    const uint32_t imageBytes = uint32_t(picture.width) * picture.height * 4;
    Bytes out;
    PutHeaders(out, kV4HeaderSize, 0, picture.width, picture.height, 32, 3 /* BI_BITFIELDS */,
               imageBytes, 0);
    // From here the fields complete the longer header: 40 bytes are written, and 16 of masks, 4 of
    // colour space and 48 of zeros make 108. The pixel offset relies on that sum.
    Put32(out, 0x00FF0000);  // red mask
    Put32(out, 0x0000FF00);  // green mask
    Put32(out, 0x000000FF);  // blue mask
    Put32(out, 0xFF000000);  // alpha mask
    PutText(out, "BGRs");    // LCS_sRGB, stored little-endian as 'sRGB'
    for (int i = 0; i < 9 + 3; ++i) Put32(out, 0);  // endpoints and gamma, unused for sRGB
    // Four bytes a pixel keep each row a multiple of four, so no padding is needed.
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x) Put32(out, picture.at(x, y));
    return out;
}

namespace {

// One image of a Windows icon file as its directory entry describes it.
struct IconImage {
    int size = 0;
    uint8_t colours = 0;  // 16 for the 16-colour image, 0 for the others
    uint16_t bits = 0;
    Bytes data;
};

// The mask below an icon image's pixels: one bit a pixel, rows bottom-up, set where `clear`
// says the picture is see-through.
template <class Clear>
Bytes IconMask(int size, Clear clear) {
    const uint32_t row = RowBytes(size, 1);
    Bytes mask;
    for (int y = size - 1; y >= 0; --y) {
        Bytes line(row, 0);
        for (int x = 0; x < size; ++x) {
            if (clear(x, y)) line[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        mask.insert(mask.end(), line.begin(), line.end());
    }
    return mask;
}

// The 16-colour image: the BMP's info header, palette and pixels, the height doubled to take
// the mask that follows them, set where the picture has colour 0, which is see-through. That
// colour is black in the palette, so that the pixels the mask lets through leave the screen as
// it was.
IconImage SixteenColourImage(const IndexedPicture& picture) {
    const Bytes bmp = EncodeBmp4(picture);
    Bytes image(bmp.begin() + kFileHeaderSize, bmp.end());
    const Bytes mask = IconMask(picture.width, [&](int x, int y) {
        return picture.indices[size_t(y) * picture.width + x] == 0;
    });
    const uint32_t pixelBytes = uint32_t(image.size()) - kInfoHeaderSize - 16 * 4;
    Bytes header;
    Put32(header, uint32_t(picture.height) * 2);
    std::copy(header.begin(), header.end(), image.begin() + 8);
    header.clear();
    Put32(header, pixelBytes + uint32_t(mask.size()));
    std::copy(header.begin(), header.end(), image.begin() + 20);
    // No resolution (an icon's is the screen's), and colour 0 black.
    std::fill(image.begin() + 24, image.begin() + 32, uint8_t(0));
    std::fill(image.begin() + kInfoHeaderSize, image.begin() + kInfoHeaderSize + 4, uint8_t(0));
    image.insert(image.end(), mask.begin(), mask.end());
    return {picture.width, 16, 4, image};
}

// A true-colour image with its alpha, as Windows takes the sizes it has no 16-colour image
// of: a 40-byte info header (the height doubled), the pixels in BGRA bottom-up, the mask.
IconImage TrueColourImage(const Picture& picture) {
    const int size = picture.width;
    Bytes image;
    Put32(image, kInfoHeaderSize);
    Put32(image, uint32_t(size));
    Put32(image, uint32_t(size) * 2);
    Put16(image, 1);
    Put16(image, 32);
    Put32(image, 0);
    const Bytes mask = IconMask(size, [&](int x, int y) { return (picture.at(x, y) >> 24) == 0; });
    Put32(image, uint32_t(size) * size * 4 + uint32_t(mask.size()));
    for (int i = 0; i < 4; ++i) Put32(image, 0);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) Put32(image, picture.at(x, y));
    image.insert(image.end(), mask.begin(), mask.end());
    return {size, 0, 32, image};
}

}  // namespace

Picture IconAtSize(const IndexedPicture& icon, int size) {
    const Picture colour = IconPicture(icon);
    Picture out(size, size, 0);
    if (size >= icon.width) {
        // The largest whole factor that fits, centred on see-through.
        const int scale = size / icon.width;
        const int offset = (size - icon.width * scale) / 2;
        for (int y = 0; y < icon.height * scale; ++y)
            for (int x = 0; x < icon.width * scale; ++x)
                out.at(offset + x, offset + y) = colour.at(x / scale, y / scale);
    } else {
        // Smaller than the picture: each pixel one of its pixels, none blended.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) out.at(x, y) = colour.at(x * icon.width / size, y * icon.height / size);
    }
    return out;
}

Bytes EncodeIco(const IndexedPicture& icon) {
    std::vector<IconImage> images;
    for (int size : kIconSizes) {
        if (size == icon.width) {
            images.push_back(SixteenColourImage(icon));
        } else if (size >= 256) {
            // Windows takes its largest size as a PNG (its own icons store it so).
            images.push_back({size, 0, 32, EncodePng(IconAtSize(icon, size), 1)});
        } else {
            images.push_back(TrueColourImage(IconAtSize(icon, size)));
        }
    }
    Bytes out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // an icon
    Put16(out, uint32_t(images.size()));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (const IconImage& image : images) {
        out.push_back(uint8_t(image.size & 0xFF));  // 256 is written 0
        out.push_back(uint8_t(image.size & 0xFF));
        out.push_back(image.colours);
        out.push_back(0);
        Put16(out, 1);  // planes
        Put16(out, image.bits);
        Put32(out, uint32_t(image.data.size()));
        Put32(out, offset);
        offset += uint32_t(image.data.size());
    }
    for (const IconImage& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

Bytes EncodeBmp4(const IndexedPicture& picture) {
    const uint32_t row = RowBytes(picture.width, 4);
    Bytes out;
    PutHeaders(out, kInfoHeaderSize, 16 * 4, picture.width, picture.height, 4, 0,
               row * picture.height, 16);
    // The fourth byte of a palette entry is reserved and stays zero. The headers above count on 16
    // entries.
    for (uint32_t c : picture.palette) Put32(out, c & 0x00FFFFFF);
    for (int y = picture.height - 1; y >= 0; --y) {
        Bytes line(row, 0);
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t index = picture.indices[size_t(y) * picture.width + x] & 15;
            // Two pixels share a byte, the left one in the high half. With an odd width the last
            // low half stays zero.
            line[x / 2] |= (x % 2 == 0) ? uint8_t(index << 4) : index;
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

namespace {

// libpng delivers the file in pieces; the pointer is the Bytes registered with png_set_write_fn.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, so there is nothing to flush.
void PngFlush(png_structp) {}

}  // namespace

Bytes EncodePng(const Picture& picture, int scale) {
    const int w = picture.width * scale;
    const int h = picture.height * scale;
    std::vector<png_byte> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Integer division repeats each pixel scale times both ways: at scale 3, output
            // columns 3 to 5 all read column 1. The scale must be at least 1.
            const uint32_t c = picture.at(x / scale, y / scale);
            png_byte* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = png_byte(c >> 16);
            p[1] = png_byte(c >> 8);
            p[2] = png_byte(c);
            p[3] = png_byte(c >> 24);
        }
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // This one test covers both calls, as info is also null when png is.
    if (!info) Fail("libpng could not start");
    // libpng reports errors by jumping back here, so this must come before the calls that write.
    // Fail does not return, so nothing continues with a half-written result.
    if (setjmp(png_jmpbuf(png))) Fail("libpng failed to encode the icon");
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgba[size_t(y) * w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodeSvg(const Picture& picture) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                  "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                  picture.width, picture.height, picture.width, picture.height);
    Bytes out;
    PutText(out, text);
    // One rectangle per run of equal pixels along a row; clear runs are left out.
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width;) {
            const uint32_t c = picture.at(x, y);
            int end = x + 1;
            while (end < picture.width && picture.at(end, y) == c) ++end;
            const uint32_t alpha = c >> 24;
            // The fill colour has six hex digits and no opacity, so a half-clear pixel could not
            // be kept and stops the program.
            if (alpha != 0 && alpha != 0xFF) Fail("the SVG encoder takes opaque or clear pixels only");
            if (alpha == 0xFF) {
                std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06X\"/>\n",
                              x, y, end - x, unsigned(c & 0xFFFFFF));
                PutText(out, text);
            }
            // Jumps past the whole run; end is at least x + 1, so the loop moves on even for a
            // single pixel.
            x = end;
        }
    }
    PutText(out, "</svg>\n");
    return out;
}

}  // namespace datagen
