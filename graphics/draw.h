// The graphics service: texture slots, render targets, the font cache, the fixed render
// state with its two blend modes and the one quad every picture is drawn as.
#pragma once

#include <cstdint>

#include "platform/device/device.h"

namespace platform {
class Font;
}
class PicturesAhead;

// A loaded picture. `width` and `height` are the file's own pixel size: texture coordinates
// divide by them even when the texture was stored at another size.
struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct TextureSlot {
    platform::Texture* texture = nullptr;
    ImageInfo info;
};

// A render-to-texture target. Its first two fields read like a texture slot's.
struct TargetSlot {
    platform::Texture* texture = nullptr;
    ImageInfo info;
    int32_t width = 0;
    int32_t height = 0;
    int32_t side = 0;
    platform::Surface* depthSurface = nullptr;
    platform::Surface* colorSurface = nullptr;
};

constexpr int kTextureSlots = 256;
constexpr int kTargetSlots = 16;
constexpr int kFontSlots = 32;
constexpr int kQuadBufferVertices = 2304 / sizeof(platform::Vertex);
constexpr uint32_t kOwnSize = 0xFFFFFFFFu;  // LoadTexture: the picture's own size
constexpr uint32_t DT_LEFT = 0;
constexpr uint32_t DT_CENTER = 1;

// How a quad's colour meets what is already drawn.
enum class BlendMode {
    Normal,    // source alpha over inverse source alpha: what every picture and text uses
    Additive,  // source alpha added on top: light, as the burner lines glow
};

class Cdraw {
public:
    explicit Cdraw(platform::Device* device);
    ~Cdraw();  // runs Release if the owner has not
    platform::HRESULT Init(platform::Device* device);
    void Release();

    void SetTarget(int number);
    void CreateTarget();
    void LoadTexture(int slot, const char* file, uint32_t width, uint32_t height, uint32_t colorKey);
    void DrawQuad(uint32_t color, int slot, int x, int y, int w, int h, int u, int v,
                  double angle, double scale, double depth);
    void DrawText(int x, int y, const char* text, uint32_t color, int size, const char* face,
                  uint32_t format);
    platform::HRESULT CreateFontSlot(int index, const char* face, int size);
    void SetBlend(BlendMode mode);

    platform::Viewport viewport;
    platform::Surface* backBuffer = nullptr;
    platform::Surface* backDepth = nullptr;
    platform::Device* device = nullptr;
    platform::Font* fonts[kFontSlots] = {};
    int32_t fontSizes[kFontSlots] = {};
    char fontFaces[kFontSlots][32] = {};
    bool fontFailureShown = false;  // a font that could not be made has been said, once a run
    TextureSlot* textures = nullptr;  // kTextureSlots, owned
    TargetSlot* targets = nullptr;    // kTargetSlots, owned
    platform::Vertex* vertexBuffer = nullptr;  // kQuadBufferVertices, owned; a quad uses the first four
    // Picture files read ahead of their loads, when the program started reading them (not owned).
    PicturesAhead* ahead = nullptr;
};
