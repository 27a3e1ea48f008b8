// The game in a real X window, on a private Xvfb of 3840 x 2160 that the benchmark starts:
//  - the start of the real game (build/perumia, started with --log to a pipe) to its first
//    logged frame, and its resident memory after 200 frames, with the GPU driver mapped or not;
//  - what showing one frame costs: the scaled copy alone (into memory, at the window's size and
//    at full-screen sizes), and the whole Present into a window of that size, through the
//    window's shared-memory image and through the accelerated renderer (PERUMIA_ACCELERATED).
// The game and Xvfb run on every core, as a player's would, even when the benchmark is pinned
// to one. Run from the build folder, where the game is.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/linux/linux_backend.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 3840, kScreenHeight = 2160;

// Lets a child run on every core, whatever the benchmark itself is pinned to.
void RunOnEveryCore() {
    cpu_set_t all;
    CPU_ZERO(&all);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &all);
    sched_setaffinity(0, sizeof all, &all);
}

// A private X server for the whole run, started on first use; DISPLAY names it from then on.
class PrivateDisplay {
public:
    static bool Ready() {
        static PrivateDisplay display;
        return display.ready_;
    }

private:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        pid_ = fork();
        if (pid_ == 0) {
            RunOnEveryCore();
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        const ssize_t got = pid_ > 0 ? read(fds[0], number, sizeof number - 1) : -1;
        close(fds[0]);
        if (got <= 0) return;
        const int display = std::atoi(number);
        // Named once it listens; a client is still refused for a moment on a busy machine.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", display);
        for (int attempt = 0; attempt < 600 && !ready_; ++attempt) {
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            ready_ = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(s);
            if (!ready_) usleep(50000);
        }
        char name[32];
        std::snprintf(name, sizeof name, ":%d", display);
        setenv("DISPLAY", name, 1);
        // The game's single-copy lock apart from any game the user is playing.
        char folder[] = "/tmp/perumia-bench-XXXXXX";
        if (mkdtemp(folder)) setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    ~PrivateDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The real game, started with its log on a pipe: each line is a frame, written once presented.
class RunningGame {
public:
    explicit RunningGame(bool accelerated) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string game = platform::ExecutableFolder() + "../perumia";
        const std::string log = "/dev/fd/" + std::to_string(fds[1]);
        if (accelerated) {
            setenv(platform::kAcceleratedVariable, "1", 1);
        } else {
            unsetenv(platform::kAcceleratedVariable);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {game.c_str(), "--log", log.c_str(), nullptr};
        // Spawned as a shell would start it (no copy of this process's memory on the way), on
        // every core: the child takes the affinity this process has while it spawns.
        cpu_set_t own;
        sched_getaffinity(0, sizeof own, &own);
        RunOnEveryCore();
        started_ = Clock::now();
        if (posix_spawn(&pid_, game.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        sched_setaffinity(0, sizeof own, &own);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv(platform::kAcceleratedVariable);
        close(fds[1]);
        log_ = fdopen(fds[0], "r");
    }
    ~RunningGame() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (log_) std::fclose(log_);
        // The X server takes a while to let go of a client killed in the middle of its game:
        // a window opened at once took 40 ms longer to start.
        usleep(250000);
    }
    // Seconds from the start to the end of the next frame's line; negative when the game ended.
    double NextFrame() {
        int c = 0;
        while (log_ && (c = std::fgetc(log_)) != EOF && c != '\n') {
        }
        if (!log_ || c == EOF) return -1;
        return std::chrono::duration<double>(Clock::now() - started_).count();
    }
    double ResidentMiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
        }
        return -1;
    }
    // Whether a GL, EGL or Vulkan library, a Mesa driver or LLVM is mapped.
    bool GpuDriverMapped() const {
        std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
        std::stringstream text;
        text << maps.rdbuf();
        const std::string all = text.str();
        for (const char* name : {"libGL", "libEGL", "libvulkan", "_dri.so", "libgallium", "libLLVM"}) {
            if (all.find(name) != std::string::npos) return true;
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    std::FILE* log_ = nullptr;
    Clock::time_point started_;
};

// The start of the game to its first logged frame (the start-up scene's frame and the game
// scene's first one; each takes at least the 16 ms frame period).
void BM_StartToFirstFrame(benchmark::State& state) {
    if (!PrivateDisplay::Ready()) {
        state.SkipWithError("no Xvfb to open a window on");
        return;
    }
    const bool accelerated = state.range(0) != 0;
    bool gpu = false;
    for (auto _ : state) {
        RunningGame game(accelerated);
        const double seconds = game.NextFrame();
        if (seconds < 0) {
            state.SkipWithError("the game ended before its first frame");
            return;
        }
        state.SetIterationTime(seconds);
        gpu = game.GpuDriverMapped();
    }
    state.counters["gpu_driver"] = gpu;
}
BENCHMARK(BM_StartToFirstFrame)->ArgName("accelerated")->Arg(0)->Arg(1)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Resident memory after 200 frames (3.2 s) of the game in its window.
void BM_ResidentAfter200Frames(benchmark::State& state) {
    if (!PrivateDisplay::Ready()) {
        state.SkipWithError("no Xvfb to open a window on");
        return;
    }
    const bool accelerated = state.range(0) != 0;
    double resident = 0;
    bool gpu = false;
    for (auto _ : state) {
        RunningGame game(accelerated);
        double seconds = 0;
        for (int frame = 0; frame < 200 && seconds >= 0; ++frame) seconds = game.NextFrame();
        if (seconds < 0) {
            state.SkipWithError("the game ended before its 200th frame");
            return;
        }
        state.SetIterationTime(seconds);
        resident = game.ResidentMiB();
        gpu = game.GpuDriverMapped();
    }
    state.counters["rss_MiB"] = resident;
    state.counters["gpu_driver"] = gpu;
}
BENCHMARK(BM_ResidentAfter200Frames)->ArgName("accelerated")->Arg(0)->Arg(1)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// A frame whose every pixel differs, as a busy frame's nearly do.
std::vector<uint32_t> PatternFrame() {
    std::vector<uint32_t> frame(640 * 480);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return frame;
}

void OutputSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h"});
    b->Args({640, 480});
    b->Args({1920, 1080});
    b->Args({3840, 2160});
}

// The window's copy alone: the frame scaled into a surface in memory of the window's size,
// black around it.
void BM_DrawFrameOnSurface(benchmark::State& state) {
    const std::vector<uint32_t> frame = PatternFrame();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)), 32, SDL_PIXELFORMAT_RGB888);
    for (auto _ : state) {
        platform::DrawFrameOnSurface(surface, frame.data(), 640, 480, 640);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_DrawFrameOnSurface)->Apply(OutputSizes)->Unit(benchmark::kMicrosecond);

// The whole Present into a real window of the size: the copy, and the X server showing it
// (XShmPutImage and the wait for it); or, accelerated, the texture upload, the scaled draw
// and the buffer swap.
void BM_Present(benchmark::State& state) {
    if (!PrivateDisplay::Ready()) {
        state.SkipWithError("no Xvfb to open a window on");
        return;
    }
    if (state.range(2)) {
        setenv(platform::kAcceleratedVariable, "1", 1);
    } else {
        unsetenv(platform::kAcceleratedVariable);
    }
    const std::vector<uint32_t> frame = PatternFrame();
    {
        platform::LinuxBackend backend(nullptr, 0);
        if (!backend.StartVideo("perumia") || !backend.CreateGameWindow("perumia", 0, 0, 640, 480)) {
            state.SkipWithError("no window");
            return;
        }
        backend.ShowGameWindow();
        SDL_SetWindowSize(backend.window(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        platform::Message message;
        for (int i = 0; i < 10; ++i) {
            backend.Present(frame.data(), 640, 480, 640);
            while (backend.PeekMessage(message)) {
            }
        }
        for (auto _ : state) backend.Present(frame.data(), 640, 480, 640);
        state.counters["accelerated"] = backend.renderer() != nullptr;
    }
    unsetenv(platform::kAcceleratedVariable);
}
// The accelerated ones last: once loaded, the GPU driver stays in the process.
BENCHMARK(BM_Present)
    ->ArgNames({"w", "h", "accelerated"})
    ->Args({640, 480, 0})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
