// The rectangle loop: the upright quads the game draws nearly always, walked column by column
// and row by row with exact integer steps. Texels that are not magnified go straight from their
// texel row into the pixel row; magnified ones become one span per texel row, shared by the pixel
// rows that read it and written by the cheapest kernel its alphas and the blend allow. The SSE2
// and AVX2 forms compute exactly what the scalar forms do.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// In WebAssembly the SSE2 forms compile through Emscripten's SSE2 headers onto its SIMD, nearly
// one instruction for one; where that mapping is poor, the kernels take WebAssembly's own form.
#if defined(__wasm_simd128__)
#define PERUMIA_DEVICE_WASM 1
#include <wasm_simd128.h>
#endif
// Eight-wide kernels for processors with AVX2, chosen at run time. Not where the compiler
// cannot align the stack for 32-byte spills (MinGW's, which the build says with
// PERUMIA_NO_32_BYTE_SPILLS), nor in WebAssembly.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(PERUMIA_NO_32_BYTE_SPILLS)
#define PERUMIA_DEVICE_AVX2 1
#include <immintrin.h>
#define AVX2 __attribute__((target("avx2")))
#endif

#include "platform/device/device.h"
#include "platform/device/raster.h"

namespace platform {

using namespace raster;

namespace {

enum class SpanAlpha {
    Opaque,
    ZeroOrOpaque,
    Mixed
};

// Where a span's texels lie in their texel row: texels[list[i]], or, when the columns step
// evenly through the picture without wrapping round, texels[first + i * step].
struct SpanColumns {
    const int32_t* list;
    int first, step;  // step 0: use the list
};

// The three ways of reading SpanColumns: a block (step 1), evenly stepped, listed.
enum class Fetch {
    Block,
    Step,
    List
};

template <Fetch kFetch>
inline uint32_t FetchOne(const uint32_t* row, const SpanColumns& columns, int i) {
    if constexpr (kFetch == Fetch::List) return row[columns.list[i]];
    return row[columns.first + std::ptrdiff_t(i) * columns.step];
}

#if defined(__SSE2__)
// The texels of pixels i to i + 3.
template <Fetch kFetch>
inline __m128i FetchFour(const uint32_t* row, const SpanColumns& columns, int i) {
    if constexpr (kFetch == Fetch::Block) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + columns.first + i));
    if constexpr (kFetch == Fetch::Step) {
        const int step = columns.step;
        const uint32_t* t = row + columns.first + std::ptrdiff_t(i) * step;
        return _mm_set_epi32(int(t[3 * step]), int(t[2 * step]), int(t[step]), int(t[0]));
    }
    const int32_t* list = columns.list + i;
    return _mm_set_epi32(int(row[list[3]]), int(row[list[2]]), int(row[list[1]]), int(row[list[0]]));
}

// Mul8 of each channel of four pixels by the diffuse colour's: for t = x * y + 128 (below
// 65536), (t + (t >> 8)) >> 8 is (t * 257) >> 16, on eight 16-bit lanes.
#if defined(PERUMIA_DEVICE_WASM)
// WebAssembly has no 16-bit high multiply (Emscripten's SSE2 header makes it two widening
// multiplies and a shuffle): the scalar form's (t + (t >> 8)) >> 8, which stays below 65536, is
// the same value in three plain instructions.
struct Modulator {
    v128_t d, half;
    explicit Modulator(uint32_t diffuse)
        : d(wasm_u16x8_extend_low_u8x16(wasm_i32x4_splat(int(diffuse)))), half(wasm_i16x8_splat(128)) {}
    v128_t Mul(v128_t x) const {
        const v128_t t = wasm_i16x8_add(wasm_i16x8_mul(x, d), half);
        return wasm_u16x8_shr(wasm_i16x8_add(t, wasm_u16x8_shr(t, 8)), 8);
    }
    __m128i operator()(__m128i p) const {
        const v128_t v = v128_t(p);
        return __m128i(wasm_u8x16_narrow_i16x8(Mul(wasm_u16x8_extend_low_u8x16(v)), Mul(wasm_u16x8_extend_high_u8x16(v))));
    }
};
#else
struct Modulator {
    __m128i zero, d, half, k257;
    explicit Modulator(uint32_t diffuse)
        : zero(_mm_setzero_si128()), d(_mm_unpacklo_epi8(_mm_set1_epi32(int(diffuse)), zero)), half(_mm_set1_epi16(128)), k257(_mm_set1_epi16(257)) {}
    __m128i Mul(__m128i x) const { return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, d), half), k257); }
    __m128i operator()(__m128i p) const {
        return _mm_packus_epi16(Mul(_mm_unpacklo_epi8(p, zero)), Mul(_mm_unpackhi_epi8(p, zero)));
    }
};
#endif

// Writes the shown pixels of four: colour s and depth z where mask is set, the rest kept.
inline void SelectFour(__m128i mask, __m128i s, __m128 d, __m128 zz, uint32_t* dst, float* depth) {
    const __m128 m = _mm_castsi128_ps(mask);
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    _mm_storeu_ps(depth, _mm_or_ps(_mm_and_ps(m, zz), _mm_andnot_ps(m, d)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_and_si128(mask, s), _mm_andnot_si128(mask, c)));
}

// Texel k of four to the run starting at s[k], each one store of four pixels.
inline void SpreadFour(__m128i p, const int32_t* s, uint32_t* span) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(span + s[0]), _mm_shuffle_epi32(p, 0x00));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(span + s[1]), _mm_shuffle_epi32(p, 0x55));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(span + s[2]), _mm_shuffle_epi32(p, 0xAA));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(span + s[3]), _mm_shuffle_epi32(p, 0xFF));
}

// Folds the four lanes of the alpha accumulators below into their scalar forms.
inline void FoldAlphas(__m128i andAcc, __m128i betweenAcc, uint32_t& alphaAnd, uint32_t& alphaBetween) {
    andAcc = _mm_and_si128(andAcc, _mm_shuffle_epi32(andAcc, 0x4E));
    andAcc = _mm_and_si128(andAcc, _mm_shuffle_epi32(andAcc, 0xB1));
    betweenAcc = _mm_or_si128(betweenAcc, _mm_shuffle_epi32(betweenAcc, 0x4E));
    betweenAcc = _mm_or_si128(betweenAcc, _mm_shuffle_epi32(betweenAcc, 0xB1));
    alphaAnd = uint32_t(_mm_cvtsi128_si32(andAcc)) >> 24;
    alphaBetween = (uint32_t(_mm_cvtsi128_si32(betweenAcc)) >> 24) & 0xFE;
}
#endif

// The texels from i on, one at a time, placed as in GatherSpan; folds their alphas into
// alphaAnd and alphaBetween, and tells what the span's alphas are.
template <Fetch kFetch, bool kExpand>
inline SpanAlpha GatherRest(const uint32_t* row, const SpanColumns& columns, int i, int count, uint32_t diffuse,
                            const int32_t* starts, uint32_t* span, uint32_t alphaAnd, uint32_t alphaBetween) {
    for (; i < count; ++i) {
        const uint32_t c = Modulate(FetchOne<kFetch>(row, columns, i), diffuse);
        if constexpr (kExpand) {
            std::fill(span + starts[i], span + starts[i + 1], c);
        } else {
            span[i] = c;
        }
        alphaAnd &= c >> 24;
        alphaBetween |= ((c >> 24) + 1) & 0xFE;
    }
    return alphaAnd == 0xFF ? SpanAlpha::Opaque : (alphaBetween == 0 ? SpanAlpha::ZeroOrOpaque : SpanAlpha::Mixed);
}

// Fetches the texels of one texel row, multiplies them by the diffuse colour and tells what
// their alphas are. Unexpanded, texel i goes to span[i]. Expanded, it goes to the run of pixels
// from starts[i] to starts[i + 1], no run longer than four: one store of four pixels each, a
// store that reaches into the next run being overwritten by that run's own, and the last
// reaching up to three pixels past the span's end.
template <Fetch kFetch, bool kExpand>
SpanAlpha GatherSpan(const uint32_t* row, const SpanColumns& spanColumns, int count, uint32_t diffuse,
                     const int32_t* starts, uint32_t* span) {
    const SpanColumns columns = spanColumns;  // a copy the span's stores cannot alias
    // The AND of all alphas is 255 only when all are opaque; (alpha + 1) & 0xFE is 0 only for
    // alpha 0 and 255 (8-bit arithmetic), so its OR tells whether any alpha lies between.
    uint32_t alphaAnd = 0xFF, alphaBetween = 0;
    int i = 0;
#if defined(__SSE2__)
    const Modulator modulate(diffuse);
    const bool modulated = diffuse != 0xFFFFFFFFu;
    const __m128i one = _mm_set1_epi8(1);
    __m128i andAcc = _mm_set1_epi32(-1), betweenAcc = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        __m128i p = FetchFour<kFetch>(row, columns, i);
        if (modulated) p = modulate(p);
        if constexpr (kExpand) {
            SpreadFour(p, starts + i, span);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(span + i), p);
        }
        andAcc = _mm_and_si128(andAcc, p);
        betweenAcc = _mm_or_si128(betweenAcc, _mm_add_epi8(p, one));
    }
    FoldAlphas(andAcc, betweenAcc, alphaAnd, alphaBetween);
#endif
    return GatherRest<kFetch, kExpand>(row, columns, i, count, diffuse, starts, span, alphaAnd, alphaBetween);
}

template <bool kExpand>
SpanAlpha GatherSpan(const uint32_t* row, const SpanColumns& columns, int count, uint32_t diffuse,
                     const int32_t* starts, uint32_t* span) {
    if (columns.step == 1) return GatherSpan<Fetch::Block, kExpand>(row, columns, count, diffuse, starts, span);
    if (columns.step > 1) return GatherSpan<Fetch::Step, kExpand>(row, columns, count, diffuse, starts, span);
    return GatherSpan<Fetch::List, kExpand>(row, columns, count, diffuse, starts, span);
}

// Copies texel k of a magnified row along its run of pixels, from starts[k] to starts[k + 1],
// four pixels at a time (as in GatherSpan, a store may reach into the next run or past the end).
void ExpandRuns(const uint32_t* texels, const int32_t* starts, int runs, uint32_t* span) {
    for (int k = 0; k < runs; ++k) {
        const int end = starts[k + 1];
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(int(texels[k]));
        for (int i = starts[k]; i < end; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(span + i), v);
#else
        std::fill(span + starts[k], span + end, texels[k]);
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
    auto visible = [&](__m128i s, __m128 d) {
        __m128i v = _mm_castps_si128(_mm_cmple_ps(zz, d));
        return kKeyed ? _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero), v) : v;
    };
    // Eight at a time: all eight shown (nearly always) need not be read.
    for (; i + 8 <= count; i += 8) {
        const __m128 d0 = _mm_loadu_ps(depth + i), d1 = _mm_loadu_ps(depth + i + 4);
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        const __m128i v0 = visible(s0, d0), v1 = visible(s1, d1);
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(v0, v1))) == 0xF) {
            _mm_storeu_ps(depth + i, zz);
            _mm_storeu_ps(depth + i + 4, zz);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), s1);
            continue;
        }
        SelectFour(v0, s0, d0, zz, dst + i, depth + i);
        SelectFour(v1, s1, d1, zz, dst + i + 4, depth + i + 4);
    }
    for (; i + 4 <= count; i += 4) {
        const __m128 d = _mm_loadu_ps(depth + i);
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        SelectFour(visible(s, d), s, d, zz, dst + i, depth + i);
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

// One pixel of normal blending, as Device::Shade gives it for a depth inside the range.
inline void BlendNormal(uint32_t src, uint32_t* dst, float* depth, float z) {
    if ((src >> 24) == 0 || !(z <= *depth)) return;
    *depth = z;
    *dst = BlendPixel(src, *dst, BLEND_SRCALPHA, BLEND_INVSRCALPHA);
}

// The pixel rows of a rectangle and the texel rows they read.
struct Rows {
    uint32_t* dst;  // the first pixel of the first row
    float* depth;   // its depth, or null without a depth buffer
    size_t dstPitch, depthPitch;
    int64_t rows;
    int count;  // pixels in a row
    const uint32_t* texels;  // the picture, or null
    size_t texelPitch;
};

// Rows of a small quad lie a whole target row apart, out of reach of the hardware's own
// prefetching: ask for the row after next while this one is drawn.
inline void PrefetchRowAfterNext(const Rows& r, int64_t y) {
#if defined(__SSE2__)
    if (y + 2 >= r.rows || r.count > 64) return;
    const uint32_t* dst = r.dst + size_t(y + 2) * r.dstPitch;
    const float* depth = r.depth ? r.depth + size_t(y + 2) * r.depthPitch : nullptr;
    for (int i = 0; i < r.count; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(dst + i), _MM_HINT_T0);
        if (depth) _mm_prefetch(reinterpret_cast<const char*>(depth + i), _MM_HINT_T0);
    }
#else
    (void)r;
    (void)y;
#endif
}

// Normal blending of texels that are not magnified (under two pixels each), straight from each
// texel row (depth buffer present): four texels at a time are fetched, multiplied by the diffuse
// colour and depth-tested, and never stored as a span. Four whose alphas are all 0 or 255 are a
// select, as in CopyWhereVisible; four with an alpha between are blended one by one.
template <Fetch kFetch, bool kModulated>
void BlendTexelRows(const Rows& rows, WrappingStepper texelRow, const SpanColumns& spanColumns, uint32_t diffuse,
                    float z) {
    // Copies the pixel stores cannot alias, so that they stay in registers.
    const Rows r = rows;
    const SpanColumns columns = spanColumns;
    const int count = r.count;
#if defined(__SSE2__)
    const Modulator modulate(diffuse);
    const __m128 zz = _mm_set1_ps(z);
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi32(255);
#endif
    for (int64_t y = 0; y < r.rows; ++y, texelRow.Next()) {
        PrefetchRowAfterNext(r, y);
        uint32_t* dst = r.dst + size_t(y) * r.dstPitch;
        float* depth = r.depth + size_t(y) * r.depthPitch;
        const uint32_t* row = r.texels + size_t(texelRow.wrapped) * r.texelPitch;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= count; i += 4) {
            __m128i s = FetchFour<kFetch>(row, columns, i);
            if constexpr (kModulated) s = modulate(s);
            const __m128i alpha = _mm_srli_epi32(s, 24);
            const __m128i opaque = _mm_cmpeq_epi32(alpha, k255);
            const __m128 d = _mm_loadu_ps(depth + i);
            const __m128i shown = _mm_and_si128(opaque, _mm_castps_si128(_mm_cmple_ps(zz, d)));
            const int shownMask = _mm_movemask_ps(_mm_castsi128_ps(shown));
            if (shownMask == 0xF) {
                _mm_storeu_ps(depth + i, zz);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            } else if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(opaque, _mm_cmpeq_epi32(alpha, zero)))) != 0xF) {
                alignas(16) uint32_t c[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(c), s);
                for (int k = 0; k < 4; ++k) BlendNormal(c[k], dst + i + k, depth + i + k, z);
            } else if (shownMask != 0) {
                SelectFour(shown, s, d, zz, dst + i, depth + i);
            }
        }
#endif
        for (; i < count; ++i) {
            const uint32_t t = FetchOne<kFetch>(row, columns, i);
            BlendNormal(kModulated ? Modulate(t, diffuse) : t, dst + i, depth + i, z);
        }
    }
}

#if defined(PERUMIA_DEVICE_AVX2)
// The kernels above, eight pixels at a time: each computes exactly what its four-wide form does.

template <Fetch kFetch>
AVX2 inline __m256i FetchEight(const uint32_t* row, const SpanColumns& columns, int i) {
    if constexpr (kFetch == Fetch::Block)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + columns.first + i));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(FetchFour<kFetch>(row, columns, i)),
                                   FetchFour<kFetch>(row, columns, i + 4), 1);
}

// Modulator's arithmetic on sixteen 16-bit lanes; unpacking and packing within each half keep
// the pixels in order.
struct ModulatorEight {
    __m256i zero, d, half, k257;
    AVX2 explicit ModulatorEight(uint32_t diffuse)
        : zero(_mm256_setzero_si256()), d(_mm256_unpacklo_epi8(_mm256_set1_epi32(int(diffuse)), zero)), half(_mm256_set1_epi16(128)), k257(_mm256_set1_epi16(257)) {}
    AVX2 __m256i Mul(__m256i x) const {
        return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, d), half), k257);
    }
    AVX2 __m256i operator()(__m256i p) const {
        return _mm256_packus_epi16(Mul(_mm256_unpacklo_epi8(p, zero)), Mul(_mm256_unpackhi_epi8(p, zero)));
    }
};

template <Fetch kFetch, bool kExpand>
AVX2 SpanAlpha GatherSpanEight(const uint32_t* row, const SpanColumns& spanColumns, int count, uint32_t diffuse,
                               const int32_t* starts, uint32_t* span) {
    const SpanColumns columns = spanColumns;
    const ModulatorEight modulate(diffuse);
    const bool modulated = diffuse != 0xFFFFFFFFu;
    const __m256i one = _mm256_set1_epi8(1);
    __m256i andAcc = _mm256_set1_epi32(-1), betweenAcc = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i p = FetchEight<kFetch>(row, columns, i);
        if (modulated) p = modulate(p);
        if constexpr (kExpand) {
            SpreadFour(_mm256_castsi256_si128(p), starts + i, span);
            SpreadFour(_mm256_extracti128_si256(p, 1), starts + i + 4, span);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(span + i), p);
        }
        andAcc = _mm256_and_si256(andAcc, p);
        betweenAcc = _mm256_or_si256(betweenAcc, _mm256_add_epi8(p, one));
    }
    uint32_t alphaAnd, alphaBetween;
    FoldAlphas(_mm_and_si128(_mm256_castsi256_si128(andAcc), _mm256_extracti128_si256(andAcc, 1)),
               _mm_or_si128(_mm256_castsi256_si128(betweenAcc), _mm256_extracti128_si256(betweenAcc, 1)), alphaAnd,
               alphaBetween);
    return GatherRest<kFetch, kExpand>(row, columns, i, count, diffuse, starts, span, alphaAnd, alphaBetween);
}

template <bool kExpand>
AVX2 SpanAlpha GatherSpanEight(const uint32_t* row, const SpanColumns& columns, int count, uint32_t diffuse,
                               const int32_t* starts, uint32_t* span) {
    if (columns.step == 1) return GatherSpanEight<Fetch::Block, kExpand>(row, columns, count, diffuse, starts, span);
    if (columns.step > 1) return GatherSpanEight<Fetch::Step, kExpand>(row, columns, count, diffuse, starts, span);
    return GatherSpanEight<Fetch::List, kExpand>(row, columns, count, diffuse, starts, span);
}

AVX2 inline void SelectEight(__m256 mask, __m256i s, __m256 d, __m256 zz, uint32_t* dst, float* depth) {
    const __m256 c = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)));
    _mm256_storeu_ps(depth, _mm256_blendv_ps(d, zz, mask));
    _mm256_storeu_ps(reinterpret_cast<float*>(dst), _mm256_blendv_ps(c, _mm256_castsi256_ps(s), mask));
}

template <bool kKeyed>
AVX2 void CopyWhereVisibleEight(const uint32_t* src, uint32_t* dst, float* depth, int count, float z) {
    const __m256 zz = _mm256_set1_ps(z);
    const __m256i zero = _mm256_setzero_si256();
    auto visible = [&](__m256i s, __m256 d) AVX2 {
        const __m256 v = _mm256_cmp_ps(zz, d, _CMP_LE_OS);
        return kKeyed ? _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero)), v) : v;
    };
    int i = 0;
    // Sixteen at a time: all sixteen shown (nearly always) need not be read.
    for (; i + 16 <= count; i += 16) {
        const __m256 d0 = _mm256_loadu_ps(depth + i), d1 = _mm256_loadu_ps(depth + i + 8);
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
        const __m256 v0 = visible(s0, d0), v1 = visible(s1, d1);
        if (_mm256_movemask_ps(_mm256_and_ps(v0, v1)) == 0xFF) {
            _mm256_storeu_ps(depth + i, zz);
            _mm256_storeu_ps(depth + i + 8, zz);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), s1);
        } else {
            SelectEight(v0, s0, d0, zz, dst + i, depth + i);
            SelectEight(v1, s1, d1, zz, dst + i + 8, depth + i + 8);
        }
    }
    for (; i + 8 <= count; i += 8) {
        const __m256 d = _mm256_loadu_ps(depth + i);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        SelectEight(visible(s, d), s, d, zz, dst + i, depth + i);
    }
    for (; i < count; ++i) {
        if ((!kKeyed || (src[i] >> 24) != 0) && z <= depth[i]) {
            depth[i] = z;
            dst[i] = src[i];
        }
    }
}

template <Fetch kFetch, bool kModulated>
AVX2 void BlendTexelRowsEight(const Rows& rows, WrappingStepper texelRow, const SpanColumns& spanColumns,
                              uint32_t diffuse, float z) {
    const Rows r = rows;
    const SpanColumns columns = spanColumns;
    const int count = r.count;
    const ModulatorEight modulate(diffuse);
    const __m256 zz = _mm256_set1_ps(z);
    const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi32(255);
    for (int64_t y = 0; y < r.rows; ++y, texelRow.Next()) {
        PrefetchRowAfterNext(r, y);
        uint32_t* dst = r.dst + size_t(y) * r.dstPitch;
        float* depth = r.depth + size_t(y) * r.depthPitch;
        const uint32_t* row = r.texels + size_t(texelRow.wrapped) * r.texelPitch;
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            __m256i s = FetchEight<kFetch>(row, columns, i);
            if constexpr (kModulated) s = modulate(s);
            const __m256i alpha = _mm256_srli_epi32(s, 24);
            const __m256i opaque = _mm256_cmpeq_epi32(alpha, k255);
            const __m256 d = _mm256_loadu_ps(depth + i);
            const __m256 shown = _mm256_and_ps(_mm256_castsi256_ps(opaque), _mm256_cmp_ps(zz, d, _CMP_LE_OS));
            const int shownMask = _mm256_movemask_ps(shown);
            if (shownMask == 0xFF) {
                _mm256_storeu_ps(depth + i, zz);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            } else if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(opaque, _mm256_cmpeq_epi32(alpha, zero)))) != 0xFF) {
                alignas(32) uint32_t c[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(c), s);
                for (int k = 0; k < 8; ++k) BlendNormal(c[k], dst + i + k, depth + i + k, z);
            } else if (shownMask != 0) {
                SelectEight(shown, s, d, zz, dst + i, depth + i);
            }
        }
        for (; i < count; ++i) {
            const uint32_t t = FetchOne<kFetch>(row, columns, i);
            BlendNormal(kModulated ? Modulate(t, diffuse) : t, dst + i, depth + i, z);
        }
    }
}
#endif

}  // namespace

// The quad as the game draws it nearly always: an upright rectangle whose texture coordinate
// u follows x and v follows y. Its two triangles tile it exactly (the fill rule hands the
// diagonal to one of them), and barycentric interpolation of an attribute that is linear
// over the rectangle gives that linear function exactly, so walking columns and rows with
// exact integer steps reproduces the general path's pixels bit for bit.
bool Device::DrawRectangle(const Snapped s[4], const Clip& clip, bool bounded) {
    for (int k = 0; k < 4; ++k)
        if (!s[k].valid || s[k].z != s[0].z || s[k].diffuse != s[0].diffuse) return false;
    if (s[0].x != s[1].x || s[2].x != s[3].x || s[0].y != s[2].y || s[1].y != s[3].y) return false;
    if (s[0].u != s[1].u || s[2].u != s[3].u || s[0].v != s[2].v || s[1].v != s[3].v) return false;

    int64_t area = -(s[1].y - s[0].y) * (s[2].x - s[0].x);
    ++fastQuads_;
    depthBounded_ = bounded;
    if (area <= 0) return true;  // both triangles culled or degenerate
    const float z = s[0].z;
    if (!(z >= 0.0f && z <= 1.0f)) return true;
    depthBound_ = std::min(depthBound_, z);

    const bool leftIs0 = s[0].x < s[2].x;
    Edges e;
    e.left = leftIs0 ? s[0].x : s[2].x;
    e.right = leftIs0 ? s[2].x : s[0].x;
    e.uLeft = leftIs0 ? s[0].u : s[2].u;
    e.uRight = leftIs0 ? s[2].u : s[0].u;
    const bool topIs0 = s[0].y < s[1].y;
    e.top = topIs0 ? s[0].y : s[1].y;
    e.bottom = topIs0 ? s[1].y : s[0].y;
    e.vTop = topIs0 ? s[0].v : s[1].v;
    e.vBottom = topIs0 ? s[1].v : s[0].v;

    e.c0 = std::max<int64_t>(CeilDiv(e.left, kSub), clip.x0);
    const int64_t c1 = std::min<int64_t>(CeilDiv(e.right, kSub), clip.x1);
    e.r0 = std::max<int64_t>(CeilDiv(e.top, kSub), clip.y0);
    e.r1 = std::min<int64_t>(CeilDiv(e.bottom, kSub), clip.y1);
    if (e.c0 >= c1 || e.r0 >= e.r1) return true;
    e.count = int(c1 - e.c0);
    FillRectangle(e, s[0].diffuse, z);
    return true;
}

// Texel column of each pixel column: floor(u / 256) at the pixel centre. Magnified, one texel
// covers a run of neighbouring pixels: each run's texel is listed once so that a span
// modulates each texel once and copies it along its run.
Device::ColumnWalk Device::WalkColumns(const Surface& tex, const Edges& e) {
    const int count = e.count;
    int64_t width = e.right - e.left;
    WrappingStepper col(int128(e.uLeft) * width + int128(e.c0 * kSub - e.left) * (e.uRight - e.uLeft),
                        kSub * (e.uRight - e.uLeft), kSub * width, tex.width);
    ColumnWalk walk;
    // A whole number of texels to a pixel that stays inside the picture (a sprite at scale 1,
    // a sweet's every fourth texel): the columns need no list.
    if (col.stepR == 0 && col.stepQ >= 1 && col.wrapped + (count - 1) * col.stepQ < tex.width) {
        walk.first = int(col.wrapped);
        walk.step = int(col.stepQ);
        walk.fetchCount = walk.runs = count;
        return walk;
    }
    for (int i = 0; i < count; ++i, col.Next()) columns_[i] = int32_t(col.wrapped);
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && columns_[i] == columns_[i - 1]) continue;
        if (walk.runs > 0) longest = std::max(longest, i - runStarts_[walk.runs - 1]);
        runColumns_[walk.runs] = columns_[i];
        runStarts_[walk.runs++] = i;
    }
    runStarts_[walk.runs] = count;
    longest = std::max(longest, count - runStarts_[walk.runs - 1]);
    walk.magnified = 2 * walk.runs <= count;
    walk.shortRuns = longest <= 4;
    // Columns that step evenly (the background's texels in order) are read without the list.
    walk.list = walk.magnified ? runColumns_.data() : columns_.data();
    walk.fetchCount = walk.magnified ? walk.runs : count;
    walk.first = walk.list[0];
    walk.step = walk.fetchCount > 1 ? walk.list[1] - walk.list[0] : 1;
    for (int k = 2; k < walk.fetchCount && walk.step > 0; ++k)
        if (walk.list[k] - walk.list[k - 1] != walk.step) walk.step = 0;
    if (walk.step < 0) walk.step = 0;
    return walk;
}

// Walks the rows of a rectangle that covers at least one pixel.
void Device::FillRectangle(const Edges& e, uint32_t diffuse, float z) {
    const int count = e.count;
    const Surface* tex = texture_ ? &texture_->level0 : nullptr;
    ColumnWalk walk;
    if (tex) {
        walk = WalkColumns(*tex, e);
    } else {
        std::fill(span_.begin(), span_.begin() + count, diffuse);
    }
    const SpanColumns fetch{walk.list, walk.first, walk.step};
    const int64_t height = e.bottom - e.top;
    WrappingStepper texelRow(int128(e.vTop) * height + int128(e.r0 * kSub - e.top) * (e.vBottom - e.vTop),
                             kSub * (e.vBottom - e.vTop), kSub * height, tex ? tex->height : 1);
    Rows r;
    r.dst = target_->color.data() + size_t(e.r0) * target_->width + e.c0;
    r.dstPitch = size_t(target_->width);
    r.depth = depth_ ? depth_->depth.data() + size_t(e.r0) * depth_->width + e.c0 : nullptr;
    r.depthPitch = depth_ ? size_t(depth_->width) : 0;
    r.rows = e.r1 - e.r0;
    r.count = count;
    r.texels = tex ? tex->color.data() : nullptr;
    r.texelPitch = tex ? size_t(tex->width) : 0;

    const bool normal = srcBlend_ == BLEND_SRCALPHA && destBlend_ == BLEND_INVSRCALPHA;
    const bool additive = srcBlend_ == BLEND_SRCALPHA && destBlend_ == BLEND_ONE;
    using Gather = SpanAlpha (*)(const uint32_t*, const SpanColumns&, int, uint32_t, const int32_t*, uint32_t*);
    Gather gather = GatherSpan<false>, gatherExpanded = GatherSpan<true>;
    using Copy = void (*)(const uint32_t*, uint32_t*, float*, int, float);
    Copy copyOpaque = CopyWhereVisible<false>, copyKeyed = CopyWhereVisible<true>;
    using TexelRows = void (*)(const Rows&, WrappingStepper, const SpanColumns&, uint32_t, float);
    TexelRows texelRows[3][2] = {
        {BlendTexelRows<Fetch::Block, false>, BlendTexelRows<Fetch::Block, true>},
        {BlendTexelRows<Fetch::Step, false>, BlendTexelRows<Fetch::Step, true>},
        {BlendTexelRows<Fetch::List, false>, BlendTexelRows<Fetch::List, true>},
    };
#if defined(PERUMIA_DEVICE_AVX2)
    if (wide_) {
        gather = GatherSpanEight<false>;
        gatherExpanded = GatherSpanEight<true>;
        copyOpaque = CopyWhereVisibleEight<false>;
        copyKeyed = CopyWhereVisibleEight<true>;
        texelRows[0][0] = BlendTexelRowsEight<Fetch::Block, false>;
        texelRows[0][1] = BlendTexelRowsEight<Fetch::Block, true>;
        texelRows[1][0] = BlendTexelRowsEight<Fetch::Step, false>;
        texelRows[1][1] = BlendTexelRowsEight<Fetch::Step, true>;
        texelRows[2][0] = BlendTexelRowsEight<Fetch::List, false>;
        texelRows[2][1] = BlendTexelRowsEight<Fetch::List, true>;
    }
#endif
    if (tex && !walk.magnified && normal && depth_) {
        const int fetchKind = walk.step == 1 ? 0 : (walk.step > 1 ? 1 : 2);
        texelRows[fetchKind][diffuse != 0xFFFFFFFFu](r, texelRow, fetch, diffuse, z);
        return;
    }
    // Untextured: every pixel has the diffuse alpha.
    SpanAlpha alpha = (diffuse >> 24) == 255 ? SpanAlpha::Opaque
                                             : ((diffuse >> 24) == 0 ? SpanAlpha::ZeroOrOpaque : SpanAlpha::Mixed);
    // No pixel nearer than the quad (the bound, already lowered to z, is still z): every one
    // passes the depth test, and an opaque row is two block copies (the background over the
    // cleared frame; in WebAssembly the engine's block copy is far wider than its own stores).
    const bool allPass = depthBounded_ && r.depth && z <= depthBound_;
    if (allPass) std::fill_n(depthRow_.begin(), count, z);
    int64_t lastRow = INT64_MIN;
    for (int64_t y = 0; y < r.rows; ++y, texelRow.Next()) {
        PrefetchRowAfterNext(r, y);
        uint32_t* dst = r.dst + size_t(y) * r.dstPitch;
        float* depth = r.depth ? r.depth + size_t(y) * r.depthPitch : nullptr;
        if (tex && texelRow.q != lastRow) {
            // Consecutive pixel rows that read the same texel row share one span.
            lastRow = texelRow.q;
            const uint32_t* row = r.texels + size_t(texelRow.wrapped) * r.texelPitch;
            if (!walk.magnified) {
                alpha = gather(row, fetch, count, diffuse, nullptr, span_.data());
            } else if (walk.shortRuns) {
                alpha = gatherExpanded(row, fetch, walk.runs, diffuse, runStarts_.data(), span_.data());
            } else {
                alpha = gather(row, fetch, walk.runs, diffuse, nullptr, runTexels_.data());
                ExpandRuns(runTexels_.data(), runStarts_.data(), walk.runs, span_.data());
            }
        }
        const uint32_t* src = span_.data();
        if (allPass && normal && alpha == SpanAlpha::Opaque) {
            std::memcpy(dst, src, size_t(count) * sizeof(uint32_t));
            std::memcpy(depth, depthRow_.data(), size_t(count) * sizeof(float));
            ++untestedRows_;
        } else if (normal && depth && alpha == SpanAlpha::Opaque) {
            // Each pixel either replaces what is there or leaves it: a pure select.
            copyOpaque(src, dst, depth, count, z);
        } else if (normal && depth && alpha == SpanAlpha::ZeroOrOpaque) {
            copyKeyed(src, dst, depth, count, z);
        } else if (additive && depth && alpha == SpanAlpha::Opaque) {
            AddWhereVisible(src, dst, depth, count, z);
        } else {
            for (int i = 0; i < count; ++i) Shade(src[i], dst + i, depth ? depth + i : nullptr, z);
        }
    }
}


bool Device::WideKernelsSupported() {
#if defined(PERUMIA_DEVICE_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace platform
