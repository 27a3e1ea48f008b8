// The programs' start: the command line in entry 0, dropped files, the message drain, the
// frame pacing, and the headless runner with its options, scripts, shots and sound.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/headless/headless.h"
#include "app/app.h"
#include "shell/program.h"
#include "shell/headless_runner.h"
#include "shell/script.h"
#include "support/files.h"
#include "support/log_line.h"

namespace {

using testfiles::ReadLines;
using testfiles::TempPath;

// The number after "key": in a log line; a line without it fails the test.
long long Field(const std::string& line, const std::string& key) {
    // The lookup gives an empty optional when the key is missing. ADD_FAILURE marks the test as
    // failed without leaving the function, so the -1 below is only a value to carry on with.
    const std::optional<long long> number = testlog::Number(line, key);
    if (!number) ADD_FAILURE() << "no " << key << " in " << line;
    return number.value_or(-1);
}

// Runs a game with the build folder's data (the tests run there).
std::vector<std::string> RunLogged(HeadlessOptions options, const std::string& script = "") {
    // The options come by value, so the paths set here never reach the caller's copy. The log is
    // read into memory before returning, which lets a test hold the lines of several runs side by
    // side.
    const std::string log = TempPath("log.jsonl");
    options.gameFolder.clear();
    options.logPath = log;
    // With no script, scriptPath stays as the caller left it.
    if (!script.empty()) {
        options.scriptPath = TempPath("script.txt");
        // The stream is a temporary that closes at the end of this statement, so the whole script
        // is on disk before the run opens it.
        std::ofstream(options.scriptPath) << script;
    }
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    EXPECT_EQ(RunHeadless(options), 0);
    return ReadLines(log);
}

// The arguments after the program name are joined with one space into a single entry: "a" and "b"
// become "a b". A pair of quotes around the whole is dropped, while a lone quote is kept as text.
// No argument at all gives an empty entry.
TEST(CommandLine, FillsEntryZero) {
    struct Case {
        std::vector<const char*> args;
        const char* entry;
    } cases[] = {
        {{"perumia"}, ""},
        {{"perumia", "\"/home/a b/c.txt\""}, "/home/a b/c.txt"},
        {{"perumia", "/home/me/file.txt"}, "/home/me/file.txt"},  // unquoted paths stay whole
        {{"perumia", "a", "b"}, "a b"},
        {{"perumia", "x"}, "x"},
        {{"perumia", "\""}, "\""},
    };
    for (const Case& c : cases) {
        SetCommandLine(static_cast<int>(c.args.size()), c.args.data());
        EXPECT_STREQ(g_dropFiles[0], c.entry);
    }
    // An overlong argument is cut, not refused: of the 400 characters the first 259 stay, followed
    // by the terminator.
    const std::string longArg(400, 'q');
    const char* args[] = {"perumia", longArg.c_str()};
    SetCommandLine(2, args);
    EXPECT_EQ(std::string(g_dropFiles[0]), std::string(259, 'q'));
}

// The one copy is the one whose window opened: a start with no display or no window leaves
// the lock alone, and a refused copy says so with its window never shown.
TEST(ProgramStart, TakesTheLockOnlyOnceTheWindowIsOpen) {
    // Each overridden step notes its name in `calls` and answers with a flag the case sets, so the
    // string shows both the order of the steps and where the start gave up.
    class Start : public platform::HeadlessBackend {
    public:
        bool video = true, window = true, lock = true;
        std::string calls, named;
        bool StartVideo(const char* windowClass) override {
            calls += "video ";
            named += windowClass;
            return video;
        }
        bool CreateGameWindow(const char*, int, int, int, int) override {
            calls += "window ";
            return window;
        }
        bool AcquireSingleInstance(const char* windowClass, const char* caption) override {
            calls += "lock ";
            // The space goes in front here, so a start that stops before the lock leaves `named`
            // as the bare class name from StartVideo.
            named += std::string(" ") + windowClass + " " + caption;
            return lock;
        }
    };
    // A failed video or window start exits with -1. A refused second copy exits with 0, the same
    // as a game that was played, so only `played` and the message box tell those two apart.
    struct Case {
        bool video, window, lock;
        int code;
        const char* calls;
        bool played;
    } cases[] = {
        {false, true, true, -1, "video ", false},
        {true, false, true, -1, "video window ", false},
        {true, true, false, 0, "video window lock ", false},
        {true, true, true, 0, "video window lock ", true},
    };
    for (const Case& c : cases) {
        Start backend;
        backend.video = c.video;
        backend.window = c.window;
        backend.lock = c.lock;
        // One frame is enough, as the checks below only ask whether the frame count left zero.
        backend.SetFrameLimit(1);
        platform::InstallBackend(&backend);
        const char* args[] = {"perumia"};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgram(1, args, ""), c.code);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(backend.calls, c.calls);
        // The window as the system knows it, and as a second copy looks for it.
        EXPECT_EQ(backend.named, c.video && c.window ? "marune_project marune_project ぺるみあ" : "marune_project");
        EXPECT_EQ(backend.windowShown(), c.played);
        EXPECT_EQ(backend.frame() > 0, c.played);
        const std::vector<std::string> refused = {"多重起動ですよ！"};
        // The two cases that stop before the lock have `lock` set to true, so they too expect no
        // box: only a refusal by the lock itself brings up the message.
        EXPECT_EQ(backend.messageBoxes(), c.lock ? std::vector<std::string>{} : refused) << backend.calls;
        // The backend is local to this pass of the loop, so it is taken out before it is
        // destroyed; otherwise the installed pointer would dangle.
        platform::InstallBackend(nullptr);
    }
}

TEST(DroppedFiles, FillFromEntryZeroAndKeepTheRest) {
    // Every entry gets a known text first, so that the entries a drop leaves alone can be told
    // from those it writes.
    for (auto& entry : g_dropFiles) {
        std::snprintf(entry, sizeof entry, "old");
    }
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    platform::Message drop;
    drop.type = platform::MessageType::DropFiles;
    drop.files = {"one", "two", "three"};
    backend.PostMessage(drop);
    // False means that no quit was met, although the drop itself was handled.
    EXPECT_FALSE(DrainMessages());
    EXPECT_STREQ(g_dropFiles[0], "one");
    EXPECT_STREQ(g_dropFiles[2], "three");
    EXPECT_STREQ(g_dropFiles[3], "old");
    EXPECT_STREQ(g_dropFiles[255], "old");

    drop.files.clear();
    // 300 names run past entry 255. If they wrapped round after it, file 257 would land in entry
    // 1, which is checked below for a different text.
    for (int i = 0; i < 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "f%d", i);
        drop.files.push_back(name);
    }
    // A dropped path is cut to 259 characters, just like the command line's.
    drop.files[1] = std::string(300, 'p');
    backend.PostMessage(drop);
    EXPECT_FALSE(DrainMessages());
    EXPECT_STREQ(g_dropFiles[255], "f255");
    EXPECT_EQ(std::string(g_dropFiles[1]), std::string(259, 'p'));
    platform::InstallBackend(nullptr);
}

// The queue holds an ordinary message, the quit and another ordinary message. The drain takes the
// first two and stops, so exactly one is left to peek. A default Message has the type Other, which
// is how the leftover is recognised.
TEST(DrainMessages, QuitIsConsumedAndWhatFollowsStaysQueued) {
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    backend.PostMessage(platform::Message{});
    backend.PostQuitMessage();
    backend.PostMessage(platform::Message{});
    EXPECT_TRUE(DrainMessages());
    platform::Message left;
    EXPECT_TRUE(backend.PeekMessage(left));
    EXPECT_EQ(left.type, platform::MessageType::Other);
    EXPECT_FALSE(backend.PeekMessage(left));

    // Closing the window posts the quit that the same drain then reports.
    platform::Message destroy;
    destroy.type = platform::MessageType::Destroy;
    backend.PostMessage(destroy);
    EXPECT_TRUE(DrainMessages());
    // The quit was used up by the drain before, so it is reported once and not again.
    EXPECT_FALSE(DrainMessages());
    platform::InstallBackend(nullptr);
}

// Each frame's clock step follows the pacing: a frame that took under 16 ms is topped up to
// 16, a frame on time or late still sleeps 1 ms.
TEST(FramePacing, SleepsOutTheFramePeriod) {
    // `workMs` is the time the frame's own work takes on the clock. Work of 10 ms sleeps 6 more
    // and gives 16; work of 16 ms leaves nothing to top up, sleeps the 1 ms and gives 17. The
    // cases 15 and 16 stand on either side of that change.
    struct Case {
        uint32_t workMs;
        long long period;
    } cases[] = {{0, 16}, {10, 16}, {15, 16}, {16, 17}, {40, 41}};
    for (const Case& c : cases) {
        HeadlessOptions options;
        options.frames = 8;
        options.workMs = c.workMs;
        const std::vector<std::string> lines = RunLogged(options);
        // Three lines give at least two steps to compare; with fewer the loop below could pass
        // having checked little or nothing.
        ASSERT_GE(lines.size(), 3u) << "work " << c.workMs;
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(Field(lines[i], "ms") - Field(lines[i - 1], "ms"), c.period) << "work " << c.workMs;
        }
    }
}

TEST(FramePacing, HoldsAcrossTheClockWrap) {
    HeadlessOptions options;
    options.frames = 10;
    // The clock passes zero 51 ms after this start, so at 16 ms a frame the wrap falls in the
    // fourth step, well inside the ten frames.
    options.startMs = 0xFFFFFFFFu - 50;
    const std::vector<std::string> lines = RunLogged(options);
    ASSERT_EQ(lines.size(), 9u);  // frames 2 to 10: frame 1 belongs to the start-up scene
    for (size_t i = 1; i < lines.size(); ++i) {
        // Unsigned 32-bit subtraction wraps along with the clock: a step from 4294967293 to 13
        // comes out as 16, where the signed difference would be hugely negative.
        const uint32_t step = static_cast<uint32_t>(Field(lines[i], "ms")) - static_cast<uint32_t>(Field(lines[i - 1], "ms"));
        EXPECT_EQ(step, 16u);
    }
}

// The frame that reads Escape or the quit is still logged: Escape at frame 12 leaves lines for
// frames 2 to 12, which is 11. The second Escape, at frame 20, is never reached.
TEST(HeadlessRunner, EndsOnEscapeQuitOrTheFrameLimit) {
    struct Case {
        const char* script;
        int frames;
        size_t lines;       // log lines: one per frame from frame 2 on
        long long lastFrame;
    } cases[] = {
        {"", 30, 29, 30},
        {"1 ESCAPE\n", 30, 0, 0},  // Escape on the first frame: no scene is ever built
        {"12 ESCAPE\n", 30, 11, 12},
        {"12 ESCAPE\n13\n20 ESCAPE\n", 30, 11, 12},
        {"7 quit\n", 30, 6, 7},
        {"# nothing but a comment\n3 Z  # held\n4\n", 10, 9, 10},
    };
    for (const Case& c : cases) {
        HeadlessOptions options;
        options.frames = c.frames;
        const std::vector<std::string> lines = RunLogged(options, c.script);
        ASSERT_EQ(lines.size(), c.lines) << c.script;
        // Escape on frame 1 leaves an empty log, and front() and back() must not be called on
        // that.
        if (!lines.empty()) {
            EXPECT_EQ(Field(lines.front(), "frame"), 2);
            EXPECT_EQ(Field(lines.back(), "frame"), c.lastFrame);
        }
    }
}

// A script line holds its keys until the next line, and a bare frame number releases them all, so
// Z is down for frame 160 alone.
TEST(HeadlessRunner, SameArgumentsGiveTheSameLog) {
    HeadlessOptions options;
    options.frames = 900;
    options.startMs = 123456;
    const std::string script = "100 LEFT\n160 RIGHT Z\n161 RIGHT\n300\n";
    const std::vector<std::string> first = RunLogged(options, script);
    const std::vector<std::string> second = RunLogged(options, script);
    ASSERT_EQ(first.size(), 899u);
    EXPECT_EQ(first, second);
    // A different start clock has to show in the log. This proves that the equality above compares
    // something that can differ.
    options.startMs = 654321;
    EXPECT_NE(RunLogged(options, script), first);
}

TEST(HeadlessRunner, RejectsBadScriptsAndArguments) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"0 Z\n", "script line 1: "},
        {"5 Z\nfive Z\n", "script line 2: "},
        {"# c\n\n3 JUMP\n", "script line 3: unknown key 'JUMP'"},
        {"3 drop\n", "script line 1: drop needs at least one path"},
        {"3 quit now\n", "script line 1: "},
        {"3 0x100\n", "script line 1: unknown key '0x100'"},
        {"3 pad jump\n", "script line 1: unknown pad input 'jump'"},
        {"3 pad stick 5\n", "script line 1: stick takes two whole numbers"},
        {"3 pad stick 0 32768\n", "script line 1: stick takes two whole numbers"},
        {"3 pad stick -32769 0\n", "script line 1: stick takes two whole numbers"},
        {"3 pad stick --1 0\n", "script line 1: stick takes two whole numbers"},
    };
    for (const Case& c : cases) {
        std::vector<platform::ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(ParseScript(c.script, events, error)) << c.script;
        // Searching backwards from position 0 can match only at the start, so the expected text is
        // a prefix and the rest of the message is free to change.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::vector<platform::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseScript("4 0x2C LEFT\n9\n12 drop a.txt b.txt\n20 quit\n", events, error)) << error;
    ASSERT_EQ(events.size(), 4u);
    // A key may be given by its hexadecimal code or by name, and the codes keep the order in which
    // they were written.
    EXPECT_EQ(events[0].keys, (std::vector<uint8_t>{0x2C, 0xCB}));
    EXPECT_TRUE(events[1].keys.empty());
    EXPECT_EQ(events[2].files, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(events[3].kind, platform::ScriptEvent::Kind::Quit);

    HeadlessOptions options;
    options.scriptPath = TempPath("bad.txt");
    std::ofstream(options.scriptPath) << "1 Z\n2 WHAT\n";
    // A script that cannot be parsed has an exit code of its own, 2, and is not taken for a run
    // that ended well.
    EXPECT_EQ(RunHeadless(options), 2);

    // clang-format off
    const char* bad[][3] = {{"x", "--frames", "0"}, {"x", "--shot", "12"}, {"x", "--start-ms", "-1"},
                            {"x", "--bogus", "1"}, {"x", "--work-ms", "ten"}};
    // clang-format on
    for (auto& args : bad) {
        HeadlessOptions parsed;
        EXPECT_FALSE(ParseHeadlessArgs(3, args, parsed, error)) << args[1];
    }
    const char* missing[] = {"x", "--frames"};
    EXPECT_FALSE(ParseHeadlessArgs(2, missing, options, error));

    // --colour-aid alone takes no value, wherever it stands.
    for (const auto& args : {std::vector<const char*>{"x", "--colour-aid", "--frames", "5"},
                             std::vector<const char*>{"x", "--frames", "5", "--colour-aid"}}) {
        HeadlessOptions parsed;
        ASSERT_TRUE(ParseHeadlessArgs(int(args.size()), args.data(), parsed, error)) << error;
        EXPECT_TRUE(parsed.colourAid);
        EXPECT_EQ(parsed.frames, 5);
    }
    HeadlessOptions plain;
    const char* frames[] = {"x", "--frames", "5"};
    ASSERT_TRUE(ParseHeadlessArgs(3, frames, plain, error)) << error;
    EXPECT_FALSE(plain.colourAid);
}

// Each pad line states the whole pad and does not add to the line before: up and south from frame
// 2 are gone at frame 5, and a bare "pad" lets go of everything. After "stick" and its two
// numbers, further button names may follow.
TEST(HeadlessRunner, ReadsThePadVerb) {
    std::vector<platform::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseScript("2 pad up south\n5 pad stick -32768 32767 left\n7 pad\n8 Z\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 4u);
    const platform::PadState& first = events[0].pad;
    EXPECT_EQ(events[0].kind, platform::ScriptEvent::Kind::Pad);
    EXPECT_TRUE(first.up && first.south);
    EXPECT_FALSE(first.down || first.left || first.right);
    EXPECT_EQ(first.stickX, 0);
    const platform::PadState& second = events[1].pad;
    EXPECT_TRUE(second.left);
    EXPECT_FALSE(second.up || second.south);
    EXPECT_EQ(second.stickX, -32768);
    EXPECT_EQ(second.stickY, 32767);
    const platform::PadState& third = events[2].pad;
    EXPECT_EQ(events[2].kind, platform::ScriptEvent::Kind::Pad);
    EXPECT_FALSE(third.up || third.down || third.left || third.right || third.south);
    EXPECT_EQ(third.stickY, 0);
    EXPECT_EQ(events[3].kind, platform::ScriptEvent::Kind::Keys);  // a key line leaves the pad alone
    EXPECT_EQ(events[3].keys, std::vector<uint8_t>{0x2C});
}

TEST(HeadlessRunner, WritesShotsAndAudio) {
    HeadlessOptions options;
    options.gameFolder.clear();  // stay in the build folder
    options.frames = 20;
    options.shots = {{5, TempPath("shot5.png")}, {20, TempPath("shot20.png")}};
    options.audioPath = TempPath("run.wav");
    // Removing the old picture first means that the size check below can be met only by a file
    // this run wrote. A path that does not exist is no error here.
    std::filesystem::remove(options.shots[0].second);
    ASSERT_EQ(RunHeadless(options), 0);
    EXPECT_GT(std::filesystem::file_size(options.shots[0].second), 1000u);
    EXPECT_GT(std::filesystem::file_size(options.shots[1].second), 1000u);
    // 20 frames of 16 ms: 320 ms of 44.1 kHz stereo 16-bit after the 44-byte header.
    EXPECT_EQ(std::filesystem::file_size(options.audioPath), 44u + 320u * 441u / 10u * 4u);
}

}  // namespace

namespace {

std::vector<int16_t> ReadWavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file of 44 bytes or fewer holds no sound and gives an empty vector. The samples stay
    // interleaved, left and right in turn, so an index divided by two is a stereo frame.
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The sound of a run lines up with its clock: the music starts at the first frame's boundary,
// and a belt's change effect starts on a sixteenth-note point, at the frame the log says.
TEST(HeadlessRunner, SoundFollowsTheBeat) {
    // Two runs differ only in one press of Z, so the first sample where their sound parts is the
    // onset of the change effect.
    HeadlessOptions withZ;
    withZ.frames = 260;
    withZ.audioPath = TempPath("z.wav");
    // Up onto the top belt, then one Z press.
    const std::vector<std::string> log = RunLogged(withZ, "10 UP\n25\n200 Z\n201\n");
    HeadlessOptions withoutZ = withZ;
    withoutZ.audioPath = TempPath("noz.wav");
    RunLogged(withoutZ, "10 UP\n25\n");
    const std::vector<int16_t> z = ReadWavSamples(withZ.audioPath);
    const std::vector<int16_t> plain = ReadWavSamples(withoutZ.audioPath);
    ASSERT_EQ(z.size(), plain.size());
    // This counts samples, not bytes: 4160 ms give 183456 stereo frames, or 366912 samples.
    // Multiplying by 441 before dividing by 10 keeps the 44.1 exact in whole numbers.
    ASSERT_EQ(z.size(), 260u * 16u * 441u / 10u * 2u);

    // 44.1 stereo frames per millisecond: the music is silent before frame 1 ends at 16 ms.
    size_t first = 0;
    while (first < z.size() && z[first] == 0) {
        ++first;
    }
    // 16 ms are 705.6 stereo frames, rounded down to 705. The first sound must therefore fall
    // within the second frame's span of the file.
    EXPECT_GE(first / 2, 705u);
    EXPECT_LT(first / 2, 2u * 705u);

    size_t change = 0;
    while (change < z.size() && z[change] == plain[change]) {
        ++change;
    }
    ASSERT_LT(change, z.size()) << "no change effect";
    const double onsetMs = change / 2 / 44.1;
    // At 90 beats a minute a measure of four beats lasts 2666.67 ms, and a sixteenth of it 166.67
    // ms.
    const double sixteenth = 240000.0 / 90 / 16;
    // The distance back to the last grid point: an onset at 3360 ms would lie 26.67 ms past the
    // twentieth point, at 3333.33.
    const double sinceGrid = onsetMs - std::floor(onsetMs / sixteenth) * sixteenth;
    EXPECT_GT(sinceGrid, 0.0);
    EXPECT_LE(sinceGrid, 2 * 16 + 1.0);  // an interval's scan comes one frame after its advance

    // If no line carries cue 1 alone, this stays at -1 and the comparison at the end fails.
    long long cueMs = -1;
    for (const std::string& line : log) {
        if (line.find("\"cues\":[1]") != std::string::npos) {
            cueMs = Field(line, "ms");
        }
    }
    // The log's clock is compared directly with the position in the sound file, so both must count
    // from the same zero. The tolerance of 0.05 ms is about two stereo frames.
    EXPECT_NEAR(onsetMs, static_cast<double>(cueMs), 0.05);
}

}  // namespace
