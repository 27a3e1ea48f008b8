// Files from outside the game, as a player hands them over: a replay or a script on the
// command line, the files of the data folder. Each reader meets a sparse file of 4 GiB and a
// pipe that never ends, and refuses it as it refuses any bad file, holding no more memory than
// the largest file of its kind would; an error quotes no more than a few words of the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "input/input.h"
#include "platform/font.h"
#include "platform/picture.h"
#include "platform/replay/replay_file.h"
#include "shell/script.h"
#include "sound/sound.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSparseBytes = uint64_t(4) << 30;
// What a run may take beyond the run with a small file, of the same build, besides what its
// reader holds.
constexpr long kSlackKiB = 24 * 1024;
constexpr auto kDeadline = std::chrono::seconds(60);  // a reader that never ends fails here
constexpr long kRunawayKiB = 2 * 1024 * 1024;           // where a run with a small file is stopped

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int code = -1;  // the exit status; -1 when it was killed
    long peakKiB = 0;
    double seconds = 0;
    std::string err;
    std::string shot;
    std::string audio;
};

// Feeds zeros into a named pipe for as long as it is asked, to every reader that opens it.
class Feeder {
public:
    explicit Feeder(const fs::path& pipe) : pipe_(pipe), thread_([this] { Feed(); }) {}
    ~Feeder() {
        stop_ = true;
        // A writer waiting for a reader is let go by a reader that comes and leaves at once.
        while (!done_) {
            const int fd = open(pipe_.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread_.join();
    }

private:
    void Feed() {
        // A reader that leaves makes the write fail, with no signal for the whole test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        static const char zeros[65536] = {};
        while (!stop_) {
            const int fd = open(pipe_.c_str(), O_WRONLY);
            if (fd < 0) break;
            while (write(fd, zeros, sizeof zeros) > 0) {
            }
            close(fd);
        }
        done_ = true;
    }

    fs::path pipe_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class OutsideFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("PERUMIA_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "PERUMIA_BUILD_DIR names the folder of perumia-headless";
        // The runner reads the data folder beside itself: a folder of its own, on the build's
        // file system so that the runner can be linked there rather than copied.
        work_ = fs::path(build) / ("outside-files-" + std::to_string(getpid()));
        fs::remove_all(work_);
        fs::create_directories(work_);
        std::error_code linked;
        fs::create_hard_link(fs::path(build) / "perumia-headless", work_ / "perumia-headless", linked);
        if (linked) fs::copy_file(fs::path(build) / "perumia-headless", work_ / "perumia-headless");
        fs::copy(fs::path(build) / "data", work_ / "data", fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(work_); }

    // Runs the runner in its folder with `args`, a shot of frame 2 and the sound, and waits
    // for it to end. It is killed at the deadline, or as soon as its resident memory passes
    // `capKiB`: a reader that reads on without end must not take the machine's memory with it.
    Outcome Start(std::vector<std::string> args, long capKiB) {
        const fs::path err = work_ / "err", shot = work_ / "shot.png", audio = work_ / "sound.wav";
        fs::remove(shot);
        fs::remove(audio);
        std::vector<std::string> all = {(work_ / "perumia-headless").string()};
        all.insert(all.end(), args.begin(), args.end());
        if (args.empty() || args[0] != "--replay") {
            all.insert(all.end(), {"--frames", "3", "--shot", "2:" + shot.string(), "--audio", audio.string()});
        }
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Outcome run;
        pid_t child = 0;
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return run;
        }
        int status = 0;
        rusage usage{};
        bool killed = false;
        const std::string statm = "/proc/" + std::to_string(child) + "/statm";
        const long pageKiB = sysconf(_SC_PAGESIZE) / 1024;
        while (wait4(child, &status, WNOHANG, &usage) == 0) {
            long size = 0, resident = 0;
            std::ifstream(statm) >> size >> resident;
            if (!killed && (std::chrono::steady_clock::now() - start > kDeadline || resident * pageKiB > capKiB)) {
                kill(child, SIGKILL);
                killed = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKiB = usage.ru_maxrss;
        run.err = Slurp(err);
        run.shot = Slurp(shot);
        run.audio = Slurp(audio);
        return run;
    }

    fs::path work_;
};

struct Reader {
    const char* name;
    const char* file;     // in the runner's folder
    const char* option;   // what names the file on the command line; null for a data file
    uint64_t holds;       // the most it reads into memory from a pipe: its limit, or 0 when it takes no pipe
    const char* refusal;  // what it says on the terminal (exit 2); null: the game plays as without the file
    const char* small;    // a small file it refuses, for a run to compare with; null: no file
};

TEST_F(OutsideFiles, HugeAndEndlessFilesAreRefusedWithinBounds) {
    // clang-format off
    const Reader readers[] = {
        {"replay",           "huge.replay",                "--replay", platform::kReplayMaxBytes,  "larger than a replay can be", ""},
        {"script",           "huge.script",                "--script", kMaxScriptBytes,            "larger than a script can be", "x\n"},
        {"picture",          "data/chara.bmp",             nullptr,    platform::kMaxBmpFileBytes, nullptr, nullptr},
        {"WAV sound",        "data/change.wav",            nullptr,    0,                          nullptr, nullptr},
        {"Ogg Vorbis sound", "data/bgm.ogg",               nullptr,    0,                          nullptr, nullptr},
        {"key names",        "data/commons/diktochar.txt", nullptr,    kMaxKeyNameFileBytes,       nullptr, nullptr},
        {"font",             "data/FLOYD.TTF",             nullptr,    0,                          nullptr, nullptr},
    };
    // clang-format on
    std::printf("%-18s %-9s %9s %8s\n", "reader", "file", "peak KiB", "seconds");
    for (const Reader& reader : readers) {
        const fs::path file = work_ / reader.file;
        const fs::path kept = work_ / "kept";
        std::vector<std::string> args;
        if (reader.option) args = {reader.option, file.string()};
        // The reader with a small file it refuses, or the game without the file: what it must
        // do with a huge or endless one, at what cost.
        const bool ours = fs::exists(file);
        if (ours) fs::rename(file, kept);
        if (reader.small) std::ofstream(file) << reader.small;
        const Outcome small = Start(args, kRunawayKiB);
        fs::remove(file);
        std::printf("%-18s %-9s %9ld %8.2f\n", reader.name, reader.small ? "small" : "none", small.peakKiB, small.seconds);
        for (const bool endless : {false, true}) {
            const char* kind = endless ? "pipe" : "sparse";
            SCOPED_TRACE(std::string(reader.name) + ", " + kind);
            // A sparse file is refused by its size, unread; a pipe is read up to the limit. A
            // sanitizer's shadow of the memory read adds an eighth, and a little more is kept.
            const uint64_t holds = endless ? reader.holds : 0;
            const long allowedKiB = small.peakKiB + static_cast<long>(holds * 5 / 4 / 1024) + kSlackKiB;
            Outcome run;
            if (endless) {
                ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
                Feeder feeder(file);
                run = Start(args, allowedKiB);
            } else {
                std::ofstream{file};
                ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(kSparseBytes)), 0);
                run = Start(args, allowedKiB);
            }
            fs::remove(file);
            std::printf("%-18s %-9s %9ld %8.2f\n", reader.name, kind, run.peakKiB, run.seconds);
            EXPECT_LE(run.peakKiB, allowedKiB);
            if (reader.refusal) {
                EXPECT_EQ(run.code, 2);
                EXPECT_EQ(small.code, 2);
                EXPECT_NE(run.err.find(reader.refusal), std::string::npos) << run.err;
            } else {
                EXPECT_EQ(run.code, 0) << run.err;
                EXPECT_TRUE(!run.shot.empty() && run.shot == small.shot) << "the frame is not the frame without the file";
                EXPECT_TRUE(!run.audio.empty() && run.audio == small.audio) << "the sound is not the sound without the file";
            }
            EXPECT_LT(run.err.size(), 200u) << run.err.substr(0, 200);
        }
        if (ours) fs::rename(kept, file);
    }

    // A script whose first line is 30 MB long: the error quotes its start.
    {
        std::ofstream(work_ / "long.script") << std::string(30000000, 'A') << "\n";
        const Outcome run = Start({"--script", (work_ / "long.script").string()}, kRunawayKiB);
        std::printf("%-18s %-9s %9ld %8.2f\n", "script", "30 MB line", run.peakKiB, run.seconds);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, "script line 1: a line starts with a frame number from 1, not '" + std::string(24, 'A') + "...'\n");
    }
}

}  // namespace
