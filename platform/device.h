// A small software device that does on the CPU what the game relies on from a fixed-function
// Direct3D 9 device and its defaults: colour and depth surfaces, render target and depth
// selection, viewport, world/view/projection, one texture stage, the two blend factors that
// change at run time, clear, and a two-triangle strip of the 24-byte quad vertex.
//
// Surfaces and textures are owned by whoever created them (the graphics service) and may
// outlive the device: the service releases them after the device is gone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct Matrix {
    float m[4][4];  // row-major, row vectors: v' = v * M
};

// The helpers that stand in for D3DX's matrix functions.
Matrix MatrixIdentity();
Matrix MatrixLookAtLH(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ,
                      float upX, float upY, float upZ);
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix MatrixRotationZ(float radians);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);

// A 32-bit 0xAARRGGBB colour surface, or a depth-stencil surface (depth only is kept).
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> color;  // width * height, row by row; empty for a depth surface
    std::vector<float> depth;     // width * height; empty for a colour surface
};

// A texture: its top level as a colour surface (only that level is ever sampled).
struct Texture {
    Surface level0;
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// The quad vertex: position, diffuse colour, one texture coordinate pair (24 bytes).
struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    float tu, tv;
};
static_assert(sizeof(Vertex) == 24);

enum RenderState : uint32_t {
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
};
enum Blend : uint32_t {
    BLEND_ONE = 2,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
};
enum TransformType : uint32_t {
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_WORLD = 256,
};
constexpr uint32_t CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4;

struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t backBufferCount = 0;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    uint32_t presentationInterval = 0;  // 1: wait for the vertical blank; 0x80000000: immediate
};
constexpr uint32_t PRESENT_INTERVAL_ONE = 1;
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

class Device {
public:
    // Creates the back buffer and its depth buffer as the parameters ask.
    explicit Device(const PresentParameters& present);

    HRESULT BeginScene();
    HRESULT EndScene();
    // Hands the back buffer to the back end (Backend::Present).
    HRESULT Present();
    HRESULT Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);

    Surface* GetBackBuffer();
    Surface* GetBackDepth();
    HRESULT SetRenderTarget(Surface* color);
    HRESULT SetDepthStencilSurface(Surface* depth);
    Surface* GetRenderTarget() const;
    Surface* GetDepthStencilSurface() const;
    HRESULT SetViewport(const Viewport& viewport);
    HRESULT SetTransform(TransformType type, const Matrix& matrix);
    HRESULT SetRenderState(RenderState state, uint32_t value);
    HRESULT SetTexture(const Texture* texture);  // stage 0; null: opaque white
    // Draws a strip of two triangles from four vertices with the current state.
    HRESULT DrawQuadStrip(const Vertex vertices[4]);

    // Filled in by the device's implementation.
    struct State;
    ~Device();

private:
    State* state_;
};

// Decoded picture, 0xAARRGGBB, row by row from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Reads a BMP file (1, 4, 8, 24 or 32 bits per pixel). A 32-bit file keeps its fourth byte as
// alpha when any pixel's fourth byte is non-zero, otherwise it loads opaque. False for a
// missing, truncated or corrupt file, or one whose header claims absurd dimensions.
bool LoadBmp(const char* path, Image& out);

}  // namespace platform
