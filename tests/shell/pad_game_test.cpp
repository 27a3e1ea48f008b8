// A pad plays the whole game: its d-pad and stick walk the player, its south button reverses
// the belt underneath. The pad is played from a replay script on the headless back end, whose
// pad state reaches the game through the same pad read and the same merge into the keys as the
// real back end's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/observer.h"
#include "game/snapshot.h"
#include "shell/script.h"
#include "support/headless_game.h"

namespace {

struct Seen {
    double x = 0, y = 0;
    int topBelt = 0;
};

// Notes what each iteration left behind.
class Watcher : public GameObserver {
public:
    void AfterFrame(const FrameSeen& frame) override {
        if (const SceneSnapshot* snap = frame.scene) {
            seen.push_back({snap->player.x, snap->player.y, snap->belts[0].direction});
        }
    }

    std::vector<Seen> seen;  // seen[k - 1]: iteration k
};

TEST(PadGame, TheDpadAndStickWalkThePlayerAndTheSouthButtonReversesTheBelt) {
    // Frame k of the script is what iteration k reads.
    const std::string script =
        "1 pad right\n"          // 1-5: d-pad right
        "6 pad up\n"             // 6-15: d-pad up
        "16 pad stick 0 -32768\n"  // 16-25: stick up
        "26 pad stick 0 -12000\n"  // 26-28: stick barely up (rests)
        "29 pad\n"
        "30 pad south\n"         // 30: south button
        "31 pad\n"
        "35 pad left stick -32768 0\n"  // 35: d-pad left and stick left together
        "36 pad\n";
    std::vector<platform::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseScript(script, events, error)) << error;

    Watcher watcher;
    testgame::Play(std::move(events), 41, &watcher);  // the start-up frame, then 40 iterations

    const std::vector<Seen>& f = watcher.seen;
    ASSERT_EQ(f.size(), 40u);
    EXPECT_EQ(f[4].x, 320 + 5 * 4);
    EXPECT_EQ(f[4].y, 240);
    EXPECT_EQ(f[14].y, 240 - 10 * 4);
    EXPECT_EQ(f[24].y, 160);  // on the top belt
    EXPECT_EQ(f[27].y, 160);  // a stick short of half way does not walk
    EXPECT_EQ(f[27].x, 340);
    EXPECT_EQ(f[28].topBelt, 1);
    EXPECT_EQ(f[29].topBelt, -1);
    EXPECT_EQ(f[33].topBelt, -1);  // one press, one turn
    EXPECT_EQ(f[34].x, 340 - 4);   // both ways of saying left: one step
}

}  // namespace
