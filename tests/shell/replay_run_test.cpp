// Replays through the programs' sessions: the game's own options, a replay that ends early or
// does not fit, and a game that never starts leaving the files as they were.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "shell/game_options.h"
#include "shell/headless_runner.h"
#include "shell/replay_session.h"
#include "support/files.h"

namespace {

using testfiles::ReadLines;
using testfiles::TempPath;

// A replay file made of `lines` (the first line and the readings), with its end line.
void WriteSealed(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    char end[64];
    std::snprintf(end, sizeof end, "end %zu %08lx\n", lines.size() - 2, crc);
    std::ofstream(path, std::ios::binary) << text << end;
}

// Records a scripted game of 1500 frames; returns its log.
std::vector<std::string> Record(const std::string& replay) {
    HeadlessOptions options;
    options.gameFolder.clear();
    options.startMs = 777777;
    options.frames = 1500;
    options.scriptPath = TempPath("script.txt");
    std::ofstream(options.scriptPath) << "10 UP\n25\n200 Z\n201\n420 Z\n421\n900 LEFT DOWN\n930\n";
    options.logPath = TempPath("record.jsonl");
    options.recordPath = replay;
    EXPECT_EQ(RunHeadless(options), 0);
    return ReadLines(options.logPath);
}

int Replay(const std::string& replay, const std::string& log) {
    HeadlessOptions options;
    options.gameFolder.clear();
    options.replayPath = replay;
    options.logPath = log;
    return RunHeadless(options);
}

TEST(GameArgs, TakeTheirOwnOptionsAndHandTheRestToTheGame) {
    const char* argv[] = {"perumia", "--record", "a.replay", "dropped.txt", "--log", "g.jsonl", "--replay", "b.replay"};
    GameOptions options;
    std::string error;
    ASSERT_TRUE(ParseGameArgs(8, argv, true, options, error)) << error;
    EXPECT_EQ(options.recordPath, "a.replay");
    EXPECT_EQ(options.logPath, "g.jsonl");
    EXPECT_EQ(options.replayPath, "b.replay");
    ASSERT_EQ(options.gameArgs.size(), 2u);
    EXPECT_STREQ(options.gameArgs[1], "dropped.txt");
    EXPECT_FALSE(options.colourAid);

    // --colour-aid takes no value, anywhere on the line, and never reaches the game as a file.
    const char* aided[] = {"perumia", "--colour-aid", "dropped.txt", "--record", "a.replay"};
    GameOptions withAid;
    ASSERT_TRUE(ParseGameArgs(5, aided, false, withAid, error)) << error;
    EXPECT_TRUE(withAid.colourAid);
    EXPECT_EQ(withAid.recordPath, "a.replay");
    ASSERT_EQ(withAid.gameArgs.size(), 2u);
    EXPECT_STREQ(withAid.gameArgs[1], "dropped.txt");

    for (const char* option : {"--record", "--replay", "--log"}) {
        const char* missing[] = {"perumia", option};
        EXPECT_FALSE(ParseGameArgs(2, missing, true, options, error)) << option;
        EXPECT_EQ(error, std::string(option) + " needs a file");
    }

    // Where the game writes no log (the browser), --log is refused, not passed over.
    GameOptions browser;
    EXPECT_FALSE(ParseGameArgs(8, argv, false, browser, error));
    EXPECT_EQ(error, "--log: this build of the game writes no log");
    const char* withoutLog[] = {"perumia", "--record", "a.replay", "dropped.txt"};
    EXPECT_TRUE(ParseGameArgs(4, withoutLog, false, browser, error)) << error;
    EXPECT_EQ(browser.recordPath, "a.replay");
}

TEST(ReplayRun, AReplayThatEndsBeforeTheGameEndsTheRunCleanly) {
    const std::string replay = TempPath("game.replay");
    const std::vector<std::string> full = Record(replay);
    std::vector<std::string> lines = ReadLines(replay);
    ASSERT_EQ(lines.size(), 1503u);
    lines.resize(2 + 1000);  // the first line, the readings before the first frame, 1000 frames
    WriteSealed(replay, lines);
    const std::string log = TempPath("replay.jsonl");
    EXPECT_EQ(Replay(replay, log), 0);
    const std::vector<std::string> replayed = ReadLines(log);
    // The frames the replay holds are the game's; the one it ran out in ends the run.
    ASSERT_EQ(replayed.size(), 1000u);
    for (size_t i = 0; i < 999; ++i) ASSERT_EQ(replayed[i], full[i]) << "frame " << i + 2;
    std::remove(replay.c_str());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A second copy, or one that finds no display, reads nothing: it spoils no file it was to
// record to, not even one the first copy is writing, and does not call the replay unfit.
TEST(ReplaySession, AGameThatNeverStartsLeavesTheFilesAsTheyWere) {
    const std::string replay = TempPath("watched.replay");
    WriteSealed(replay, {"perumia-replay 1", "5 C0 .", "16 K ."});
    const std::string kept = TempPath("kept.replay");
    const std::string missing = TempPath("missing.replay");
    std::remove(missing.c_str());
    const std::string beingWritten = "perumia-replay 1\n17731 C0 .\n16 K .\n";
    std::ofstream(kept, std::ios::binary) << beingWritten;
    for (const std::string& record : {kept, missing}) {
        platform::HeadlessBackend inner(0);
        ReplaySession session;
        std::string error;
        ASSERT_TRUE(session.Open(record, replay, false, error)) << error;
        session.OpenRecording();
        session.Wrap(inner);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(session.Finish());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(ReadAll(kept), beingWritten);
    EXPECT_FALSE(std::filesystem::exists(missing));
    // Nor anything beside them: the recording's file of its own goes with the game.
    const auto partsBeside = [](const std::string& path) {
        const std::filesystem::path file(path);
        int parts = 0;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(file.filename().string() + ".", 0) == 0 && name.ends_with(".part")) ++parts;
        }
        return parts;
    };
    EXPECT_EQ(partsBeside(kept) + partsBeside(missing), 0);

    // Once the game reads, the file is its replay alone.
    {
        platform::HeadlessBackend inner(9);
        ReplaySession session;
        std::string error;
        ASSERT_TRUE(session.Open(kept, "", false, error)) << error;
        session.OpenRecording();
        EXPECT_EQ(session.Wrap(inner).TimeGetTime(), 9u);
        EXPECT_TRUE(session.Finish());
    }
    platform::Replay written;
    std::string error;
    ASSERT_TRUE(platform::LoadReplay(kept, written, error)) << error;
    ASSERT_EQ(written.readings.size(), 1u);
    EXPECT_EQ(written.readings[0].value, 9u);
    EXPECT_EQ(partsBeside(kept), 0);
    std::remove(kept.c_str());
    std::remove(replay.c_str());
}

TEST(ReplayRun, AReplayThatDoesNotFitTheGameStopsAndFails) {
    const std::string replay = TempPath("game.replay");
    Record(replay);
    std::vector<std::string> lines = ReadLines(replay);
    ASSERT_EQ(lines[100], "0 16 0 0 K .");
    lines[100] = "0 16 0 0 . K";  // the keys after the messages
    lines.pop_back();
    WriteSealed(replay, lines);
    const std::string log = TempPath("replay.jsonl");
    EXPECT_EQ(Replay(replay, log), 1);
    EXPECT_EQ(ReadLines(log).size(), 98u);  // frame 99 is logged before its poll, where the replay stops fitting
    std::remove(replay.c_str());
}

}  // namespace
