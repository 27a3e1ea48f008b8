// Font rasterising on FreeType, with the typeface found through fontconfig when the game's
// own font file is missing.
#pragma once

#include <cstdint>

namespace platform {

class Font;

// Makes a font file available to the fonts created after it (as the system's font table
// would) and withdraws it again.
void RegisterFontFile(const char* path);
void UnregisterFontFile(const char* path);

void DestroyFont(Font* font);

}  // namespace platform
