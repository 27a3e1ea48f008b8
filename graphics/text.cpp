// Text drawing and the 32-entry font cache.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "graphics/draw.h"
#include "platform/font.h"
#include "platform/platform.h"

namespace {

// "ＭＳ Ｐゴシック" in code page 932: the one face name that asks for the Shift-JIS set.
constexpr char kMsPGothic[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
static_assert(sizeof kMsPGothic == 16);

}  // namespace

void Cdraw::DrawText(int x, int y, const char* text, uint32_t color, int size, const char* face,
                     uint32_t format) {
    // Entries fill from 0 upwards; the first empty one ends the used part. Size 0 marks an
    // empty entry, so a request for size 0 is never found and always creates again.
    int index = 0;
    for (; index < kFontSlots; ++index) {
        if (fontSizes[index] == 0) {
            CreateFontSlot(index, face, size);
            break;
        }
        if (fontSizes[index] == size && std::strcmp(fontFaces[index], face) == 0) {
            break;
        }
    }
    if (index == kFontSlots) {
        platform::Beep(3000, 10);  // the cache is full: the 33rd pair is never drawn
        return;
    }
    if (!fonts[index]) {
        return;  // its creation failed; the next call tries again
    }
    platform::Surface* target = device ? device->GetRenderTarget() : nullptr;
    if (!target) {
        return;
    }
    platform::TextRect rect;
    rect.left = x;
    rect.top = y;
    rect.right = static_cast<int>(std::min<long long>(static_cast<long long>(x) + 640, INT_MAX));
    rect.bottom = 480;
    platform::DrawText(fonts[index], *target, text, rect, format, color);
}

platform::HRESULT Cdraw::CreateFontSlot(int index, const char* face, int size) {
    if (fonts[index]) {
        platform::DestroyFont(fonts[index]);
        fonts[index] = nullptr;
    }
    const uint32_t charSet =
        std::strcmp(face, kMsPGothic) == 0 ? platform::SHIFTJIS_CHARSET : platform::ANSI_CHARSET;
    fonts[index] = platform::CreateFont(size, charSet, face);
    if (!fonts[index]) {
        // Said once a run: the text is drawn every frame, and a box each time would stand
        // between the player and the game for good.
        if (!fontFailureShown) {
            fontFailureShown = true;
            char message[16];
            std::snprintf(message, sizeof message, "[%d] [%c]", 1, 1);
            platform::MessageBox(message);
        }
        return platform::E_FAIL;
    }
    fontSizes[index] = size;
    std::snprintf(fontFaces[index], sizeof fontFaces[index], "%s", face);
    return platform::S_OK;
}
