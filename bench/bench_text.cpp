// The strings of one game frame drawn through the font cache: the two counters, the hint's
// five passes and the centred banner. The goal is at most 0.1 ms for all of them.
#include <benchmark/benchmark.h>

#include "graphics/d3d.h"
#include "graphics/draw.h"
#include "platform/device/device.h"
#include "platform/headless/headless.h"

namespace {

void DrawFrameText(Cdraw& draw) {
    draw.DrawText(8, 8, "REST : 100", 0xFFFFFFFF, 18, "asd", 0);
    draw.DrawText(-1, 207, "GAMEOVER", 0xFFFFFFFF, 64, "asd", DT_CENTER);
    const int x = 337, y = 236;
    draw.DrawText(x + 1, y, "< Push Z", 0xFF000000, 18, "asdasd", 0);
    draw.DrawText(x - 1, y, "< Push Z", 0xFF000000, 18, "asdasd", 0);
    draw.DrawText(x, y + 1, "< Push Z", 0xFF000000, 18, "asdasd", 0);
    draw.DrawText(x, y - 1, "< Push Z", 0xFF000000, 18, "asdasd", 0);
    draw.DrawText(x, y, "< Push Z", 0xFFFFFFFF, 18, "asdasd", 0);
    draw.DrawText(8, 24, "Allow : 10", 0xFFFFFFFF, 18, "asd", 0);
}

void BM_FrameText(benchmark::State& state) {
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    const platform::PresentParameters present = GamePresentParameters(false, false);
    auto* device = new platform::Device(present);
    auto* draw = new Cdraw(device);
    DrawFrameText(*draw);  // fonts made and glyphs rasterised once, as on the first frame
    for (auto _ : state) {
        DrawFrameText(*draw);
        benchmark::DoNotOptimize(device->GetRenderTarget()->color.data());
        benchmark::ClobberMemory();
    }
    draw->Release();
    delete draw;
    delete device;
}
BENCHMARK(BM_FrameText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
