// The device's state, its matrices and surfaces, and the general triangle path every quad can
// take; the rectangle loop for upright quads is in rectangle.cpp.
#include "platform/device/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/device/raster.h"

namespace platform {

using namespace raster;

namespace {

// The bits of a float (std::bit_cast, which not every standard library the game builds with
// has yet).
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Matrices (row vectors, as D3DX has them)

Matrix MatrixIdentity() {
    Matrix r{};
    // The zero initialiser above clears the whole matrix, so only the diagonal has to be written
    // here.
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// Builds the view matrix from three perpendicular axes. With the eye at (0, 0, -5), the target at
// the origin and up (0, 1, 0), z is (0, 0, 1), x is (1, 0, 0) and y is (0, 1, 0); the last row
// becomes (0, 0, 5), so the origin lands five units in front of the eye.
Matrix MatrixLookAtLH(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ,
                      float upX, float upY, float upZ) {
    auto normalize = [](float v[3]) {
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A zero vector stays zero instead of turning into NaN. That happens when eye and target
        // coincide or when up is parallel to the view direction; the matrix is then degenerate but
        // finite.
        if (len > 0.0f) {
            v[0] /= len;
            v[1] /= len;
            v[2] /= len;
        }
    };
    float z[3] = {atX - eyeX, atY - eyeY, atZ - eyeZ};
    normalize(z);
    float x[3] = {upY * z[2] - upZ * z[1], upZ * z[0] - upX * z[2], upX * z[1] - upY * z[0]};
    normalize(x);
    // The cross product of two perpendicular unit vectors already has length one, so y needs no
    // normalising.
    float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    float eye[3] = {eyeX, eyeY, eyeZ};
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    Matrix r{};
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = x[i];
        r.m[i][1] = y[i];
        r.m[i][2] = z[i];
    }
    r.m[3][0] = -dot(x, eye);
    r.m[3][1] = -dot(y, eye);
    r.m[3][2] = -dot(z, eye);
    r.m[3][3] = 1.0f;
    return r;
}

// Maps x and y to -1..1 about the centre and z from zNear..zFar to 0..1; w stays 1. With zNear 1
// and zFar 101, z = 51 gives 0.51 - 0.01 = 0.5. Width and height must be non-zero and the two
// planes must differ, or the divisions give no finite result.
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar) {
    Matrix r{};
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (zFar - zNear);
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return r;
}

// With row vectors, a quarter turn takes (1, 0) to (0, 1).
Matrix MatrixRotationZ(float radians) {
    Matrix r = MatrixIdentity();
    float c = std::cos(radians), s = std::sin(radians);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r = MatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

// Because vectors multiply from the left, the product applies a first and then b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

Surface Surface::MakeColor(int width, int height) {
    Surface s;
    s.width = width;
    s.height = height;
    // The cast makes the multiplication run in size_t, so large dimensions do not overflow int.
    // Every pixel starts as transparent black.
    s.color.assign(static_cast<size_t>(width) * height, 0u);
    return s;
}

Surface Surface::MakeDepth(int width, int height) {
    Surface s;
    s.width = width;
    s.height = height;
    // One is the farthest depth, so the first pixel drawn anywhere within the depth range passes
    // the depth test.
    s.depth.assign(static_cast<size_t>(width) * height, 1.0f);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Device

Device::Device(const PresentParameters& present) : present_(present) {
    // Each dimension falls back on its own: a request for 800 by 0 gives 800 by 480.
    int width = present.backBufferWidth ? static_cast<int>(present.backBufferWidth) : 640;
    int height = present.backBufferHeight ? static_cast<int>(present.backBufferHeight) : 480;
    backBuffer_ = Surface::MakeColor(width, height);
    if (present.enableAutoDepthStencil) backDepth_ = Surface::MakeDepth(width, height);
    world_ = view_ = projection_ = MatrixIdentity();
    // Going through the setter also sets the viewport and sizes the scratch rows. The target now
    // points into this object.
    SetRenderTarget(&backBuffer_);
    SetDepthStencilSurface(GetBackDepth());
}

// Scenes do not nest: a second call before EndScene fails and leaves the first scene open.
HRESULT Device::BeginScene() {
    if (inScene_) return E_FAIL;
    inScene_ = true;
    return S_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) return E_FAIL;
    inScene_ = false;
    return S_OK;
}

// Clears only the part of each surface that the viewport covers. The two flags are handled
// independently, so a missing surface yields E_FAIL but does not stop the other from being
// cleared.
HRESULT Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t) {
    HRESULT result = S_OK;
    auto fill = [&](Surface* s, auto* pixels, uint32_t value) {
        // The viewport was checked against the render target, but the depth surface may be
        // smaller, so the rectangle is clipped again for each surface. A 640-wide viewport over a
        // 512-wide depth surface clears columns 0 to 511. The sums run in 64 bits so that they
        // cannot wrap.
        size_t x0 = std::min<uint32_t>(viewport_.x, s->width);
        size_t y0 = std::min<uint32_t>(viewport_.y, s->height);
        size_t x1 = std::min<uint64_t>(uint64_t(viewport_.x) + viewport_.width, s->width);
        size_t y1 = std::min<uint64_t>(uint64_t(viewport_.y) + viewport_.height, s->height);
        if (x0 >= x1 || y0 >= y1) return;
        const size_t width = size_t(s->width);
        if (x0 == 0 && x1 == width) {
            Fill32(pixels + y0 * width, value, (y1 - y0) * width);  // whole rows: one block
        } else {
            for (size_t y = y0; y < y1; ++y) Fill32(pixels + y * width + x0, value, x1 - x0);
        }
    };
    if (flags & CLEAR_TARGET) {
        if (target_) fill(target_, target_->color.data(), color);
        else result = E_FAIL;
    }
    if (flags & CLEAR_ZBUFFER) {
        if (depth_) {
            const float cleared = std::clamp(z, 0.0f, 1.0f);
            fill(depth_, depth_->depth.data(), FloatBits(cleared));
            const bool whole = viewport_.x == 0 && viewport_.y == 0 && viewport_.width >= uint32_t(depth_->width) &&
                               viewport_.height >= uint32_t(depth_->height);
            // The bound is a value that no stored depth lies below. A clear of the whole surface
            // sets it afresh; a partial one can only lower it, since the pixels outside keep their
            // old depths: bound 0.5 with a partial clear to 1.0 stays 0.5. Without a valid bound,
            // a partial clear leaves depthBounded_ false.
            depthBound_ = whole || !depthBounded_ ? cleared : std::min(depthBound_, cleared);
            depthBounded_ = whole || depthBounded_;
        } else {
            result = E_FAIL;
        }
    }
    return result;
}

// A rejected surface leaves the old target in place. Success resets the viewport to the full
// surface, so a custom viewport must be set after the target.
HRESULT Device::SetRenderTarget(Surface* color) {
    if (!color || color->color.size() != size_t(color->width) * color->height) return E_FAIL;
    target_ = color;
    viewport_ = Viewport{0, 0, uint32_t(color->width), uint32_t(color->height), 0.0f, 1.0f};
    // The scratch rows only grow, so switching back to a narrower target costs no reallocation.
    if (columns_.size() < size_t(color->width)) {
        columns_.resize(color->width);
        span_.resize(color->width + 3);  // a run's store may reach three past the end
        runColumns_.resize(color->width);
        runStarts_.resize(color->width + 1);
        runTexels_.resize(color->width);
        depthRow_.resize(color->width);
    }
    return S_OK;
}

// Null is accepted and turns depth testing off.
HRESULT Device::SetDepthStencilSurface(Surface* depth) {
    if (depth && depth->depth.size() != size_t(depth->width) * depth->height) return E_FAIL;
    // The bound describes the contents of the old surface and says nothing about another one.
    if (depth != depth_) depthBounded_ = false;
    depth_ = depth;
    return S_OK;
}

HRESULT Device::SetViewport(const Viewport& viewport) {
    // The sums are widened to 64 bits so that a huge x plus width cannot wrap round and pass. On
    // failure the previous viewport stays.
    if (!target_ || uint64_t(viewport.x) + viewport.width > uint64_t(target_->width) ||
        uint64_t(viewport.y) + viewport.height > uint64_t(target_->height))
        return E_FAIL;
    viewport_ = viewport;
    return S_OK;
}

HRESULT Device::SetTransform(TransformType type, const Matrix& matrix) {
    switch (type) {
    case TS_VIEW: view_ = matrix; return S_OK;
    case TS_PROJECTION: projection_ = matrix; return S_OK;
    case TS_WORLD: world_ = matrix; return S_OK;
    }
    return E_FAIL;
}

const Matrix& Device::GetTransform(TransformType type) const {
    return type == TS_VIEW ? view_ : (type == TS_PROJECTION ? projection_ : world_);
}

HRESULT Device::SetRenderState(RenderState state, uint32_t value) {
    // The value is checked before the state, so a rejected call changes neither factor.
    if (value != BLEND_ZERO && value != BLEND_ONE && value != BLEND_SRCALPHA && value != BLEND_INVSRCALPHA)
        return E_FAIL;
    if (state == RS_SRCBLEND) srcBlend_ = value;
    else if (state == RS_DESTBLEND) destBlend_ = value;
    else return E_FAIL;
    return S_OK;
}

uint32_t Device::GetRenderState(RenderState state) const {
    return state == RS_SRCBLEND ? srcBlend_ : (state == RS_DESTBLEND ? destBlend_ : 0);
}

HRESULT Device::SetTexture(const Texture* texture) {
    // An empty texture counts as none. This keeps zero sizes out of the divisions in DrawQuadStrip
    // and the wrapping in Sample. Only the pointer is kept, so the texture must live as long as it
    // is selected.
    texture_ = texture && texture->level0.width > 0 && texture->level0.height > 0 ? texture : nullptr;
    return S_OK;
}

// The right and bottom limits are exclusive, and the rectangle may come out empty. It also stays
// inside the depth surface, because the drawing loops index both surfaces with the same pixel. A
// target must be set.
Device::Clip Device::ClipRect() const {
    int64_t x1 = std::min<int64_t>(int64_t(viewport_.x) + viewport_.width, target_->width);
    int64_t y1 = std::min<int64_t>(int64_t(viewport_.y) + viewport_.height, target_->height);
    if (depth_) {
        x1 = std::min<int64_t>(x1, depth_->width);
        y1 = std::min<int64_t>(y1, depth_->height);
    }
    return Clip{int(viewport_.x), int(viewport_.y), int(x1), int(y1)};
}

uint32_t Device::Sample(int64_t col, int64_t row) const {
    if (!texture_) return 0xFFFFFFFFu;
    const Surface& s = texture_->level0;
    // DrawQuadStrip removes only the first vertex's whole turns, so col and row can still lie
    // outside the picture and are wrapped to repeat it.
    return s.color[size_t(Wrap(row, s.height)) * s.width + size_t(Wrap(col, s.width))];
}

// Alpha test, clipping to the depth range, depth test and write, then blending.
void Device::Shade(uint32_t src, uint32_t* dst, float* depth, float z) const {
    // Leaving before the depth write matters: a fully transparent pixel must not hide something
    // drawn behind it later.
    if ((src >> 24) == 0) return;
    // Written as a negated range so that NaN is rejected too.
    if (!(z >= 0.0f && z <= 1.0f)) return;
    if (depth) {
        // Equal depth passes, so of two quads at the same depth the later one is drawn on top.
        if (!(z <= *depth)) return;
        *depth = z;
    }
    *dst = BlendPixel(src, *dst, srcBlend_, destBlend_);
}

HRESULT Device::DrawQuadStrip(const Vertex vertices[4]) {
    if (!target_) return E_FAIL;
    Matrix m = MatrixMultiply(MatrixMultiply(world_, view_), projection_);
    int texW = texture_ ? texture_->level0.width : 1;
    int texH = texture_ ? texture_->level0.height : 1;
    Snapped s[4];
    for (int k = 0; k < 4; ++k) {
        const Vertex& in = vertices[k];
        float cx = in.x * m.m[0][0] + in.y * m.m[1][0] + in.z * m.m[2][0] + m.m[3][0];
        float cy = in.x * m.m[0][1] + in.y * m.m[1][1] + in.z * m.m[2][1] + m.m[3][1];
        float cz = in.x * m.m[0][2] + in.y * m.m[1][2] + in.z * m.m[2][2] + m.m[3][2];
        float cw = in.x * m.m[0][3] + in.y * m.m[1][3] + in.z * m.m[2][3] + m.m[3][3];
        Snapped& o = s[k];
        // A vertex with w at or below zero has no usable projection.
        o.valid = cw > 0.0f;
        // In a 640-wide viewport at x = 0, a projected x of -1 gives 0 and a projected x of 0
        // gives 320. The y line below flips the sign, because screen rows run downwards.
        float sx = float(viewport_.x) + (cx / cw + 1.0f) * (float(viewport_.width) * 0.5f);
        float sy = float(viewport_.y) + (1.0f - cy / cw) * (float(viewport_.height) * 0.5f);
        // The limit is tested before snapping to integers; NaN fails the comparison as well.
        o.valid = o.valid && std::fabs(sx) <= kMaxScreen && std::fabs(sy) <= kMaxScreen;
        o.x = o.valid ? Snap(sx) : 0;
        o.y = o.valid ? Snap(sy) : 0;
        o.z = viewport_.minZ + cz / cw * (viewport_.maxZ - viewport_.minZ);
        o.u = SnapTexel(in.tu, texW);
        o.v = SnapTexel(in.tv, texH);
        o.diffuse = in.diffuse;
    }
    // Whole turns of the picture make no difference to the texel chosen; taking them out
    // keeps the interpolation's numbers small.
    int64_t baseU = FloorDiv(s[0].u, int64_t(texW) * kSub) * texW * kSub;
    int64_t baseV = FloorDiv(s[0].v, int64_t(texH) * kSub) * texH * kSub;
    // All four vertices lose the same offset, so their differences are unchanged. On a 64-texel
    // texture, coordinates 2.25 and 3.25 are texels 144 and 208; taking out 128 leaves 16 and 80.
    for (Snapped& o : s) {
        o.u -= baseU;
        o.v -= baseV;
    }
    Clip clip = ClipRect();
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return S_OK;
    // Any draw may write depth; the bound holds through a rectangle, lowered to its depth.
    const bool bounded = depthBounded_ && depth_;
    // After the triangle path the bound stays invalid until a clear covers the whole depth
    // surface, since interpolated depths are not tracked.
    depthBounded_ = false;
    if (fastPath_ && DrawRectangle(s, clip, bounded)) return S_OK;
    // A strip's second triangle runs the other way round; (2, 1, 3) gives it the first's winding.
    DrawTriangle(s[0], s[1], s[2], clip);
    DrawTriangle(s[2], s[1], s[3], clip);
    return S_OK;
}

void Device::DrawTriangle(const Snapped& a, const Snapped& b, const Snapped& c, const Clip& clip) {
    // One unusable vertex drops the whole triangle, as nothing is clipped in 3D; the quad's other
    // triangle may still be drawn.
    if (!a.valid || !b.valid || !c.valid) return;
    // Twice the signed area, positive for clockwise order with y pointing down: (0, 0), (10, 0),
    // (0, 10) gives 100. The three edge values of any point add up to it, which makes it the
    // divisor for the weights.
    int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area <= 0) return;  // counter-clockwise on the screen (culled) or degenerate
    // Pixel centres lie on whole coordinates. A triangle from x = 2.25 to 6.5 tests columns 3 to
    // 6, so x0 is 3 and the exclusive x1 is 7.
    int64_t x0 = std::max<int64_t>(CeilDiv(std::min({a.x, b.x, c.x}), kSub), clip.x0);
    int64_t x1 = std::min<int64_t>(FloorDiv(std::max({a.x, b.x, c.x}), kSub) + 1, clip.x1);
    int64_t y0 = std::max<int64_t>(CeilDiv(std::min({a.y, b.y, c.y}), kSub), clip.y0);
    int64_t y1 = std::min<int64_t>(FloorDiv(std::max({a.y, b.y, c.y}), kSub) + 1, clip.y1);

    // Edge function of p against the edge from p to q: positive inside a clockwise triangle.
    auto edge = [](const Snapped& p, const Snapped& q, int64_t px, int64_t py) {
        return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    // A pixel centre on an edge belongs to the triangle only on its top or left edges.
    const int64_t bias0 = TopLeft(c.x - b.x, c.y - b.y) ? 0 : 1;
    // Edge values are integers, so a bias of 1 demands a point strictly inside. The quad's two
    // triangles walk their shared edge in opposite directions, so a centre on it is drawn once,
    // not twice or not at all.
    const int64_t bias1 = TopLeft(a.x - c.x, a.y - c.y) ? 0 : 1;
    const int64_t bias2 = TopLeft(b.x - a.x, b.y - a.y) ? 0 : 1;
    const bool flat = a.diffuse == b.diffuse && a.diffuse == c.diffuse;

    for (int64_t py = y0; py < y1; ++py) {
        uint32_t* row = target_->color.data() + size_t(py) * target_->width;
        float* drow = depth_ ? depth_->depth.data() + size_t(py) * depth_->width : nullptr;
        for (int64_t px = x0; px < x1; ++px) {
            // Each weight comes from the edge opposite its vertex: w0 belongs to a, w1 to b and w2
            // to c.
            int64_t w0 = edge(b, c, px * kSub, py * kSub);
            int64_t w1 = edge(c, a, px * kSub, py * kSub);
            int64_t w2 = edge(a, b, px * kSub, py * kSub);
            if (w0 < bias0 || w1 < bias1 || w2 < bias2) continue;
            int128 nu = int128(w0) * a.u + int128(w1) * b.u + int128(w2) * c.u;
            int128 nv = int128(w0) * a.v + int128(w1) * b.v + int128(w2) * c.v;
            // Dividing by the area gives the interpolated coordinate and dividing by kSub the
            // whole texel. Flooring sends -0.5 to texel -1, where truncation would repeat texel 0.
            int64_t col = FloorDiv128(nu, int128(area) * kSub);
            int64_t rowIndex = FloorDiv128(nv, int128(area) * kSub);
            uint32_t diffuse = a.diffuse;
            if (!flat) {
                diffuse = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    int128 n = int128(w0) * ((a.diffuse >> shift) & 0xFF) +
                               int128(w1) * ((b.diffuse >> shift) & 0xFF) +
                               int128(w2) * ((c.diffuse >> shift) & 0xFF);
                    // Adding half the divisor rounds to the nearest value: n = 10 with area = 4 is
                    // 2.5, and (20 + 4) / 8 gives 3.
                    diffuse |= uint32_t(FloorDiv128(2 * n + area, 2 * int128(area))) << shift;
                }
            }
            float b1 = float(double(w1) / double(area));
            float b2 = float(double(w2) / double(area));
            // Starting from a.z and adding differences gives exactly a.z when all three depths are
            // equal, so the equal-depth rule in Shade holds for flat quads.
            float z = a.z + b1 * (b.z - a.z) + b2 * (c.z - a.z);
            uint32_t src = Modulate(Sample(col, rowIndex), diffuse);
            Shade(src, row + px, drow ? drow + px : nullptr, z);
        }
    }
}

}  // namespace platform
