// The real scene, run by the whole game on the headless back end. A recorder watches every
// frame from inside the frame step and may set up a situation on the field for the next one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "game/belt.h"
#include "game/factory.h"
#include "game/observer.h"
#include "game/snapshot.h"
#include "game/stage.h"
#include "input/input.h"
#include "platform/headless/headless.h"
#include "sound/sound.h"
#include "support/headless_game.h"

namespace {

struct SweetView {
    int slot;
    double x, y, vy;
    bool colour;
    int count;
};

// What one scene iteration left behind, seen from its frame step: the game's own snapshot,
// and the few things more that these tests look at.
struct Seen {
    int allow = 0;
    int gameOver = 0;
    int gameOversTold = 0;  // how often the game has told the back end of its game over
    double playerX = 0, playerY = 0;
    int playerFrame = 0, playerAngle = 0;
    bool playerAlive = false;
    int direction[4] = {}, scroll[4] = {}, beltSignal[4] = {};
    int rest = 0;
    bool running = false;
    int factorySignal = 0;
    int holes = 0;
    int otherFixed = 0;  // objects in fixed slots 6-15 and hole slots 3-7
    std::vector<SweetView> sweets;
    std::vector<int> cues;  // played in this frame step
    std::string text;       // the last formatted text: the misses counter

    const SweetView* Sweet(int slot) const {
        for (const SweetView& s : sweets)
            if (s.slot == slot) return &s;
        return nullptr;
    }
    int Played(int row) const {
        int n = 0;
        for (int c : cues) n += c == row;
        return n;
    }
};

// Called after iteration `frame` (1-based) with the scene, to arrange the next iteration.
using Setter = std::function<void(int frame, Cstage* stage)>;

class Recorder : public GameObserver {
public:
    void AfterFrame(const FrameSeen& frame) override {
        if (frame.scene == nullptr) return;  // the start-up frame
        // The test's hand on the field: the scene itself, which no observer of the game has.
        Cstage* stage = const_cast<Cstage*>(RunningScene());
        ASSERT_NE(stage, nullptr);
        const SceneSnapshot& snap = *frame.scene;
        Seen s;
        s.allow = snap.allow;
        s.gameOver = snap.gameOver;
        s.gameOversTold = static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).gameOversTold();
        s.rest = snap.rest;
        if (snap.hasPlayer) {
            s.playerX = snap.player.x;
            s.playerY = snap.player.y;
            s.playerFrame = snap.player.frame;
            s.playerAngle = snap.player.angle;
            s.playerAlive = snap.player.alive;
        }
        for (int i = 0; i < snap.beltCount && i < 4; ++i) {
            s.direction[i] = snap.belts[i].direction;
            s.scroll[i] = snap.belts[i].scroll;
            s.beltSignal[i] = snap.belts[i].published;
        }
        s.running = snap.factoryRunning;
        s.factorySignal = snap.pickedHole;
        s.holes = snap.holeCount;
        for (int i = 0; i < snap.sweetCount; ++i) {
            const SceneSnapshot::Sweet& c = snap.sweets[i];
            s.sweets.push_back({c.slot, c.x, c.y, c.vy, c.brown, c.count});
        }
        for (int i = 6; i < 16; ++i) s.otherFixed += stage->fixedSlots[i] != nullptr;
        for (int i = 3; i < 8; ++i) s.otherFixed += stage->holeSlots[i] != nullptr;
        s.cues.assign(frame.cues, frame.cues + frame.cueCount);
        s.text = g_app->input->scratch;
        frames.push_back(s);
        if (setter) setter(static_cast<int>(frames.size()), stage);
    }

    Setter setter;
    std::vector<Seen> frames;  // frames[k - 1]: iteration k
};

platform::ScriptEvent Keys(int frame, std::vector<uint8_t> keys) {
    platform::ScriptEvent e;
    e.frame = frame;
    e.kind = platform::ScriptEvent::Kind::Keys;
    e.keys = std::move(keys);
    return e;
}

// Plays `iterations` scene iterations; script frame n is what iteration n sees.
std::vector<Seen> Play(std::vector<platform::ScriptEvent> script, int iterations, Setter setter = {}) {
    Recorder recorder;
    recorder.setter = std::move(setter);
    testgame::Play(std::move(script), iterations + 1, &recorder);  // the start-up frame comes first
    EXPECT_EQ(g_chocoSlots, nullptr);  // the scene is gone
    return recorder.frames;
}

// A full-grown sweet placed by the test into a free sweet slot.
Cchoco* PutSweet(Cstage* stage, int slot, int x, int y, bool brown, int count = 64) {
    Slot* s = &stage->chocoSlots[slot];
    EXPECT_EQ(*s, nullptr);
    auto* sweet = new Cchoco(s, x, y);
    *s = sweet;
    sweet->colour = brown;
    sweet->count = count;
    return sweet;
}

constexpr uint8_t kO = key::kO, kZ = key::kZ, kUp = key::kUp,
                  kDown = key::kDown, kLeft = key::kLeft, kRight = key::kRight;

TEST(Scene, StartsWithTheFieldAsPlaced) {
    std::string restText;
    std::vector<Seen> f = Play({}, 3, [&](int frame, Cstage* stage) {
        if (frame != 1) return;
        stage->factorySlot->draw();  // what the factory shows: its formatted counter
        restText = g_app->input->scratch;
    });
    EXPECT_EQ(restText, "REST : 100");
    ASSERT_EQ(f.size(), 3u);
    const Seen& s = f[0];
    EXPECT_EQ(s.allow, 10);
    EXPECT_EQ(s.text, "Allow : 10");
    EXPECT_EQ(s.rest, 100);
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.gameOver, 0);
    EXPECT_EQ(s.playerX, 320);
    EXPECT_EQ(s.playerY, 240);
    EXPECT_EQ(s.playerFrame, 3);
    EXPECT_TRUE(s.playerAlive);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.direction[i], 1);
        EXPECT_EQ(s.scroll[i], 1);  // moved once
        EXPECT_EQ(s.beltSignal[i], 1);
        EXPECT_EQ(f[2].scroll[i], 3);
    }
    EXPECT_EQ(s.holes, 3);
    EXPECT_EQ(s.otherFixed, 0);
    EXPECT_TRUE(f[2].sweets.empty());
}

TEST(Scene, TheFactoryPicksOnFrame181AndAtShrinkingIntervals) {
    // The sweets are taken off the field as they come; the whole schedule of a hundred is
    // covered by the factory's own test.
    std::vector<int> picks;
    std::vector<int> slotsUsed;
    std::vector<std::string> restTexts;
    std::vector<Seen> f = Play({}, 600, [&](int frame, Cstage* stage) {
        stage->factorySlot->draw();
        restTexts.push_back(g_app->input->scratch);
        for (Slot& s : stage->chocoSlots) {
            if (auto* c = dynamic_cast<Cchoco*>(s)) {
                if (c->count == 0) {
                    picks.push_back(frame);
                    slotsUsed.push_back(static_cast<int>(&s - stage->chocoSlots));
                    EXPECT_EQ(c->y, 32);
                    EXPECT_TRUE(c->x == 160 || c->x == 320 || c->x == 480) << c->x;
                }
                DeleteObject(c);
            }
        }
    });
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0], 181);
    EXPECT_EQ(picks[1] - picks[0], 180);  // rest 99 before the pick
    EXPECT_EQ(picks[2] - picks[1], 179);  // rest 98: count must pass 178.2
    for (int slot : slotsUsed) EXPECT_EQ(slot, 0);
    EXPECT_EQ(f[179].rest, 100);
    EXPECT_EQ(f[180].rest, 99);
    EXPECT_EQ(f.back().rest, 97);
    EXPECT_EQ(restTexts[179], "REST : 100");
    EXPECT_EQ(restTexts[180], "REST : 99");
    EXPECT_EQ(restTexts[599], "REST : 97");
    // The hole's id is published for exactly the frame of the pick.
    for (size_t k = 0; k < f.size(); ++k) {
        bool pick = k + 1 == 181 || k + 1 == 361 || k + 1 == 540;
        EXPECT_EQ(f[k].factorySignal != 0, pick) << k + 1;
    }
}

TEST(Scene, ASweetFromTheMiddleHoleLandsOnTheTopBeltAndRidesIt) {
    std::vector<Seen> f = Play({}, 400, [](int frame, Cstage* stage) {
        if (frame == 1) PutSweet(stage, 7, 320, 32, false, 0);  // as the middle hole makes it
        for (int j = 0; j < 32; ++j)  // nothing else on the field to be heard
            if (j != 7 && stage->chocoSlots[j]) DeleteObject(stage->chocoSlots[j]);
    });
    int landed = 0;
    for (size_t k = 1; k < f.size(); ++k) {  // placed after the first snapshot
        const SweetView* s = f[k].Sweet(7);
        ASSERT_NE(s, nullptr);
        if (s->y == 140) {
            landed = static_cast<int>(k) + 1;
            break;
        }
        EXPECT_LT(s->y, 141);  // it may reach 140.1 before the belt's next test stops it
    }
    ASSERT_GT(landed, 64);
    EXPECT_EQ(f[landed - 2].Sweet(7)->count, 64);
    // The hard landing is heard once, at the next sixteenth (166.67 ms, under 11 frames of 16 ms).
    int hits = 0, hitFrame = 0;
    for (int k = 0; k < landed - 1; ++k) EXPECT_EQ(f[k].Played(kCueHit), 0) << k + 1;
    for (int k = landed - 1; k < landed + 11; ++k) {
        if (f[k].Played(kCueHit)) hitFrame = k + 1;
        hits += f[k].Played(kCueHit);
    }
    EXPECT_EQ(hits, 1);
    EXPECT_LE(hitFrame - landed, 11);
    // Riding: half a pixel per frame to the right, never heard, until 97 pixels from the centre.
    int k = landed;
    for (; f[k].Sweet(7)->y == 140; ++k) {
        EXPECT_DOUBLE_EQ(f[k].Sweet(7)->x - f[k - 1].Sweet(7)->x, 0.5) << k + 1;
        ASSERT_LT(k, 399);
        if (k >= landed + 11) {
            EXPECT_EQ(f[k].Played(kCueHit), 0) << k + 1;
        }
    }
    EXPECT_EQ(f[k - 1].Sweet(7)->x, 417);
    EXPECT_GT(f[k].Sweet(7)->y, 140);  // falls again from rest
    EXPECT_NEAR(f[k].Sweet(7)->vy, 0.2, 1e-9);
}

TEST(Scene, ZReversesTheBeltUnderThePlayerOncePerPress) {
    // Up for 20 frames puts the player on the top belt (y 160); Z at 30 held to 40, again at 50.
    std::vector<Seen> f = Play({Keys(1, {kUp}), Keys(21, {}), Keys(30, {kZ}), Keys(41, {}),
                                Keys(50, {kZ}), Keys(51, {})},
                               80);
    EXPECT_EQ(f[19].playerY, 160);
    EXPECT_EQ(f[28].direction[0], 1);
    // The press: the direction turns at once, the published one and the stripes a frame later.
    EXPECT_EQ(f[29].direction[0], -1);
    EXPECT_EQ(f[29].beltSignal[0], 1);
    EXPECT_EQ(f[29].scroll[0], 30);
    EXPECT_EQ(f[30].beltSignal[0], -1);
    EXPECT_EQ(f[30].scroll[0], 29);
    for (int k = 30; k < 49; ++k) EXPECT_EQ(f[k].direction[0], -1) << k + 1;  // held: no more
    EXPECT_EQ(f[49].direction[0], 1);
    EXPECT_EQ(f[79].scroll[0], 30 - 20 + 30);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(f[79].direction[i], 1);
    // Each press is heard once, within a sixteenth.
    auto played = [&](int from, int to) {
        int n = 0;
        for (int k = from; k < to; ++k) n += f[k].Played(kCueChange);
        return n;
    };
    EXPECT_EQ(played(0, 29), 0);
    EXPECT_EQ(played(29, 41), 1);
    EXPECT_EQ(played(41, 49), 0);
    EXPECT_EQ(played(49, 61), 1);
    EXPECT_EQ(played(61, 80), 0);
}

TEST(Scene, ZAwayFromTheBeltsDoesNothing) {
    std::vector<Seen> f = Play({Keys(5, {kZ}), Keys(6, {})}, 20);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f[19].direction[i], 1);
    for (const Seen& s : f) EXPECT_EQ(s.Played(kCueChange), 0);
}

TEST(Scene, BurnerLinesJudgeTheSweetsAndCountTheMisses) {
    struct Case {
        const char* name;
        int frame;  // placed after this iteration
        bool brown;
        int x, y;  // at the visible burner or at the hidden line below the screen
        int cost;
    };
    const Case cases[] = {
        {"green into the burner", 10, false, 100, 440, 0},
        {"brown into the burner", 20, true, 300, 430, 1},
        {"green below the screen", 30, false, 600, 500, 1},
        {"brown below the screen", 40, true, 20, 520, 0},
    };
    std::vector<Seen> f = Play({}, 50, [&](int frame, Cstage* stage) {
        for (const Case& c : cases)
            if (c.frame == frame) PutSweet(stage, 3, c.x, c.y, c.brown);
    });
    int allow = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(f[c.frame - 1].allow, allow) << c.name;
        allow -= c.cost;
        EXPECT_EQ(f[c.frame].allow, allow) << c.name;
        EXPECT_EQ(f[c.frame].Sweet(3), nullptr) << c.name;
        EXPECT_EQ(f[c.frame].text, "Allow : " + std::to_string(allow)) << c.name;
    }
    EXPECT_EQ(f.back().gameOver, 0);
}

TEST(Scene, TwoMissesInOneFrameShowMinusOneAndEndTheGameNextFrame) {
    std::vector<Seen> f = Play({}, 20, [](int frame, Cstage* stage) {
        if (frame != 10) return;
        stage->allow = 1;
        PutSweet(stage, 0, 100, 440, true);
        PutSweet(stage, 31, 200, 440, true);
    });
    EXPECT_EQ(f[10].allow, -1);
    EXPECT_EQ(f[10].text, "Allow : -1");
    EXPECT_EQ(f[10].gameOver, 0);  // decided before the collisions
    EXPECT_TRUE(f[10].playerAlive);
    EXPECT_EQ(f[11].gameOver, 1);
    EXPECT_EQ(f[10].gameOversTold, 0);
    EXPECT_EQ(f[11].gameOversTold, 1);
    EXPECT_EQ(f[19].gameOversTold, 1);  // once, though the misses stay spent
    EXPECT_FALSE(f[11].playerAlive);
    EXPECT_FALSE(f[11].running);
    EXPECT_EQ(f[19].allow, -1);
}

TEST(Scene, OEndsTheGameAtOnceAndTheFieldRunsOn) {
    // O at 5, held; Right from 6 on, which the dead player ignores.
    std::vector<Seen> f = Play({Keys(5, {kO}), Keys(6, {kO, kRight})}, 400);
    EXPECT_EQ(f[3].gameOver, 0);
    EXPECT_EQ(f[4].gameOver, 1);
    EXPECT_EQ(f[3].gameOversTold, 0);
    EXPECT_EQ(f[4].gameOversTold, 1);  // told on the frame it happens, and only once
    EXPECT_EQ(f.back().gameOversTold, 1);
    EXPECT_EQ(f[4].allow, 10);
    EXPECT_FALSE(f[4].playerAlive);
    EXPECT_FALSE(f[4].running);
    EXPECT_EQ(f[4].playerAngle, 0);
    EXPECT_EQ(f[4].playerY, 240);
    EXPECT_EQ(f[5].playerAngle, 18);
    EXPECT_EQ(f[6].playerAngle, 36);
    for (int k = 5; k < 400; ++k) {
        EXPECT_EQ(f[k].playerY, 240 + 2 * (k - 4)) << k + 1;
        EXPECT_EQ(f[k].playerX, 320);
        ASSERT_EQ(f[k].gameOver, 1);
    }
    // The factory has stopped for good: no sweet ever comes.
    EXPECT_EQ(f.back().rest, 100);
    EXPECT_TRUE(f.back().sweets.empty());
    EXPECT_EQ(f.back().scroll[0], 400);  // the belts still run
}

TEST(Scene, AfterGameOverSweetsKeepBurningAndCountingButNoneAreReleased) {
    // The factory is stopped on the very frame of its first pick.
    std::vector<Seen> f = Play({Keys(181, {kO})}, 600, [](int frame, Cstage* stage) {
        if (frame == 300) PutSweet(stage, 20, 100, 440, true);
    });
    EXPECT_EQ(f[180].rest, 99);
    ASSERT_EQ(f[180].sweets.size(), 1u);  // the pick of that frame still comes
    for (int k = 181; k < 600; ++k) {
        int made = 0;
        for (const SweetView& s : f[k].sweets) made += s.slot != 20;
        EXPECT_LE(made, 1) << k + 1;
        EXPECT_EQ(f[k].rest, 99);
    }
    EXPECT_EQ(f[300].allow, f[299].allow - 1);  // a wrong burn still counts
    EXPECT_EQ(f[300].Sweet(20), nullptr);
}

TEST(Player, WalksAndAnimatesByTheKeys) {
    struct Case {
        const char* name;
        std::vector<platform::ScriptEvent> script;
        std::vector<int> frames;  // from iteration 1
        double dx, dy;            // after the listed iterations
    };
    const Case cases[] = {
        {"standing", {}, {3, 3, 3, 3, 3}, 0, 0},
        {"right from the start", {Keys(1, {kRight})}, {4, 4, 4, 5, 5, 5, 5, 4, 4, 4, 4, 5}, 48, 0},
        {"right from frame 3", {Keys(3, {kRight})}, {3, 3, 4, 5, 5, 5, 5, 4}, 24, 0},
        {"left then release", {Keys(1, {kLeft}), Keys(6, {})}, {0, 0, 0, 1, 1, 2, 2, 2}, -20, 0},
        {"left and right together", {Keys(1, {kLeft, kRight})}, {4, 4, 4, 5, 5, 5, 5, 4}, 0, 0},
        {"up keeps the right side", {Keys(1, {kUp})}, {4, 4, 4, 5, 5, 5, 5, 4}, 0, -32},
        {"down after facing left", {Keys(1, {kLeft}), Keys(2, {kDown})}, {0, 0, 0, 1, 1, 1, 1, 0}, -4, 28},
        {"diagonal", {Keys(1, {kRight, kDown})}, {4, 4, 4, 5}, 16, 16},
        {"up then stand keeps the side", {Keys(1, {kLeft}), Keys(2, {kUp}), Keys(4, {})}, {0, 0, 0, 2}, -4, -8},
    };
    for (const Case& c : cases) {
        std::vector<Seen> f = Play(c.script, static_cast<int>(c.frames.size()));
        ASSERT_EQ(f.size(), c.frames.size()) << c.name;
        std::vector<int> seen;
        for (const Seen& s : f) seen.push_back(s.playerFrame);
        EXPECT_EQ(seen, c.frames) << c.name;
        EXPECT_EQ(f.back().playerX - 320, c.dx) << c.name;
        EXPECT_EQ(f.back().playerY - 240, c.dy) << c.name;
    }
}

TEST(Player, WalksOffTheScreenWithoutLimit) {
    std::vector<Seen> f = Play({Keys(1, {kLeft, kUp})}, 200);
    EXPECT_EQ(f.back().playerX, 320 - 800);
    EXPECT_EQ(f.back().playerY, 240 - 800);
}

// Presented pictures by iteration: the frame step after iteration n presents picture n + 1.
std::vector<std::vector<uint32_t>> Pictures(std::vector<platform::ScriptEvent> script, int iterations,
                                            std::vector<int> wanted) {
    std::vector<std::vector<uint32_t>> pictures(wanted.size());
    testgame::Play(std::move(script), iterations + 1, nullptr, [&](platform::HeadlessBackend& backend) {
        backend.SetPresentHook([&](int frame, const uint32_t* argb, int w, int h, int pitch) {
            for (size_t i = 0; i < wanted.size(); ++i) {
                if (frame != wanted[i] + 1) continue;
                for (int y = 0; y < h; ++y)
                    pictures[i].insert(pictures[i].end(), argb + y * pitch, argb + y * pitch + w);
            }
        });
    });
    return pictures;
}

// Near-white pixels: the smoke behind the field is drawn at half brightness and never gets here.
int WhitePixels(const std::vector<uint32_t>& picture, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint32_t c = picture[y * 640 + x];
            n += ((c >> 16) & 0xFF) >= 0xC0 && ((c >> 8) & 0xFF) >= 0xC0 && (c & 0xFF) >= 0xC0;
        }
    }
    return n;
}

TEST(Scene, ThePushZHintShowsOnlyWhileThePlayerOverlapsABelt) {
    // Up 14 frames: y 184, 24 below the top belt's centre (apart); one more: y 180, 20 (touching).
    auto pictures = Pictures({Keys(1, {kUp}), Keys(16, {})}, 16, {14, 15});
    ASSERT_EQ(pictures[0].size(), 640u * 480u);
    ASSERT_EQ(pictures[1].size(), 640u * 480u);
    // The hint's box starts 16 pixels right of and 4 above the player's centre, clear of the
    // belt and the sprite.
    EXPECT_EQ(WhitePixels(pictures[0], 337, 170, 460, 210), 0);
    EXPECT_GT(WhitePixels(pictures[1], 337, 170, 460, 206), 20);
}

TEST(Scene, TheGameOverBannerAppearsWithTheGameOver) {
    auto pictures = Pictures({Keys(10, {kO})}, 12, {9, 10, 12});
    // Left of the player, across the banner's band (from y 206 to the left middle belt).
    EXPECT_EQ(WhitePixels(pictures[0], 0, 206, 290, 254), 0);
    EXPECT_GT(WhitePixels(pictures[1], 0, 206, 290, 254), 50);
    EXPECT_GT(WhitePixels(pictures[2], 0, 206, 290, 254), 50);
}

}  // namespace
