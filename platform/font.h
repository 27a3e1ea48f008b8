// Font rasterising on FreeType, with the typeface found through fontconfig when the game's
// own font file is missing. Text is drawn straight into a colour surface.
#pragma once

#include <cstdint>

namespace platform {

struct Surface;
class Font;

// Makes a font file available to the fonts created after it (as the system's font table
// would) and withdraws it again.
void RegisterFontFile(const char* path);
void UnregisterFontFile(const char* path);
// A registered file larger than this, or one that is no regular file (a pipe, a device), is
// passed over as a missing one: the largest faces, with every Japanese character, are some
// 20 MiB.
constexpr uint64_t kMaxFontFileBytes = 64u << 20;

constexpr uint32_t ANSI_CHARSET = 0;
constexpr uint32_t SHIFTJIS_CHARSET = 128;

// A normal-weight, upright, fixed-pitch font. `height` works as in the Windows font API: a
// positive height is the cell height (ascent plus descent), a negative one the em height, 0 a
// default. Every face name gets the same typeface: the registered font file when FreeType
// can open it, otherwise DejaVu Sans Mono (fonts-dejavu-core), otherwise the system's
// monospace face. Null when no typeface can be opened or the height is beyond any screen.
Font* CreateFont(int height, uint32_t charSet, const char* face);
void DestroyFont(Font* font);

// The cell height and the baseline's distance below the cell top, in pixels.
int FontCellHeight(const Font* font);
int FontAscent(const Font* font);
// The typeface's family name, as the face file states it.
const char* FontFamily(const Font* font);

// Text-format flags: left- and top-aligned is 0.
constexpr uint32_t TEXT_CENTER = 1;

// Right and bottom are exclusive.
struct TextRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Draws a byte string (ASCII, with code page 932 above 0x7F) into a colour surface: a new
// line at each line break, cell height apart, starting at the rectangle's top; TEXT_CENTER
// centres each line between the rectangle's left and right. Ink outside the rectangle or the
// surface is cut off. Colour and alpha times the glyph's coverage are blended over the
// surface as source-alpha over inverse-source-alpha, the alpha channel included.
void DrawText(Font* font, Surface& target, const char* text, const TextRect& rect,
              uint32_t format, uint32_t color);

}  // namespace platform
