// A small software device that does on the CPU what the game relies on from a fixed-function
// Direct3D 9 device and its defaults: colour and depth surfaces, render target and depth
// selection, viewport, world/view/projection, one texture stage, the two blend factors that
// change at run time, clear, and a two-triangle strip of the 24-byte quad vertex.
//
// The rest of the game's fixed state is built in rather than settable: no lighting, texel x
// vertex colour for colour and alpha, alpha test "greater than 0", depth test less-or-equal
// with depth writes, counter-clockwise triangles culled, point sampling of the top level with
// wrap addressing.
//
// Rasterising follows Direct3D 9: pixel centres at integer coordinates, the top-left fill
// rule, positions snapped to 1/256 pixel and texture coordinates to 1/256 texel before
// coverage and texel choice, so that values that are whole up to float rounding land where
// the exact value would.
//
// Surfaces and textures are owned by whoever created them (the graphics service) and may
// outlive the device: the service releases them after the device is gone. The device calls no
// library and no part of the machine: the finished back buffer is read by whoever shows it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/result.h"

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

    static Surface MakeColor(int width, int height);
    static Surface MakeDepth(int width, int height);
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
    BLEND_ZERO = 1,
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
    // Creates the back buffer (and its depth buffer when asked for) at the parameters' size.
    explicit Device(const PresentParameters& present);

    HRESULT BeginScene();
    HRESULT EndScene();
    // Clears the viewport's rectangle of the current target and/or its depth buffer.
    HRESULT Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);

    Surface* GetBackBuffer() { return &backBuffer_; }
    const Surface* GetBackBuffer() const { return &backBuffer_; }
    Surface* GetBackDepth() { return present_.enableAutoDepthStencil ? &backDepth_ : nullptr; }
    // Like Direct3D 9, selecting a render target resets the viewport to the whole target.
    HRESULT SetRenderTarget(Surface* color);
    HRESULT SetDepthStencilSurface(Surface* depth);
    Surface* GetRenderTarget() const { return target_; }
    Surface* GetDepthStencilSurface() const { return depth_; }
    HRESULT SetViewport(const Viewport& viewport);
    const Viewport& GetViewport() const { return viewport_; }
    HRESULT SetTransform(TransformType type, const Matrix& matrix);
    const Matrix& GetTransform(TransformType type) const;
    // Only the two blend factors can change: ZERO, ONE, SRCALPHA or INVSRCALPHA.
    HRESULT SetRenderState(RenderState state, uint32_t value);
    uint32_t GetRenderState(RenderState state) const;
    HRESULT SetTexture(const Texture* texture);  // stage 0; null: opaque white
    // Draws a strip of two triangles from four vertices with the current state.
    HRESULT DrawQuadStrip(const Vertex vertices[4]);

    // The axis-aligned quad with separable texture coordinates takes a specialised loop that
    // gives the same pixels as the general triangle path. Off: every quad goes the general way.
    void SetFastPath(bool on) { fastPath_ = on; }
    uint64_t FastQuads() const { return fastQuads_; }  // quads the specialised loop took
    // Rows the loop copied without testing depth, no pixel of the depth surface being nearer
    // than the quad.
    uint64_t UntestedRows() const { return untestedRows_; }
    // The loop's kernels go eight pixels at a time where the processor has AVX2, otherwise four
    // (SSE2); off: four even there. The pixels are the same either way.
    void SetWideKernels(bool on) { wide_ = on && WideKernelsSupported(); }
    static bool WideKernelsSupported();

    // Screen position and texture coordinate of a vertex, snapped to 1/256.
    struct Snapped {
        int64_t x, y;  // 1/256 pixel
        int64_t u, v;  // 1/256 texel
        float z;
        uint32_t diffuse;
        bool valid;  // finite and within the range the fixed-point maths covers
    };

private:
    struct Clip {
        int x0, y0, x1, y1;  // pixel rectangle that may be written, x1/y1 exclusive
    };
    Clip ClipRect() const;
    void DrawTriangle(const Snapped& a, const Snapped& b, const Snapped& c, const Clip& clip);
    // The rectangle loop (rectangle.cpp): false when the quad is not an upright rectangle.
    // bounded: depthBound_ held for the depth surface before this draw.
    bool DrawRectangle(const Snapped s[4], const Clip& clip, bool bounded);
    // A rectangle's edges and texture coordinates in 1/256, and the pixels it covers.
    struct Edges {
        int64_t left, right, top, bottom;
        int64_t uLeft, uRight, vTop, vBottom;
        int64_t c0, r0, r1;  // first pixel column; first pixel row and the row after the last
        int count;           // pixel columns
    };
    // The texel columns one span reads: list[i], or first + i * step when step is not 0.
    struct ColumnWalk {
        const int32_t* list = nullptr;
        int first = 0, step = 0;
        int fetchCount = 0;      // texels a span reads
        int runs = 0;            // runs of pixels that show one texel
        bool magnified = false;  // the span reads one texel per run
        bool shortRuns = false;  // magnified: no run is longer than four pixels
    };
    ColumnWalk WalkColumns(const Surface& texture, const Edges& e);
    void FillRectangle(const Edges& e, uint32_t diffuse, float z);
    uint32_t Sample(int64_t col, int64_t row) const;
    void Shade(uint32_t src, uint32_t* dst, float* depth, float z) const;

    PresentParameters present_;
    Surface backBuffer_;
    Surface backDepth_;
    Surface* target_ = nullptr;
    Surface* depth_ = nullptr;
    Viewport viewport_;
    Matrix world_, view_, projection_;
    uint32_t srcBlend_ = BLEND_ONE;
    uint32_t destBlend_ = BLEND_ZERO;
    const Texture* texture_ = nullptr;
    bool inScene_ = false;
    bool fastPath_ = true;
    bool wide_ = WideKernelsSupported();
    uint64_t fastQuads_ = 0;
    // While depthBounded_, no pixel of the selected depth surface is nearer than depthBound_:
    // a clear sets the bound, a rectangle lowers it to its depth. The surfaces change only
    // through the device.
    bool depthBounded_ = false;
    float depthBound_ = 0.0f;
    uint64_t untestedRows_ = 0;
    // Scratch for the rectangle loop, sized to the widest target selected so far.
    std::vector<int32_t> columns_;     // texel column of each pixel column
    std::vector<uint32_t> span_;       // the modulated texels of one pixel row
    std::vector<int32_t> runColumns_;  // magnified: the texel column of each run of pixels
    std::vector<int32_t> runStarts_;   // magnified: the first pixel column of each run, and the count
    std::vector<uint32_t> runTexels_;  // magnified: the modulated texel of each run
    std::vector<float> depthRow_;      // a row at one depth
};

}  // namespace platform
