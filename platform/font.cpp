#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/file.h"
#include "platform/shift_jis.h"
#include "platform/system.h"

namespace platform {
namespace {

constexpr int kDefaultCellHeight = 16;      // what a height of 0 gets, as the font mapper's default
constexpr int kMaxCellHeight = 2048;        // beyond any screen; refused rather than rasterised
constexpr int kWideGlyphs = 128;            // double-byte characters kept per font
constexpr uint32_t kNoCharacter = kAnyCharacter;  // draws the face's missing-glyph box

// The system font table, as far as the game uses it: one registered file.
std::string g_registeredFile;

// One rasterised character: coverage 0..255, placed relative to the pen on the baseline.
struct Glyph {
    bool ready = false;
    int left = 0;  // ink's left edge right of the pen
    int top = 0;   // ink's top row above the baseline
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;  // width * rows, row by row
};

struct WideGlyph {
    uint16_t code = 0;  // lead byte << 8 | trail byte
    Glyph glyph;
};

}  // namespace

class Font {
public:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Face fallback = nullptr;  // a system face with the characters the typeface lacks
    bool fallbackSought = false;
    int ppem = 0;
    int cellHeight = 0;
    int ascent = 0;
    uint32_t byteCharacter[256] = {};
    bool leadByte[256] = {};
    Glyph bytes[256];
    WideGlyph wide[kWideGlyphs];
    int wideCount = 0;
    Glyph scratch;  // a double-byte glyph once the table is full
};

namespace {

// The game's own face when its font file is missing is kGameFamily: one named face from a
// Debian font package (fonts-dejavu-core), so that text looks the same on every machine that
// has it. Each system finds it (FindSystemFace).

// Sizes the face so its cell (usWinAscent plus usWinDescent, as Windows measures it) is the
// asked height, and keeps the cell height and the baseline's place in it.
bool SetHeight(Font& font, int height) {
    FT_Face face = font.face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        return false;
    }
    long ascent = face->ascender;
    long descent = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0) {
        return false;
    }
    if (height == 0) {
        height = kDefaultCellHeight;
    }
    double pixelsPerUnit = 0.0;
    if (height > 0) {
        pixelsPerUnit = static_cast<double>(height) / static_cast<double>(ascent + descent);
        font.cellHeight = height;
    } else {
        pixelsPerUnit = static_cast<double>(-height) / face->units_per_EM;
        font.cellHeight = static_cast<int>(std::lround((ascent + descent) * pixelsPerUnit));
    }
    font.ppem = std::max(1, static_cast<int>(std::lround(pixelsPerUnit * face->units_per_EM)));
    font.ascent = static_cast<int>(std::lround(ascent * pixelsPerUnit));
    return FT_Set_Pixel_Sizes(face, 0, font.ppem) == 0;
}

bool OpenTypeface(Font& font, int height, const char* path, int index) {
    if (FT_New_Face(font.library, path, index, &font.face) != 0) {
        font.face = nullptr;
        return false;
    }
    if (!SetHeight(font, height)) {
        FT_Done_Face(font.face);
        font.face = nullptr;
        return false;
    }
    return true;
}

// A face for characters the typeface lacks (Japanese, mostly), looked for once: the game's
// face when it has the character, otherwise any face that has it.
FT_Face FallbackFace(Font& font, uint32_t character) {
    if (!font.fallbackSought) {
        font.fallbackSought = true;
        std::string path;
        int index = 0;
        if ((FindSystemFace(kGameFamily, character, path, index) || FindSystemFace(nullptr, character, path, index)) &&
            FT_New_Face(font.library, path.c_str(), index, &font.fallback) == 0) {
            if (FT_Set_Pixel_Sizes(font.fallback, 0, font.ppem) != 0) {
                FT_Done_Face(font.fallback);
                font.fallback = nullptr;
            }
        } else {
            font.fallback = nullptr;
        }
    }
    return font.fallback;
}

void Rasterise(Font& font, uint32_t character, Glyph& glyph) {
    glyph.ready = true;
    glyph.left = glyph.top = glyph.width = glyph.rows = glyph.advance = 0;
    glyph.coverage.clear();

    FT_Face face = font.face;
    FT_UInt index = character == kNoCharacter ? 0 : FT_Get_Char_Index(face, character);
    if (index == 0 && character != kNoCharacter && character >= 0x80) {
        if (FT_Face other = FallbackFace(font, character)) {
            if (FT_UInt otherIndex = FT_Get_Char_Index(other, character)) {
                face = other;
                index = otherIndex;
            }
        }
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
        return;  // nothing to draw and no advance, as for a character the face cannot load
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return;
    }
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.assign(static_cast<size_t>(glyph.width) * glyph.rows, 0);
    const int grays = std::max(2, static_cast<int>(bitmap.num_grays));
    for (int row = 0; row < glyph.rows; ++row) {
        // A negative pitch stores the rows bottom-up.
        const int stored = bitmap.pitch >= 0 ? row : glyph.rows - 1 - row;
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(stored) * std::abs(bitmap.pitch);
        uint8_t* dst = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
        for (int x = 0; x < glyph.width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else {
                dst[x] = static_cast<uint8_t>(src[x] * 255 / (grays - 1));
            }
        }
    }
}

const Glyph& ByteGlyph(Font& font, uint8_t byte) {
    Glyph& glyph = font.bytes[byte];
    if (!glyph.ready) {
        Rasterise(font, font.byteCharacter[byte], glyph);
    }
    return glyph;
}

// The glyph of a double-byte character, or null when the pair is not one.
const Glyph* PairGlyph(Font& font, uint8_t lead, uint8_t trail) {
    const auto code = static_cast<uint16_t>(lead << 8 | trail);
    for (int i = 0; i < font.wideCount; ++i) {
        if (font.wide[i].code == code) {
            return &font.wide[i].glyph;
        }
    }
    uint32_t character = 0;
    if (!ShiftJisPair(lead, trail, character)) {
        return nullptr;
    }
    Glyph* glyph = &font.scratch;
    if (font.wideCount < kWideGlyphs) {
        font.wide[font.wideCount].code = code;
        glyph = &font.wide[font.wideCount++].glyph;
    }
    Rasterise(font, character, *glyph);
    return glyph;
}

// The glyph of the character at p, moving p past its bytes. A lead byte whose pair does not
// decode stands alone as a missing glyph.
const Glyph& NextGlyph(Font& font, const uint8_t*& p) {
    const uint8_t byte = *p;
    if (font.leadByte[byte] && p[1] != 0) {
        if (const Glyph* glyph = PairGlyph(font, byte, p[1])) {
            p += 2;
            return *glyph;
        }
    }
    ++p;
    return ByteGlyph(font, byte);
}

bool IsLineBreak(uint8_t byte) { return byte == '\n' || byte == '\r'; }

struct Clip {
    int64_t left, top, right, bottom;
};

// x * y / 255, rounded to nearest, as the device blends its channels.
inline uint32_t Mul8(uint32_t x, uint32_t y) {
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Mul8 on the four channels of a pixel at once, two 16-bit lanes at a time.
inline uint32_t Mul8Pixel(uint32_t pixel, uint32_t y) {
    uint32_t rb = (pixel & 0x00FF00FFu) * y + 0x00800080u;
    uint32_t ag = ((pixel >> 8) & 0x00FF00FFu) * y + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = ((ag + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// The colour's alpha times the coverage is the source alpha; then source alpha over inverse
// source alpha, per channel, alpha included, as the device's normal blending. The two terms
// never sum above 255, so the channels cannot spill into each other.
void BlendGlyph(Surface& target, const Glyph& glyph, int64_t x, int64_t y, const Clip& clip,
                uint32_t color) {
    const int64_t x0 = std::max(x, clip.left);
    const int64_t x1 = std::min(x + glyph.width, clip.right);
    const int64_t y0 = std::max(y, clip.top);
    const int64_t y1 = std::min(y + glyph.rows, clip.bottom);
    const uint32_t alpha = color >> 24;
    const uint32_t rgb = color & 0x00FFFFFFu;
    const int count = static_cast<int>(x1 - x0);
    for (int64_t row = y0; row < y1; ++row) {
        const uint8_t* coverage = glyph.coverage.data() + (row - y) * glyph.width + (x0 - x);
        uint32_t* pixels = target.color.data() + row * target.width + x0;
        for (int i = 0; i < count; ++i) {
            if (coverage[i] == 0) {
                continue;  // most of a glyph's box; the alpha test would keep it out anyway
            }
            const uint32_t a = Mul8(alpha, coverage[i]);
            pixels[i] = a == 255 ? 0xFF000000u | rgb
                                 : Mul8Pixel((a << 24) | rgb, a) + Mul8Pixel(pixels[i], 255 - a);
        }
    }
}

}  // namespace

void RegisterFontFile(const char* path) { g_registeredFile = path ? path : ""; }

void UnregisterFontFile(const char* path) {
    if (path && g_registeredFile == path) {
        g_registeredFile.clear();
    }
}

Font* CreateFont(int height, uint32_t /*charSet*/, const char* /*face*/) {
    // The character set and the face name choose nothing here: every name gets the one
    // typeface, which is what the font mapper does for names it does not have.
    if (height > kMaxCellHeight || height < -kMaxCellHeight) {
        return nullptr;
    }
    Font* font = new Font;
    if (FT_Init_FreeType(&font->library) != 0) {
        font->library = nullptr;
        DestroyFont(font);
        return nullptr;
    }
    uint64_t size = 0;
    bool opened = !g_registeredFile.empty() && RegularFileSize(g_registeredFile.c_str(), size) &&
                  size <= kMaxFontFileBytes && OpenTypeface(*font, height, g_registeredFile.c_str(), 0);
    if (!opened) {
        std::string path;
        int index = 0;
        opened = FindSystemFace(kGameFamily, kNoCharacter, path, index) &&
                 OpenTypeface(*font, height, path.c_str(), index);
        if (!opened) {
            opened = FindSystemFace(nullptr, kNoCharacter, path, index) &&
                     OpenTypeface(*font, height, path.c_str(), index);
        }
    }
    if (!opened) {
        DestroyFont(font);
        return nullptr;
    }
    for (int byte = 0; byte < 256; ++byte) {
        const auto single = static_cast<uint8_t>(byte);
        font->leadByte[byte] = IsShiftJisLead(single);
        if (!ShiftJisByte(single, font->byteCharacter[byte])) {
            font->byteCharacter[byte] = kNoCharacter;
        }
    }
    return font;
}

void DestroyFont(Font* font) {
    if (!font) {
        return;
    }
    if (font->fallback) {
        FT_Done_Face(font->fallback);
    }
    if (font->face) {
        FT_Done_Face(font->face);
    }
    if (font->library) {
        FT_Done_FreeType(font->library);
    }
    delete font;
}

int FontCellHeight(const Font* font) { return font->cellHeight; }
const char* FontFamily(const Font* font) {
    return font->face->family_name ? font->face->family_name : "";
}
int FontAscent(const Font* font) { return font->ascent; }

void DrawText(Font* font, Surface& target, const char* text, const TextRect& rect,
              uint32_t format, uint32_t color) {
    if (!font || !text || (color >> 24) == 0 || target.width <= 0 || target.height <= 0 ||
        target.color.size() < static_cast<size_t>(target.width) * target.height) {
        return;
    }
    const Clip clip{std::max<int64_t>(rect.left, 0), std::max<int64_t>(rect.top, 0),
                    std::min<int64_t>(rect.right, target.width),
                    std::min<int64_t>(rect.bottom, target.height)};
    if (clip.left >= clip.right || clip.top >= clip.bottom) {
        return;
    }
    const auto* line = reinterpret_cast<const uint8_t*>(text);
    int64_t lineTop = rect.top;
    while (lineTop < clip.bottom) {
        const uint8_t* end = line;
        while (*end != 0 && !IsLineBreak(*end)) {
            ++end;  // trail bytes never look like a line break, so a byte scan is safe
        }
        int64_t pen = rect.left;
        if (format & TEXT_CENTER) {
            int64_t width = 0;
            for (const uint8_t* p = line; p < end;) {
                width += NextGlyph(*font, p).advance;
            }
            pen = rect.left + (static_cast<int64_t>(rect.right) - rect.left - width) / 2;
        }
        const int64_t baseline = lineTop + font->ascent;
        for (const uint8_t* p = line; p < end;) {
            const Glyph& glyph = NextGlyph(*font, p);
            BlendGlyph(target, glyph, pen + glyph.left, baseline - glyph.top, clip, color);
            pen += glyph.advance;
        }
        if (*end == 0) {
            break;
        }
        // A line ends at LF, CR or CR LF, as with the system's text drawing.
        line = end + ((end[0] == '\r' && end[1] == '\n') ? 2 : 1);
        lineTop += font->cellHeight;
    }
}

}  // namespace platform
