// The whole game on the headless back end: what one busy frame costs (everything but the
// sleep: the scene's steps, collisions, drawing, text and the frame step), how long the start
// takes until the first frame is presented, how fast a 10,000-frame game replays, and the
// peak resident memory of such a run. Run from the build folder (the game reads data/).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/keys.h"
#include "game/observer.h"
#include "shell/program.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times each frame step to the next: one whole iteration of the game loop.
class FrameTimer : public GameObserver {
public:
    void AfterFrame(const FrameSeen&) override {
        const Clock::time_point now = Clock::now();
        if (frames_++ > 0) {
            durations.push_back(std::chrono::duration<double, std::micro>(now - last_).count());
        }
        last_ = now;
    }
    std::vector<double> durations;  // durations[i]: from frame i + 1 to frame i + 2

private:
    Clock::time_point last_;
    int frames_ = 0;
};

// Busy play: the player rides the top belt and reverses it now and then, so the field fills
// with sweets; nobody gives up.
std::vector<platform::ScriptEvent> BusyScript() {
    std::vector<platform::ScriptEvent> events;
    auto keys = [&](int frame, std::vector<uint8_t> held) {
        platform::ScriptEvent event;
        event.frame = frame;
        event.keys = std::move(held);
        events.push_back(event);
    };
    keys(10, {key::kUp});
    keys(25, {});
    for (int frame = 400; frame < 10000; frame += 577) {
        keys(frame, {key::kZ});
        keys(frame + 1, {});
    }
    return events;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[static_cast<size_t>(p * (values.size() - 1))];
}

void BM_Game10000Frames(benchmark::State& state) {
    for (auto _ : state) {
        platform::HeadlessBackend backend(1000, 0);
        platform::InstallBackend(&backend);
        backend.SetScript(BusyScript());
        backend.SetFrameLimit(10000);
        FrameTimer timer;
        const Clock::time_point start = Clock::now();
        const char* argv[] = {"perumia"};
        RunProgram(1, argv, "", &timer);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        platform::InstallBackend(nullptr);
        // From frame 2000 on the field is busy: a dozen or more sweets at a time.
        const std::vector<double> busy(timer.durations.begin() + 2000, timer.durations.end());
        state.counters["frames_per_s"] = 10000 / seconds;
        state.counters["busy_frame_median_us"] = Percentile(busy, 0.5);
        state.counters["busy_frame_p99_us"] = Percentile(busy, 0.99);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_MiB"] = usage.ru_maxrss / 1024.0;
    }
}
BENCHMARK(BM_Game10000Frames)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// From the start of the program (window, services, assets) to the first presented frame.
void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        platform::HeadlessBackend backend(1000, 0);
        platform::InstallBackend(&backend);
        backend.SetFrameLimit(1);
        Clock::time_point presented;
        backend.SetPresentHook([&](int, const uint32_t*, int, int, int) { presented = Clock::now(); });
        const Clock::time_point start = Clock::now();
        const char* argv[] = {"perumia"};
        RunProgram(1, argv, "");
        platform::InstallBackend(nullptr);
        state.SetIterationTime(std::chrono::duration<double>(presented - start).count());
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
