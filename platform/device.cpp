#include "platform/device.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// ---------------------------------------------------------------------------------------------
// Matrices (row vectors, as D3DX has them)

Matrix MatrixIdentity() {
    Matrix r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

Matrix MatrixLookAtLH(float eyeX, float eyeY, float eyeZ, float atX, float atY, float atZ,
                      float upX, float upY, float upZ) {
    auto normalize = [](float v[3]) {
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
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

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar) {
    Matrix r{};
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (zFar - zNear);
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return r;
}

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
    s.color.assign(static_cast<size_t>(width) * height, 0u);
    return s;
}

Surface Surface::MakeDepth(int width, int height) {
    Surface s;
    s.width = width;
    s.height = height;
    s.depth.assign(static_cast<size_t>(width) * height, 1.0f);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Pixel arithmetic

namespace {

using int128 = __int128;

constexpr int kSub = 256;                     // sub-pixel and sub-texel steps
constexpr float kMaxScreen = 2097152.0f;      // 2^21 pixels: edge products stay inside 64 bits
constexpr double kMaxTexel = 1099511627776.0;  // 2^40 in 1/256 texel

// x * y / 255, rounded to nearest, for 8-bit channels.
inline uint32_t Mul8(uint32_t x, uint32_t y) {
    uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t Modulate(uint32_t texel, uint32_t diffuse) {
    if (diffuse == 0xFFFFFFFFu) return texel;
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= Mul8((texel >> shift) & 0xFF, (diffuse >> shift) & 0xFF) << shift;
    return r;
}

inline uint32_t Factor(uint32_t factor, uint32_t x, uint32_t alpha) {
    switch (factor) {
        case BLEND_ZERO: return 0;
        case BLEND_SRCALPHA: return Mul8(x, alpha);
        case BLEND_INVSRCALPHA: return Mul8(x, 255 - alpha);
        default: return x;  // BLEND_ONE
    }
}

inline uint32_t BlendPixel(uint32_t src, uint32_t dst, uint32_t srcBlend, uint32_t destBlend) {
    uint32_t alpha = src >> 24;
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t c = Factor(srcBlend, (src >> shift) & 0xFF, alpha) +
                     Factor(destBlend, (dst >> shift) & 0xFF, alpha);
        r |= std::min(c, 255u) << shift;
    }
    return r;
}

// Per-channel saturating add: what SRCALPHA/ONE gives for an opaque source.
inline uint32_t AddSaturate(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= std::min(((a >> shift) & 0xFF) + ((b >> shift) & 0xFF), 255u) << shift;
    return r;
}

// Sets n 32-bit words (colour or depth bits) to one value. glibc's wmemset stores large blocks
// with "rep stos", which writes whole cache lines without first reading them in: about twice
// the speed of a loop of vector stores, and the clear writes 2.4 MB every frame.
inline void Fill32(void* words, uint32_t value, size_t n) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    wmemset(static_cast<wchar_t*>(words), static_cast<wchar_t>(value), n);
}

inline int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

inline int64_t FloorDiv128(int128 n, int128 d) {  // d > 0; the quotient fits in 64 bits
    if (n >= INT64_MIN && n <= INT64_MAX && d <= INT64_MAX)
        return FloorDiv(static_cast<int64_t>(n), static_cast<int64_t>(d));
    int128 q = n / d;
    if (n % d != 0 && n < 0) --q;
    return static_cast<int64_t>(q);
}

inline int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

inline int64_t Wrap(int64_t i, int64_t size) {
    int64_t r = i % size;
    return r < 0 ? r + size : r;
}

inline int64_t Snap(double value) { return static_cast<int64_t>(std::floor(value * kSub + 0.5)); }

int64_t SnapTexel(float t, int size) {
    double value = static_cast<double>(t) * size * kSub;
    if (!(std::fabs(value) <= kMaxTexel)) value = std::isnan(value) ? 0.0 : std::copysign(kMaxTexel, value);
    return static_cast<int64_t>(std::floor(value + 0.5));
}

// Walks floor((n0 + k * step) / den) for k = 0, 1, 2, ... without dividing at each step.
struct Stepper {
    int64_t q, r, stepQ, stepR, den;
    Stepper(int128 n0, int64_t step, int64_t den) : den(den) {
        q = FloorDiv128(n0, den);
        r = static_cast<int64_t>(n0 - static_cast<int128>(q) * den);
        stepQ = FloorDiv(step, den);
        stepR = step - stepQ * den;
    }
    void Next() {
        q += stepQ;
        r += stepR;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
};

inline bool TopLeft(int64_t dx, int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

// Span kernels of the rectangle loop. A span is one pixel row's modulated texels; the row is
// then written by the cheapest kernel its alphas and the blend allow. The SSE2 forms compute
// exactly what the scalar forms do.

enum class SpanAlpha { Opaque, ZeroOrOpaque, Mixed };

// Where a span's texels lie in their texel row: texels[list[i]], or, when the columns step
// evenly through the picture without wrapping round, texels[first + i * step].
struct SpanColumns {
    const int32_t* list;
    int first, step;  // step 0: use the list
};

// Fetches the texels of one pixel row, multiplies them by the diffuse colour and tells what
// their alphas are.
SpanAlpha GatherSpan(const uint32_t* row, const SpanColumns& columns, int count, uint32_t diffuse,
                     uint32_t* span) {
    const uint32_t* texels = columns.step ? row + columns.first : row;
    const int step = columns.step;
    // The AND of all alphas is 255 only when all are opaque; (alpha + 1) & 0xFE is 0 only for
    // alpha 0 and 255 (8-bit arithmetic), so its OR tells whether any alpha lies between.
    uint32_t alphaAnd = 0xFF, alphaBetween = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi8(_mm_set1_epi32(int(diffuse)), zero);  // 2 pixels of 16-bit lanes
    const __m128i half = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
    // Mul8 on eight 16-bit lanes: for t = x * y + 128 (below 65536), (t + (t >> 8)) >> 8 is
    // (t * 257) >> 16.
    auto mul = [&](__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, d), half), k257); };
    const bool modulate = diffuse != 0xFFFFFFFFu;
    const __m128i one = _mm_set1_epi8(1);
    __m128i andAcc = _mm_set1_epi32(-1), betweenAcc = zero;
    auto four = [&](__m128i p) {
        if (modulate) p = _mm_packus_epi16(mul(_mm_unpacklo_epi8(p, zero)), mul(_mm_unpackhi_epi8(p, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(span + i), p);
        andAcc = _mm_and_si128(andAcc, p);
        betweenAcc = _mm_or_si128(betweenAcc, _mm_add_epi8(p, one));
    };
    if (step == 1) {
        for (; i + 4 <= count; i += 4) four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i)));
    } else if (step > 1) {
        for (const uint32_t* t = texels; i + 4 <= count; i += 4, t += 4 * step)
            four(_mm_set_epi32(int(t[3 * step]), int(t[2 * step]), int(t[step]), int(t[0])));
    } else {
        const int32_t* list = columns.list;
        for (; i + 4 <= count; i += 4)
            four(_mm_set_epi32(int(texels[list[i + 3]]), int(texels[list[i + 2]]), int(texels[list[i + 1]]),
                               int(texels[list[i]])));
    }
    andAcc = _mm_and_si128(andAcc, _mm_shuffle_epi32(andAcc, 0x4E));
    andAcc = _mm_and_si128(andAcc, _mm_shuffle_epi32(andAcc, 0xB1));
    betweenAcc = _mm_or_si128(betweenAcc, _mm_shuffle_epi32(betweenAcc, 0x4E));
    betweenAcc = _mm_or_si128(betweenAcc, _mm_shuffle_epi32(betweenAcc, 0xB1));
    alphaAnd = uint32_t(_mm_cvtsi128_si32(andAcc)) >> 24;
    alphaBetween = (uint32_t(_mm_cvtsi128_si32(betweenAcc)) >> 24) & 0xFE;
#endif
    for (; i < count; ++i) {
        uint32_t c = Modulate(texels[step ? i * step : columns.list[i]], diffuse);
        span[i] = c;
        alphaAnd &= c >> 24;
        alphaBetween |= ((c >> 24) + 1) & 0xFE;
    }
    return alphaAnd == 0xFF ? SpanAlpha::Opaque : alphaBetween == 0 ? SpanAlpha::ZeroOrOpaque : SpanAlpha::Mixed;
}

// Copies texel k of a magnified row along its run of pixels, which ends at ends[k]. Four pixels
// at a time: a store that reaches into the next run is overwritten by that run's own stores,
// and the last may write up to three pixels past the span's end.
void ExpandRuns(const uint32_t* texels, const int32_t* ends, int runs, uint32_t* span) {
    int i = 0;
    for (int k = 0; k < runs; ++k) {
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(int(texels[k]));
        for (; i < ends[k]; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(span + i), v);
        i = ends[k];
#else
        for (; i < ends[k]; ++i) span[i] = texels[k];
#endif
    }
}

// Normal blending of pixels whose alpha is 0 or 255: alpha 0 is dropped by the alpha test,
// alpha 255 replaces colour and depth where the depth test passes (for 8-bit x, Mul8(x, 255)
// is x and Mul8(x, 0) is 0). Keyed: some alphas may be 0; otherwise all are 255.
template <bool kKeyed>
void CopyWhereVisible(const uint32_t* src, uint32_t* dst, float* depth, int count, float z) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 zz = _mm_set1_ps(z);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        __m128 d = _mm_loadu_ps(depth + i);
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i visible = _mm_castps_si128(_mm_cmple_ps(zz, d));
        if (kKeyed) visible = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero), visible);
        __m128 m = _mm_castsi128_ps(visible);
        if (_mm_movemask_ps(m) == 0xF) {  // all four shown (nearly always): no need to read them
            _mm_storeu_ps(depth + i, zz);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_ps(depth + i, _mm_or_ps(_mm_and_ps(m, zz), _mm_andnot_ps(m, d)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_and_si128(visible, s), _mm_andnot_si128(visible, c)));
    }
#endif
    for (; i < count; ++i) {
        if ((!kKeyed || (src[i] >> 24) != 0) && z <= depth[i]) {
            depth[i] = z;
            dst[i] = src[i];
        }
    }
}

// Additive blending of opaque pixels (SRCALPHA/ONE at alpha 255 is a saturating add per
// channel) where the depth test passes.
void AddWhereVisible(const uint32_t* src, uint32_t* dst, float* depth, int count, float z) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 zz = _mm_set1_ps(z);
    for (; i + 4 <= count; i += 4) {
        __m128 d = _mm_loadu_ps(depth + i);
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128 m = _mm_cmple_ps(zz, d);
        __m128i visible = _mm_castps_si128(m);
        _mm_storeu_ps(depth + i, _mm_or_ps(_mm_and_ps(m, zz), _mm_andnot_ps(m, d)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_and_si128(visible, _mm_adds_epu8(s, c)), _mm_andnot_si128(visible, c)));
    }
#endif
    for (; i < count; ++i) {
        if (z <= depth[i]) {
            depth[i] = z;
            dst[i] = AddSaturate(src[i], dst[i]);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Device

Device::Device(const PresentParameters& present) : present_(present) {
    int width = present.backBufferWidth ? static_cast<int>(present.backBufferWidth) : 640;
    int height = present.backBufferHeight ? static_cast<int>(present.backBufferHeight) : 480;
    backBuffer_ = Surface::MakeColor(width, height);
    if (present.enableAutoDepthStencil) backDepth_ = Surface::MakeDepth(width, height);
    world_ = view_ = projection_ = MatrixIdentity();
    SetRenderTarget(&backBuffer_);
    SetDepthStencilSurface(GetBackDepth());
}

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

HRESULT Device::Present() {
    CurrentBackend().Present(backBuffer_.color.data(), backBuffer_.width, backBuffer_.height,
                             backBuffer_.width);
    return S_OK;
}

HRESULT Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t) {
    HRESULT result = S_OK;
    auto fill = [&](Surface* s, auto* pixels, uint32_t value) {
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
        if (depth_) fill(depth_, depth_->depth.data(), std::bit_cast<uint32_t>(std::clamp(z, 0.0f, 1.0f)));
        else result = E_FAIL;
    }
    return result;
}

HRESULT Device::SetRenderTarget(Surface* color) {
    if (!color || color->color.size() != size_t(color->width) * color->height) return E_FAIL;
    target_ = color;
    viewport_ = Viewport{0, 0, uint32_t(color->width), uint32_t(color->height), 0.0f, 1.0f};
    if (columns_.size() < size_t(color->width)) {
        columns_.resize(color->width);
        span_.resize(color->width + 3);  // ExpandRuns may write three past the end
        runColumns_.resize(color->width);
        runEnds_.resize(color->width);
        runTexels_.resize(color->width);
    }
    return S_OK;
}

HRESULT Device::SetDepthStencilSurface(Surface* depth) {
    if (depth && depth->depth.size() != size_t(depth->width) * depth->height) return E_FAIL;
    depth_ = depth;
    return S_OK;
}

HRESULT Device::SetViewport(const Viewport& viewport) {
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
    return type == TS_VIEW ? view_ : type == TS_PROJECTION ? projection_ : world_;
}

HRESULT Device::SetRenderState(RenderState state, uint32_t value) {
    if (value != BLEND_ZERO && value != BLEND_ONE && value != BLEND_SRCALPHA && value != BLEND_INVSRCALPHA)
        return E_FAIL;
    if (state == RS_SRCBLEND) srcBlend_ = value;
    else if (state == RS_DESTBLEND) destBlend_ = value;
    else return E_FAIL;
    return S_OK;
}

uint32_t Device::GetRenderState(RenderState state) const {
    return state == RS_SRCBLEND ? srcBlend_ : state == RS_DESTBLEND ? destBlend_ : 0;
}

HRESULT Device::SetTexture(const Texture* texture) {
    texture_ = texture && texture->level0.width > 0 && texture->level0.height > 0 ? texture : nullptr;
    return S_OK;
}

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
    return s.color[size_t(Wrap(row, s.height)) * s.width + size_t(Wrap(col, s.width))];
}

// Alpha test, clipping to the depth range, depth test and write, then blending.
void Device::Shade(uint32_t src, uint32_t* dst, float* depth, float z) const {
    if ((src >> 24) == 0) return;
    if (!(z >= 0.0f && z <= 1.0f)) return;
    if (depth) {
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
        o.valid = cw > 0.0f;
        float sx = float(viewport_.x) + (cx / cw + 1.0f) * (float(viewport_.width) * 0.5f);
        float sy = float(viewport_.y) + (1.0f - cy / cw) * (float(viewport_.height) * 0.5f);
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
    for (Snapped& o : s) {
        o.u -= baseU;
        o.v -= baseV;
    }
    Clip clip = ClipRect();
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return S_OK;
    if (fastPath_ && DrawRectangle(s, clip)) return S_OK;
    // A strip's second triangle runs the other way round; (2, 1, 3) gives it the first's winding.
    DrawTriangle(s[0], s[1], s[2], clip);
    DrawTriangle(s[2], s[1], s[3], clip);
    return S_OK;
}

void Device::DrawTriangle(const Snapped& a, const Snapped& b, const Snapped& c, const Clip& clip) {
    if (!a.valid || !b.valid || !c.valid) return;
    int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area <= 0) return;  // counter-clockwise on the screen (culled) or degenerate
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
    const int64_t bias1 = TopLeft(a.x - c.x, a.y - c.y) ? 0 : 1;
    const int64_t bias2 = TopLeft(b.x - a.x, b.y - a.y) ? 0 : 1;
    const bool flat = a.diffuse == b.diffuse && a.diffuse == c.diffuse;

    for (int64_t py = y0; py < y1; ++py) {
        uint32_t* row = target_->color.data() + size_t(py) * target_->width;
        float* drow = depth_ ? depth_->depth.data() + size_t(py) * depth_->width : nullptr;
        for (int64_t px = x0; px < x1; ++px) {
            int64_t w0 = edge(b, c, px * kSub, py * kSub);
            int64_t w1 = edge(c, a, px * kSub, py * kSub);
            int64_t w2 = edge(a, b, px * kSub, py * kSub);
            if (w0 < bias0 || w1 < bias1 || w2 < bias2) continue;
            int128 nu = int128(w0) * a.u + int128(w1) * b.u + int128(w2) * c.u;
            int128 nv = int128(w0) * a.v + int128(w1) * b.v + int128(w2) * c.v;
            int64_t col = FloorDiv128(nu, int128(area) * kSub);
            int64_t rowIndex = FloorDiv128(nv, int128(area) * kSub);
            uint32_t diffuse = a.diffuse;
            if (!flat) {
                diffuse = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    int128 n = int128(w0) * ((a.diffuse >> shift) & 0xFF) +
                               int128(w1) * ((b.diffuse >> shift) & 0xFF) +
                               int128(w2) * ((c.diffuse >> shift) & 0xFF);
                    diffuse |= uint32_t(FloorDiv128(2 * n + area, 2 * int128(area))) << shift;
                }
            }
            float b1 = float(double(w1) / double(area));
            float b2 = float(double(w2) / double(area));
            float z = a.z + b1 * (b.z - a.z) + b2 * (c.z - a.z);
            uint32_t src = Modulate(Sample(col, rowIndex), diffuse);
            Shade(src, row + px, drow ? drow + px : nullptr, z);
        }
    }
}

// The quad as the game draws it nearly always: an upright rectangle whose texture coordinate
// u follows x and v follows y. Its two triangles tile it exactly (the fill rule hands the
// diagonal to one of them), and barycentric interpolation of an attribute that is linear
// over the rectangle gives that linear function exactly, so walking columns and rows with
// exact integer steps reproduces the general path's pixels bit for bit.
bool Device::DrawRectangle(const Snapped s[4], const Clip& clip) {
    for (int k = 0; k < 4; ++k)
        if (!s[k].valid || s[k].z != s[0].z || s[k].diffuse != s[0].diffuse) return false;
    if (s[0].x != s[1].x || s[2].x != s[3].x || s[0].y != s[2].y || s[1].y != s[3].y) return false;
    if (s[0].u != s[1].u || s[2].u != s[3].u || s[0].v != s[2].v || s[1].v != s[3].v) return false;

    int64_t area = -(s[1].y - s[0].y) * (s[2].x - s[0].x);
    ++fastQuads_;
    if (area <= 0) return true;  // both triangles culled or degenerate
    const float z = s[0].z;
    if (!(z >= 0.0f && z <= 1.0f)) return true;

    const bool leftIs0 = s[0].x < s[2].x;
    const int64_t left = leftIs0 ? s[0].x : s[2].x, right = leftIs0 ? s[2].x : s[0].x;
    const int64_t uLeft = leftIs0 ? s[0].u : s[2].u, uRight = leftIs0 ? s[2].u : s[0].u;
    const bool topIs0 = s[0].y < s[1].y;
    const int64_t top = topIs0 ? s[0].y : s[1].y, bottom = topIs0 ? s[1].y : s[0].y;
    const int64_t vTop = topIs0 ? s[0].v : s[1].v, vBottom = topIs0 ? s[1].v : s[0].v;

    const int64_t c0 = std::max<int64_t>(CeilDiv(left, kSub), clip.x0);
    const int64_t c1 = std::min<int64_t>(CeilDiv(right, kSub), clip.x1);
    const int64_t r0 = std::max<int64_t>(CeilDiv(top, kSub), clip.y0);
    const int64_t r1 = std::min<int64_t>(CeilDiv(bottom, kSub), clip.y1);
    if (c0 >= c1 || r0 >= r1) return true;
    const int count = int(c1 - c0);
    const uint32_t diffuse = s[0].diffuse;

    // Texel column of each pixel column: floor(u / 256) at the pixel centre.
    const Surface* tex = texture_ ? &texture_->level0 : nullptr;
    int runs = count;
    bool magnified = false;
    SpanColumns fetch{};  // the texel columns a span reads, one per run when magnified
    int fetchCount = 0;
    if (tex) {
        int64_t width = right - left;
        Stepper col(int128(uLeft) * width + int128(c0 * kSub - left) * (uRight - uLeft),
                    kSub * (uRight - uLeft), kSub * width);
        // The same walk, wrapped into the picture as it goes.
        const int64_t texW = tex->width, stepW = Wrap(col.stepQ, texW);
        int64_t wrapped = Wrap(col.q, texW), r = col.r;
        for (int i = 0; i < count; ++i) {
            columns_[i] = int32_t(wrapped);
            wrapped += stepW;
            r += col.stepR;
            if (r >= col.den) {
                r -= col.den;
                ++wrapped;
            }
            if (wrapped >= texW) wrapped -= texW;
        }
        // Magnified, one texel covers a run of neighbouring pixels: list each run's texel once
        // so that a span modulates each texel once and copies it along its run.
        runs = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && columns_[i] == columns_[i - 1]) continue;
            if (runs > 0) runEnds_[runs - 1] = i;
            runColumns_[runs++] = columns_[i];
        }
        runEnds_[runs - 1] = count;
        magnified = 2 * runs <= count;
        // Columns that step evenly (the background's texels in order, a sweet's every fourth)
        // are read without the list.
        fetch.list = magnified ? runColumns_.data() : columns_.data();
        fetchCount = magnified ? runs : count;
        fetch.first = fetch.list[0];
        fetch.step = fetchCount > 1 ? fetch.list[1] - fetch.list[0] : 1;
        for (int k = 2; k < fetchCount && fetch.step > 0; ++k)
            if (fetch.list[k] - fetch.list[k - 1] != fetch.step) fetch.step = 0;
        if (fetch.step < 0) fetch.step = 0;
    } else {
        std::fill(span_.begin(), span_.begin() + count, diffuse);
    }
    int64_t height = bottom - top;
    Stepper row(int128(vTop) * height + int128(r0 * kSub - top) * (vBottom - vTop),
                kSub * (vBottom - vTop), kSub * height);

    const bool normal = srcBlend_ == BLEND_SRCALPHA && destBlend_ == BLEND_INVSRCALPHA;
    const bool additive = srcBlend_ == BLEND_SRCALPHA && destBlend_ == BLEND_ONE;
    // Untextured: every pixel has the diffuse alpha.
    SpanAlpha alpha = (diffuse >> 24) == 255 ? SpanAlpha::Opaque
                      : (diffuse >> 24) == 0 ? SpanAlpha::ZeroOrOpaque : SpanAlpha::Mixed;
    int64_t lastRow = INT64_MIN;
    for (int64_t py = r0; py < r1; ++py, row.Next()) {
        if (tex && row.q != lastRow) {
            // Consecutive pixel rows that read the same texel row share one span.
            lastRow = row.q;
            const uint32_t* texels = tex->color.data() + size_t(Wrap(row.q, tex->height)) * tex->width;
            uint32_t* out = magnified ? runTexels_.data() : span_.data();
            alpha = GatherSpan(texels, fetch, fetchCount, diffuse, out);
            if (magnified) ExpandRuns(runTexels_.data(), runEnds_.data(), runs, span_.data());
        }
        uint32_t* dst = target_->color.data() + size_t(py) * target_->width + c0;
        float* depth = depth_ ? depth_->depth.data() + size_t(py) * depth_->width + c0 : nullptr;
        const uint32_t* src = span_.data();
#if defined(__SSE2__)
        // Rows of a small quad lie a whole target row apart, out of reach of the hardware's own
        // prefetching: ask for the row after next while this one is drawn.
        if (py + 2 < r1 && count <= 64) {
            for (int i = 0; i < count; i += 16) {
                _mm_prefetch(reinterpret_cast<const char*>(dst + 2 * target_->width + i), _MM_HINT_T0);
                if (depth) _mm_prefetch(reinterpret_cast<const char*>(depth + 2 * depth_->width + i), _MM_HINT_T0);
            }
        }
#endif
        if (normal && depth && alpha == SpanAlpha::Opaque) {
            // Each pixel either replaces what is there or leaves it: a pure select.
            CopyWhereVisible<false>(src, dst, depth, count, z);
        } else if (normal && depth && alpha == SpanAlpha::ZeroOrOpaque) {
            CopyWhereVisible<true>(src, dst, depth, count, z);
        } else if (additive && depth && alpha == SpanAlpha::Opaque) {
            AddWhereVisible(src, dst, depth, count, z);
        } else {
            for (int i = 0; i < count; ++i) Shade(src[i], dst + i, depth ? depth + i : nullptr, z);
        }
    }
    return true;
}

}  // namespace platform
