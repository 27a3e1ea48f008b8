// The per-frame log writes what each frame hands it, and nothing else: here the frames are made
// by hand, with no game, no application and no scene running.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/observer.h"
#include "game/snapshot.h"
#include "shell/frame_log.h"
#include "support/files.h"

namespace {

// Counts the frames it is handed after the log, and what scene each carried.
class Counter : public GameObserver {
public:
    void AfterFrame(const FrameSeen& frame) override { scenes.push_back(frame.scene); }
    std::vector<const SceneSnapshot*> scenes;
};

TEST(FrameLog, WritesEachFrameFromWhatTheFrameCarries) {
    SceneSnapshot start;  // no factory, no player, no belts, no sweets
    start.allow = 10;
    SceneSnapshot busy;
    busy.allow = -2;
    busy.rest = 7;
    busy.gameOver = 1;
    busy.hasPlayer = true;
    busy.player = {320.5, 160, 3, 90, false};
    busy.beltCount = 2;
    busy.belts[0].direction = -1;
    busy.belts[1].direction = 1;
    busy.sweetCount = 1;
    busy.sweets[0] = {4, 0.1, 200, 1.25, true, 64};
    const int cues[] = {3, 17};

    struct Case {
        FrameSeen frame;
        const char* line;  // null: the frame writes no line
    };
    const Case cases[] = {
        {{1000, nullptr, nullptr, 0}, nullptr},  // the start-up frame: counted, not written
        {{1016, &start, nullptr, 0},
         R"({"frame":2,"ms":1016,"allow":10,"rest":0,"gameOver":0,"player":null,"belts":[],"sweets":[],"cues":[]})"},
        {{4294967295u, &busy, cues, 2},
         R"({"frame":3,"ms":4294967295,"allow":-2,"rest":7,"gameOver":1,"player":{"x":320.5,"y":160,"frame":3,)"
         R"("angle":90,"alive":false},"belts":[-1,1],"sweets":[{"slot":4,"x":0.10000000000000001,"y":200,)"
         R"("vy":1.25,"brown":true,"count":64}],"cues":[3,17]})"},
        {{15, &start, cues + 1, 1},  // the clock wrapped
         R"({"frame":4,"ms":15,"allow":10,"rest":0,"gameOver":0,"player":null,"belts":[],"sweets":[],"cues":[17]})"},
    };

    const std::string path = testfiles::TempPath("frames.log");
    std::remove(path.c_str());
    Counter then;
    std::vector<std::string> expected;
    {
        FrameLog log(&then);
        std::string error;
        ASSERT_TRUE(log.Open(path, error)) << error;
        for (const Case& c : cases) {
            log.AfterFrame(c.frame);
            if (c.line) expected.push_back(c.line);
        }
        ASSERT_TRUE(log.Close());
    }
    EXPECT_EQ(testfiles::ReadLines(path), expected);
    ASSERT_EQ(then.scenes.size(), std::size(cases));  // every frame, the start-up frame too
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(then.scenes[i], cases[i].frame.scene) << i;
    std::remove(path.c_str());
}

}  // namespace
