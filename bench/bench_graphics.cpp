// One busy frame of the game's drawing, call for call: the clear, the smoke background, four
// belts, both burner lines, three holes, 32 full-grown sweets with their shadows and the player;
// the frame on the four-wide kernels, and the time of each of its parts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "graphics/d3d.h"
#include "graphics/draw.h"

namespace {

platform::PresentParameters GamePresent() { return GamePresentParameters(false, false); }

void PutTexture(Cdraw& draw, int slot, int width, int height, uint32_t (*texel)(int, int)) {
    auto* t = new platform::Texture{platform::Surface::MakeColor(width, height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) t->level0.color[size_t(y) * width + x] = texel(x, y);
    draw.textures[slot].texture = t;
    draw.textures[slot].info = ImageInfo{uint32_t(width), uint32_t(height)};
}

// Smoke: opaque greys. Sweet: a disc, transparent around it. Player sheet: colour-keyed edges.
uint32_t Smoke(int x, int y) { return 0xFF000000u | ((x * 7 + y * 13) & 0xFF) * 0x010101u; }
uint32_t Sweet(int x, int y) {
    int dx = x - 64, dy = y - 64;
    return dx * dx + dy * dy < 60 * 60 ? 0xFFC0A080u : 0x00000000u;
}
uint32_t Sheet(int x, int y) {
    int cx = x % 32;
    return cx < 4 || cx > 27 || y < 2 ? 0x00000000u : 0xFF2060E0u;
}

struct Frame {
    platform::Device device{GamePresent()};
    Cdraw draw{&device};
    unsigned seed = 1;

    Frame() {
        PutTexture(draw, 20, 256, 256, Smoke);
        PutTexture(draw, 12, 128, 128, Sweet);
        PutTexture(draw, 1, 192, 32, Sheet);
        draw.CreateTarget();
        draw.SetTarget(2);
        // clang-format off
        const struct { uint32_t color; int x, y, w, h; } pattern[] = {
            {0xFFFFFFFFu, 0, 0, 8, 32},  {0xFFFF8080u, 8, 0, 8, 16},  {0xFF8080FFu, 8, 16, 8, 16},
            {0xFFFFFFFFu, 16, 0, 8, 32}, {0xFFFF8080u, 24, 0, 8, 16}, {0xFF8080FFu, 24, 16, 8, 16},
        };
        // clang-format on
        for (const auto& q : pattern) draw.DrawQuad(q.color, 0, q.x, q.y, q.w, q.h, 0, 0, 0, 1, 1);
        draw.SetTarget(0);
    }
    int Rand() {  // the burner's flicker, as the runtime's generator would give it
        seed = seed * 214013u + 2531011u;
        return int((seed >> 16) & 0x7FFF);
    }

    // The frame's parts in drawing order, each the game's own calls.
    enum Part {
        kClear,
        kBackground,
        kBelts,
        kBurners,
        kHoles,
        kSweets,
        kPlayer,
        kParts
    };

    void DrawPart(int part, int scroll) {
        const int belts[4][2] = {{320, 160}, {440, 260}, {320, 360}, {200, 260}};
        const int volts[2][3] = {{160, 448, 320}, {320, 512, 640}};
        switch (part) {
        case kClear: device.Clear(7, 0xFF000000u, 1.0f, 0); break;
        case kBackground: draw.DrawQuad(0xFF808080u, 20, 192, 112, 256, 256, 0, 0, 0, 2.5, 3.0); break;
        case kBelts:
            for (const auto& b : belts) {
                int x = b[0] - 80, y = b[1] - 4, s2 = scroll / 2;
                draw.DrawQuad(0xFF404040u, 0, x + 2, y + 2, 160, 8, 0, 0, 0, 1, 1);
                draw.DrawQuad(0xFFFFFFFFu, -2, x, y, 160, 4, -s2, 0, 0, 1, 1);
                draw.DrawQuad(0xFFFFFFFFu, -2, x, b[1], 160, 4, s2, 0, 0, 1, 1);
            }
            break;
        case kBurners:  // per line: its flicker added, then its two ends blended over it
            for (const auto& v : volts) {
                int left = v[0] - v[2] / 2;
                device.SetRenderState(platform::RS_SRCBLEND, platform::BLEND_SRCALPHA);
                device.SetRenderState(platform::RS_DESTBLEND, platform::BLEND_ONE);
                for (int i = 0; i < 8; ++i) {
                    int l = int(255 * std::sin((180.0 * i) / 8 * 0.01745329252));
                    int g = (Rand() >> 4) % (l + 1);
                    draw.DrawQuad(0xFF000000u + l * 0x10000u + g * 0x100u, 0, left, v[1] - 4 + i, v[2], 1, 0, 0, 0,
                                  1, 1);
                }
                device.SetRenderState(platform::RS_SRCBLEND, platform::BLEND_SRCALPHA);
                device.SetRenderState(platform::RS_DESTBLEND, platform::BLEND_INVSRCALPHA);
                for (int px : {left, v[0] + v[2] / 2 - 8}) {
                    draw.DrawQuad(0xFFFF0000u + ((Rand() >> 4) & 0xFF) * 0x100u, 0, px, v[1] - 12, 8, 24, 0, 0, 0,
                                  1, 1);
                    draw.DrawQuad(0xFF000000u, 0, px + 1, v[1] - 11, 6, 22, 0, 0, 0, 1, 1);
                }
            }
            break;
        case kHoles:
            for (int hx : {320, 160, 480}) {
                draw.DrawQuad(0xFFFFFFFFu, 0, hx - 21, 11, 42, 42, 0, 0, 0, 1, 2);
                draw.DrawQuad(0xFF000000u, 0, hx - 20, 12, 40, 40, 0, 0, 0, 1, 2);
            }
            break;
        case kSweets:
            for (int i = 0; i < 32; ++i) {
                int x = 40 + (i % 8) * 75, y = 80 + (i / 8) * 100;
                bool green = i % 3 == 0;
                draw.DrawQuad(green ? 0xFF204000u : 0xFF402000u, 12, x - 64, y - 64, 128, 128, 0, 0, 0, 0.25, 1);
                draw.DrawQuad(green ? 0xFF408000u : 0xFF804000u, 12, x - 66, y - 66, 128, 128, 0, 0, 0, 0.25, 1);
            }
            break;
        case kPlayer: draw.DrawQuad(0xFFFFFFFFu, 1, 304, 224, 32, 32, 4 * 32, 0, 0, 1, 0.5); break;
        }
    }
    void Draw(int scroll) {
        for (int part = 0; part < kParts; ++part) DrawPart(part, scroll);
    }
};

void BM_BusyFrame(benchmark::State& state) {
    Frame frame;
    frame.device.SetFastPath(state.range(0) != 0);
    int scroll = 0;
    for (auto _ : state) {
        frame.Draw(++scroll);
        benchmark::DoNotOptimize(frame.draw.backBuffer->color.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BusyFrame)->ArgName("fast")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same frame with the rectangle loop's four-wide (SSE2) kernels where the processor would
// take eight-wide ones: what the browser build and processors without AVX2 run.
void BM_BusyFrameFourWide(benchmark::State& state) {
    Frame frame;
    frame.device.SetWideKernels(false);
    int scroll = 0;
    for (auto _ : state) {
        frame.Draw(++scroll);
        benchmark::DoNotOptimize(frame.draw.backBuffer->color.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BusyFrameFourWide)->Unit(benchmark::kMicrosecond);

// Where the busy frame's time goes: each iteration draws the whole frame and times one part of
// it, so that the part finds the memory and the caches as the frame leaves them. A fixed count
// of frames: run until the part alone had filled the minimum time, the small parts would draw
// a million frames.
void BM_BusyFramePart(benchmark::State& state, int part) {
    Frame frame;
    int scroll = 0;
    for (auto _ : state) {
        ++scroll;
        for (int p = 0; p < part; ++p) frame.DrawPart(p, scroll);
        const auto start = std::chrono::steady_clock::now();
        frame.DrawPart(part, scroll);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (int p = part + 1; p < Frame::kParts; ++p) frame.DrawPart(p, scroll);
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_BusyFramePart, clear, Frame::kClear)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusyFramePart, background, Frame::kBackground)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusyFramePart, belts, Frame::kBelts)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusyFramePart, burners, Frame::kBurners)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusyFramePart, holes, Frame::kHoles)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusyFramePart, sweets, Frame::kSweets)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BusyFramePart, player, Frame::kPlayer)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The parts of the frame on their own: the frame cycle's clear, and the clear with the
// full-screen background over it.
void BM_Clear(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.device.Clear(7, 0xFF000000u, 1.0f, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond);

void BM_ClearAndBackground(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.device.Clear(7, 0xFF000000u, 1.0f, 0);
        frame.draw.DrawQuad(0xFF808080u, 20, 192, 112, 256, 256, 0, 0, 0, 2.5, 3.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearAndBackground)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
