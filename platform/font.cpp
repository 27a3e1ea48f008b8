#include "platform/font.h"

namespace platform {

class Font {};

void RegisterFontFile(const char*) {}
void UnregisterFontFile(const char*) {}
void DestroyFont(Font* font) { delete font; }

}  // namespace platform
