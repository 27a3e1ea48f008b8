// The fixed-point arithmetic the device's two rasterising paths share: 8-bit channel
// products, the blend, divisions that round toward minus infinity and the 1/256 snapping.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#if defined(_WIN32)
#include <intrin.h>
#endif

#include "platform/device/device.h"

namespace platform::raster {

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
// the speed of a loop of vector stores, and the clear writes 2.4 MB every frame. The
// WebAssembly C library's wmemset stores one word at a time: there the first words are stored
// and the rest copied from them. On Windows a wchar_t is 16 bits and "rep stos" is the
// compiler's own.
inline void Fill32(void* words, uint32_t value, size_t n) {
#if defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
    __stosd(static_cast<unsigned long*>(words), value, n);
#elif defined(__wasm__)
    // A WebAssembly store takes four words at most, the engine's block copy (memory.copy) as
    // many as the machine's: 5 % less of the runner's time on node. In blocks of at most 32 KB,
    // whose source stays in the cache (larger ones were slower).
    uint32_t* word = static_cast<uint32_t*>(words);
    const size_t first = std::min<size_t>(n, 256);
    for (size_t i = 0; i < first; ++i) word[i] = value;
    for (size_t done = first; done < n;) {
        const size_t part = std::min({done, n - done, size_t(8192)});
        std::memcpy(word + done, word, part * sizeof(uint32_t));
        done += part;
    }
#elif defined(_WIN32)
    uint32_t* word = static_cast<uint32_t*>(words);
    for (size_t i = 0; i < n; ++i) word[i] = value;
#else
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    wmemset(static_cast<wchar_t*>(words), static_cast<wchar_t>(value), n);
#endif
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

// floor(value) for |value| below 2^62: std::floor is a library call where the processor has no
// rounding instruction (SSE2), and every vertex takes four. Truncation toward zero is exact
// here, and (double)i is exact whenever value has a fraction (|value| < 2^52).
inline int64_t Floor(double value) {
    const int64_t i = static_cast<int64_t>(value);
    return static_cast<double>(i) > value ? i - 1 : i;
}

inline int64_t Snap(double value) { return Floor(value * kSub + 0.5); }

inline int64_t SnapTexel(float t, int size) {
    double value = static_cast<double>(t) * size * kSub;
    if (!(std::fabs(value) <= kMaxTexel)) value = std::isnan(value) ? 0.0 : std::copysign(kMaxTexel, value);
    return Floor(value + 0.5);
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

// The same walk with its quotient also kept wrapped into 0 .. size - 1, the texel column or row
// inside the picture, without a division at each step.
struct WrappingStepper : Stepper {
    int64_t wrapped, stepWrapped, size;
    WrappingStepper(int128 n0, int64_t step, int64_t den, int64_t size)
        : Stepper(n0, step, den), wrapped(Wrap(q, size)), stepWrapped(Wrap(stepQ, size)), size(size) {}
    void Next() {
        const int64_t carry = r + stepR >= den ? 1 : 0;
        Stepper::Next();
        wrapped += stepWrapped + carry;  // below 2 * size
        if (wrapped >= size) wrapped -= size;
    }
};

inline bool TopLeft(int64_t dx, int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

}  // namespace platform::raster
