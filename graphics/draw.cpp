/*
 * Draws every picture as one quad of four vertices, rewritten in a single owned buffer and handed
 * to the device on each call. Init builds the texture and target slots, LoadTexture and
 * CreateTarget fill them, and DrawQuad picks one by number. SetTarget sets the viewport and a
 * projection twice its size, and DrawQuad computes its geometry from that same viewport, so the
 * target has to be selected before anything is drawn to it. The target and the blend factors stay
 * in force until the next call that changes them.
 */
#include "graphics/draw.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "graphics/ahead.h"
#include "platform/file.h"
#include "platform/font.h"
#include "platform/picture.h"

namespace {

constexpr const char* kFontFile = "data/FLOYD.TTF";
constexpr uint32_t kMaxTextureSide = 16384;
// 2^24 pixels is 4096 x 4096, so a texture at the full side of 16384 can be at most 1024 the other
// way.
constexpr uint64_t kMaxTexturePixels = uint64_t(1) << 24;

}  // namespace

Cdraw::Cdraw(platform::Device* device) { Init(device); }

// Release sets textures to null, so an owner that has already called it does not cause a second
// pass here.
Cdraw::~Cdraw() {
    if (textures) Release();
}

// The slot arrays are made before the device is checked, so LoadTexture works even after E_FAIL
// and Release still has memory to free. The constructor already runs this; calling it again needs
// Release first, because the arrays are replaced without being freed.
platform::HRESULT Cdraw::Init(platform::Device* d) {
    for (int i = 0; i < kFontSlots; ++i) {
        fonts[i] = nullptr;
        fontSizes[i] = 0;
        fontFaces[i][0] = '\0';
    }
    platform::RegisterFontFile(kFontFile);
    device = d;
    textures = new TextureSlot[kTextureSlots];
    targets = new TargetSlot[kTargetSlots];
    viewport.x = 0;
    viewport.y = 0;
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    if (!device) return platform::E_FAIL;
    vertexBuffer = new (std::nothrow) platform::Vertex[kQuadBufferVertices];
    if (!vertexBuffer) return platform::E_FAIL;
    // Kept so that SetTarget(0) can return to the screen; both must be read before that call.
    backBuffer = device->GetRenderTarget();
    backDepth = device->GetDepthStencilSurface();
    SetTarget(0);
    // Eye at the origin looking down +z with y up: the identity.
    device->SetTransform(platform::TS_VIEW,
                         platform::MatrixLookAtLH(0, 0, 0, 0, 0, 480, 0, 1, 0));
    // No lighting, alpha test "greater than 0" and texel x vertex colour are the device's own
    // fixed behaviour; of the blend state only the factors can change.
    SetBlend(BlendMode::Normal);
    return platform::S_OK;
}

// With source 200 at half alpha over 100, Normal gives 100 + 50 = 150 and Additive gives 100 + 100
// = 200. The factors persist, so whoever draws additively sets Normal again afterwards.
void Cdraw::SetBlend(BlendMode mode) {
    if (!device) return;
    device->SetRenderState(platform::RS_SRCBLEND, platform::BLEND_SRCALPHA);
    device->SetRenderState(platform::RS_DESTBLEND,
                           mode == BlendMode::Additive ? platform::BLEND_ONE : platform::BLEND_INVSRCALPHA);
}

void Cdraw::Release() {
    platform::UnregisterFontFile(kFontFile);
    delete[] vertexBuffer;
    vertexBuffer = nullptr;
    if (textures) {
        for (int i = 0; i < kTextureSlots; ++i) {
            delete textures[i].texture;
            textures[i].texture = nullptr;
        }
        delete[] textures;
        textures = nullptr;
    }
    if (targets) {
        for (int i = 0; i < kTargetSlots; ++i) {
            delete targets[i].depthSurface;
            targets[i].depthSurface = nullptr;
            delete targets[i].texture;
            targets[i].texture = nullptr;
            // Only cleared, not deleted: it points into the texture freed just above.
            targets[i].colorSurface = nullptr;
        }
        delete[] targets;
        targets = nullptr;
    }
    for (int i = 0; i < kFontSlots; ++i) {
        platform::DestroyFont(fonts[i]);
        fonts[i] = nullptr;
    }
    // The device and its surfaces belong to the device holder, which may be gone already.
    device = nullptr;
    backBuffer = nullptr;
    backDepth = nullptr;
}

// Selecting a target other than 0 wipes it, so all of its drawing belongs between one selection
// and the next. Target 0 keeps what the back buffer holds.
void Cdraw::SetTarget(int number) {
    if (!device || number < 0 || number >= kTargetSlots) return;
    if (number == 0) {
        device->SetRenderTarget(backBuffer);
        device->SetDepthStencilSurface(backDepth);
        viewport.width = 640;
        viewport.height = 480;
    } else {
        TargetSlot& t = targets[number];
        if (!t.colorSurface) return;  // never created: selecting it would clear another target
        device->SetRenderTarget(t.colorSurface);
        device->SetDepthStencilSurface(t.depthSurface);
        device->Clear(platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER | platform::CLEAR_STENCIL,
                      0x00000000u, 1.0f, 0);
        viewport.width = uint32_t(t.width);
        viewport.height = uint32_t(t.height);
    }
    device->SetViewport(viewport);
    // Two units per pixel: the 640 x 480 screen spans 1280 x 960 units with the origin in its
    // centre.
    device->SetTransform(platform::TS_PROJECTION,
                         platform::MatrixOrthoLH(float(2.0 * viewport.width),
                                                 float(2.0 * viewport.height), 0.1f, 65536.0f));
}

// Always builds target 2, replacing an earlier one, and leaves the screen selected. Its picture is
// then drawn by passing slot -2 to DrawQuad.
void Cdraw::CreateTarget() {
    if (!device) return;
    TargetSlot& t = targets[2];
    delete t.depthSurface;
    delete t.texture;
    t.width = 32;
    t.height = 32;
    t.side = 1;
    while (t.side < 32) t.side *= 2;
    t.texture = new platform::Texture{platform::Surface::MakeColor(t.side, t.side)};
    t.depthSurface = new platform::Surface(platform::Surface::MakeDepth(t.side, t.side));
    t.colorSurface = &t.texture->level0;
    t.info.width = uint32_t(t.side);
    t.info.height = uint32_t(t.side);
    SetTarget(2);
    SetTarget(0);
}

void Cdraw::LoadTexture(int slot, const char* file, uint32_t width, uint32_t height,
                        uint32_t colorKey) {
    if (!textures || slot < 1 || slot >= kTextureSlots) return;
    TextureSlot& t = textures[slot];
    // The old picture goes first and the new one is stored last, so each early return below leaves
    // the slot without a texture.
    delete t.texture;
    t.texture = nullptr;

    platform::Image image;
    bool loaded = false;
    // A file that was read ahead but failed to load is not tried again; only one that was not read
    // ahead is read here.
    if (!ahead || !ahead->Take(file, image, loaded)) loaded = platform::LoadBmp(file, image);
    if (!loaded) {
        platform::SayDataNotLoaded("picture", file, "not a BMP picture the game reads, or too large");
        return;
    }
    t.info.width = uint32_t(image.width);
    t.info.height = uint32_t(image.height);
    // A key of 0 means no key. The match covers all 32 bits, alpha included, and runs before any
    // resizing.
    if (colorKey != 0)
        for (uint32_t& px : image.pixels)
            if (px == colorKey) px = 0x00000000u;

    const uint32_t tw = (width == kOwnSize || width == 0) ? t.info.width : width;
    const uint32_t th = (height == kOwnSize || height == 0) ? t.info.height : height;
    if (tw > kMaxTextureSide || th > kMaxTextureSide || uint64_t(tw) * th > kMaxTexturePixels) return;
    auto* texture = new platform::Texture;
    if (tw == t.info.width && th == t.info.height) {
        // The picture's own pixels become the texture's.
        texture->level0.width = int(tw);
        texture->level0.height = int(th);
        texture->level0.color = std::move(image.pixels);
    } else {
        // Another size was asked for: each texel takes the picture's pixel under its centre.
        texture->level0 = platform::Surface::MakeColor(int(tw), int(th));
        std::vector<uint32_t>& dst = texture->level0.color;
        for (uint32_t y = 0; y < th; ++y) {
            // Going from 4 rows to 2, y = 0 gives 1 * 4 / 4 = 1 and y = 1 gives 3 * 4 / 4 = 3.
            // Since 2y + 1 stays below 2th, the result never reaches image.height.
            uint64_t sy = (2 * uint64_t(y) + 1) * image.height / (2 * uint64_t(th));
            for (uint32_t x = 0; x < tw; ++x) {
                uint64_t sx = (2 * uint64_t(x) + 1) * image.width / (2 * uint64_t(tw));
                dst[size_t(y) * tw + x] = image.pixels[size_t(sy) * image.width + size_t(sx)];
            }
        }
    }
    t.texture = texture;
}

void Cdraw::DrawQuad(uint32_t color, int slot, int x, int y, int w, int h, int u, int v,
                     double angle, double scale, double depth) {
    if (!device || !vertexBuffer) return;
    const double W = viewport.width, H = viewport.height;

    // Texture slot, or a render target for a negative number; anything else draws plain colour.
    const platform::Texture* texture = nullptr;
    ImageInfo info;
    if (slot >= 0 && slot < kTextureSlots) {
        texture = textures[slot].texture;
        info = textures[slot].info;
    } else if (slot < 0 && slot > -kTargetSlots) {
        texture = targets[-slot].texture;
        info = targets[-slot].info;
    }
    const double Wt = info.width, Ht = info.height;

    // Depth is scaled by the viewport height: 3.0 on the screen gives z = 1440. The product must
    // lie within the projection's 0.1 to 65536.
    const float z = float(H * depth);
    // Half extents in half-pixel units: w = 256 at scale 2.5 runs from -640 to 640, which is 640
    // pixels on screen.
    const float left = float(-w * scale), right = float(w * scale);
    const float bottom = float(-h * scale), top = float(h * scale);
    // The extra 0.001 puts the far edge just past the last texel: u = 0, w = 8 in a picture 32
    // wide gives 8.001 / 32.
    const float u0 = float(u / Wt), u1 = float(double(float(u + w + 0.001)) / Wt);
    const float v0 = float(v / Ht), v1 = float(double(float(v + h + 0.001)) / Ht);
    platform::Vertex* q = vertexBuffer;
    q[0] = {left, bottom, z, color, u0, v1};
    q[1] = {left, top, z, color, u0, v0};
    q[2] = {right, bottom, z, color, u1, v1};
    q[3] = {right, top, z, color, u1, v0};

    // Turn about the centre first, then move the centre to (x + w/2, y + h/2) in pixels.
    const platform::Matrix rotation =
        platform::MatrixRotationZ(float(-angle * 0.01745329238474369));
    // For x = 192, w = 256 on the screen, 384 + 256 - 640 = 0, the middle. The y term is negated
    // because world y points up while pixel y points down.
    const platform::Matrix translation = platform::MatrixTranslation(
        float(2.0 * x + w - W), float(-(2.0 * y + h - H)), 0.0f);
    device->SetTransform(platform::TS_WORLD, platform::MatrixMultiply(rotation, translation));
    device->SetTexture(texture);
    device->DrawQuadStrip(q);
}
