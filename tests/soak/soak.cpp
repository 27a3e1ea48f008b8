// A long game with random keys, run through perumia-headless as a child process: it must not
// crash, its memory must stay flat after the first minute, its counters must be consistent
// and its music must still be on the 10666.67 ms grid at the end.
//
// Usage: perumia-soak HEADLESS [--frames N] [--start-ms T] [--seed S] [--keep-log FILE]
//                    [--memory-slack KIB]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/log_line.h"

extern char** environ;

namespace {

// The number after "key": in a log line; LLONG_MIN, which fails every check, when it is missing.
long long Field(const std::string& line, const char* key) { return testlog::Number(line, key).value_or(LLONG_MIN); }

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Random holds of arrows and Z every few frames, O once late in the game.
std::string RandomScript(int frames, uint32_t seed) {
    std::mt19937 random(seed);
    const char* keys[] = {"UP", "DOWN", "LEFT", "RIGHT", "Z"};
    std::string script = "# random keys, seed " + std::to_string(seed) + "\n";
    for (int frame = 2; frame < frames; frame += 1 + static_cast<int>(random() % 40)) {
        script += std::to_string(frame);
        for (const char* key : keys) {
            if (random() % 4 == 0) {
                script += std::string(" ") + key;
            }
        }
        script += "\n";
    }
    script += std::to_string(frames * 3 / 4) + " O\n" + std::to_string(frames * 3 / 4 + 1) + "\n";
    return script;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: perumia-soak HEADLESS [--frames N] [--start-ms T] [--seed S] [--keep-log FILE]"
                     " [--memory-slack KIB]\n");
        return 2;
    }
    const std::string headless = argv[1];
    int frames = 225000;
    uint32_t startMs = 0;
    uint32_t seed = 1;
    std::string keepLog;
    long memorySlackKiB = 2048;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--frames") frames = std::atoi(argv[i + 1]);
        else if (arg == "--start-ms") startMs = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 0));
        else if (arg == "--seed") seed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 0));
        else if (arg == "--keep-log") keepLog = argv[i + 1];
        else if (arg == "--memory-slack") memorySlackKiB = std::atol(argv[i + 1]);
    }
    const std::string base = "/tmp/perumia-soak-" + std::to_string(getpid());
    const std::string scriptPath = base + ".script";
    const std::string logPath = keepLog.empty() ? base + ".jsonl" : keepLog;
    std::ofstream(scriptPath) << RandomScript(frames, seed);

    const std::string framesText = std::to_string(frames), startText = std::to_string(startMs);
    const char* childArgv[] = {headless.c_str(), "--frames", framesText.c_str(), "--start-ms", startText.c_str(),
                               "--script", scriptPath.c_str(), "--log", logPath.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, headless.c_str(), nullptr, nullptr, const_cast<char**>(childArgv), environ) != 0) {
        std::perror("perumia-soak: cannot start the runner");
        return 1;
    }
    // Resident memory, sampled while the game runs.
    std::vector<long> samples;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        samples.push_back(ResidentKiB(child));
        usleep(250000);
    }
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail("the runner did not exit cleanly (status " + std::to_string(status) + ")");
    }

    // The counters: one line per frame, rest falling by at most one a frame, allow never rising.
    std::ifstream log(logPath);
    long long lastFrame = 1, lastRest = 100, lastAllow = 10, musicCues = 0, offBeat = 0;
    const double measure4 = 4 * 240000.0 / 90;
    for (std::string line; std::getline(log, line);) {
        const long long frame = Field(line, "frame"), rest = Field(line, "rest"), allow = Field(line, "allow");
        if (frame != lastFrame + 1) fail("frame " + std::to_string(frame) + " follows " + std::to_string(lastFrame));
        if (rest > lastRest || rest < lastRest - 1 || rest < 0) fail("rest jumps at frame " + std::to_string(frame));
        if (allow > lastAllow) fail("allow rises at frame " + std::to_string(frame));
        if (line.find("\"cues\":[10") != std::string::npos || line.find(",10]") != std::string::npos ||
            line.find(",10,") != std::string::npos) {
            // Time since the scheduler's reset at the start, across the wrap of the clock.
            const double since = static_cast<uint32_t>(static_cast<uint32_t>(Field(line, "ms")) - startMs);
            const double late = since - std::floor(since / measure4) * measure4;
            ++musicCues;
            if (late > 2 * 16 + 1) ++offBeat;
        }
        lastFrame = frame, lastRest = rest, lastAllow = allow;
        if (failures > 10) break;
    }
    if (lastFrame != frames) fail("the log ends at frame " + std::to_string(lastFrame));
    const long long expectedCues = static_cast<long long>(frames * 16.0 / measure4);
    if (std::llabs(musicCues - expectedCues) > 1) {
        fail("music started " + std::to_string(musicCues) + " times, not about " + std::to_string(expectedCues));
    }
    if (offBeat) fail(std::to_string(offBeat) + " music starts off the four-measure grid");

    // Memory: flat after the first minute of play (3750 frames at 16 ms). The samples are
    // evenly spread over the run's wall time, and so over its frames.
    const size_t settled = static_cast<size_t>(samples.size() * std::min(1.0, 3750.0 / frames));
    long peak = 0, atSettle = samples.empty() ? 0 : samples[settled];
    for (size_t i = settled; i < samples.size(); ++i) peak = std::max(peak, samples[i]);
    if (settled + 4 < samples.size() && peak - atSettle > memorySlackKiB) {
        fail("resident memory grew from " + std::to_string(atSettle) + " KiB to " + std::to_string(peak) + " KiB");
    }
    std::printf("%d frames, %lld music starts, resident %ld KiB settled, %ld KiB peak after, %zu samples\n", frames,
                musicCues, atSettle, peak, samples.size());
    std::remove(scriptPath.c_str());
    if (keepLog.empty()) std::remove(logPath.c_str());
    std::printf(failures ? "soak failed\n" : "soak passed\n");
    return failures ? 1 : 0;
}
