// The object model and the objects' logic, driven directly in slots of the test's own. Nothing
// here draws or plays, so no application root is needed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/belt.h"
#include "game/factory.h"
#include "game/life.h"
#include "game/stage.h"
#include "game/stigma.h"
#include "random/noise.h"
#include "random/sfmt.h"

namespace {

// An object that records what happens to it.
struct Log {
    std::vector<std::string> texts;
    std::vector<Clife*> senders;
    int moves = 0;
    int draws = 0;
    int deleted = 0;
};

class Probe : public Clife {
public:
    Probe(Slot* own, Slot* parent, Log* log, double px = 0, double py = 0, double pw = 0, double ph = 0)
        : Clife(own, parent), log(log) {
        x = px;
        y = py;
        w = pw;
        h = ph;
    }
    ~Probe() override { ++log->deleted; }
    bool receive(Clife* sender, const char* text) override {
        log->texts.push_back(text);
        log->senders.push_back(sender);
        return answer;
    }
    bool move() override {
        ++log->moves;
        return hide;
    }
    void draw() override { ++log->draws; }

    Log* log;
    bool answer = false;
    bool hide = false;
};

// A slot of the test's own that deletes what it still holds when the test leaves it, however it
// leaves: an ASSERT that returns early leaks nothing, so the sanitizer build reports the
// failure alone. Declare the logs its objects write to before it.
class OwnedSlot {
public:
    OwnedSlot() = default;
    OwnedSlot(const OwnedSlot&) = delete;
    OwnedSlot& operator=(const OwnedSlot&) = delete;
    ~OwnedSlot() {
        if (slot) DeleteObject(slot);
    }

    // A new T(&slot, args...) put into this slot.
    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        T* object = new T(&slot, std::forward<Args>(args)...);
        slot = object;
        return object;
    }

    Slot slot = nullptr;
};

// ---- Collide ----

struct CollideCase {
    const char* name;
    double sx, sy, sw, sh;  // sender
    double rx, ry, rw, rh;  // receiver
    bool overlaps;
};

TEST(Collide, OverlapIsDecidedOnIntegerCentresWithTouchingCounting) {
    const CollideCase cases[] = {
        // A 32x32 sweet against a 160x8 belt at (320, 160).
        {"dx 96 touches", 416, 160, 32, 32, 320, 160, 160, 8, true},
        {"dx 97 apart", 417, 160, 32, 32, 320, 160, 160, 8, false},
        {"dx -96 touches", 224, 160, 32, 32, 320, 160, 160, 8, true},
        {"dx -97 apart", 223, 160, 32, 32, 320, 160, 160, 8, false},
        {"dy 20 touches", 320, 140, 32, 32, 320, 160, 160, 8, true},
        {"dy 21 apart", 320, 139, 32, 32, 320, 160, 160, 8, false},
        {"dy -20 touches", 320, 180, 32, 32, 320, 160, 160, 8, true},
        {"dy -21 apart", 320, 181, 32, 32, 320, 160, 160, 8, false},
        {"fraction of a centre is dropped", 416.9, 139.5 + 0.6, 32, 32, 320, 160, 160, 8, true},
        {"truncation toward zero", -0.9, 0, 2, 2, 1, 0, 0, 0, true},
        {"sender's width is truncated", 416, 160, 31.9, 32, 320, 160, 160, 8, false},
        {"receiver's width is not", 416, 160, 32, 32, 320, 160, 160.5, 8, true},
        {"receiver's width short of touching", 416, 160, 32, 32, 320, 160, 159.9, 8, false},
    };
    for (const CollideCase& c : cases) {
        Log senderLog, receiverLog;
        OwnedSlot senderSlot, receiverSlot;
        auto* sender = senderSlot.Make<Probe>(nullptr, &senderLog, c.sx, c.sy, c.sw, c.sh);
        auto* receiver = receiverSlot.Make<Probe>(nullptr, &receiverLog, c.rx, c.ry, c.rw, c.rh);
        receiver->answer = true;
        EXPECT_EQ(Collide(sender, receiver, "HESTOP"), c.overlaps) << c.name;
        ASSERT_EQ(receiverLog.texts.size(), c.overlaps ? 1u : 0u) << c.name;
        if (c.overlaps) {
            EXPECT_EQ(receiverLog.texts[0], "HESTOP") << c.name;
            EXPECT_EQ(receiverLog.senders[0], sender) << c.name;
        }
        EXPECT_TRUE(senderLog.texts.empty()) << c.name;
    }
}

TEST(Collide, ReturnsTheReceiversAnswerAndSendsNothingForAnEmptySlot) {
    Log log;
    OwnedSlot slot;
    auto* receiver = slot.Make<Probe>(nullptr, &log, 0, 0, 10, 10);
    EXPECT_FALSE(Collide(receiver, receiver, "OKL"));
    receiver->answer = true;
    EXPECT_TRUE(Collide(receiver, receiver, "OKL"));
    Slot empty = nullptr;
    EXPECT_FALSE(Collide(empty, receiver, "HESTOP"));
    EXPECT_EQ(log.texts.size(), 2u);
}

TEST(Life, AbsolutePositionIsTruncatedAtEveryLevelOfTheChain) {
    Log log;
    OwnedSlot grand, parent, child;
    grand.Make<Probe>(nullptr, &log, 10.7, -10.7);
    parent.Make<Probe>(&grand.slot, &log, 5.6, -5.6);
    child.Make<Probe>(&parent.slot, &log, 0.5, -0.5);
    EXPECT_EQ(AbsX(grand.slot), 10);
    EXPECT_EQ(AbsY(grand.slot), -10);
    EXPECT_EQ(AbsX(parent.slot), 15);
    EXPECT_EQ(AbsY(parent.slot), -15);
    // 15 + 0.5, not 10.7 + 5.6 + 0.5 = 16.8.
    EXPECT_EQ(AbsX(child.slot), 15);
    EXPECT_EQ(AbsY(child.slot), -15);
    DeleteObject(child.slot);
    DeleteObject(parent.slot);
    DeleteObject(grand.slot);
    EXPECT_EQ(child.slot, nullptr);
    EXPECT_EQ(log.deleted, 3);
}

TEST(Life, MessagesAreComparedAsWholeStrings) {
    EXPECT_TRUE(IsMessage("STOP", "STOP"));
    EXPECT_FALSE(IsMessage("STOPPED", "STOP"));
    EXPECT_FALSE(IsMessage("STO", "STOP"));
    EXPECT_FALSE(IsMessage("stop", "STOP"));
    EXPECT_FALSE(IsMessage(nullptr, "STOP"));
}

// ---- StepObject and CheckAncestors ----

TEST(StepObject, MovesThenDrawsUnlessMoveAsksNotTo) {
    Log log;
    OwnedSlot slot;
    StepObject(&slot.slot);  // an empty slot costs nothing
    auto* o = slot.Make<Probe>(nullptr, &log);
    StepObject(&slot.slot);
    EXPECT_EQ(log.moves, 1);
    EXPECT_EQ(log.draws, 1);
    o->hide = true;
    StepObject(&slot.slot);
    EXPECT_EQ(log.moves, 2);
    EXPECT_EQ(log.draws, 1);
    o->hide = false;
    StepObject(&slot.slot);
    EXPECT_EQ(log.draws, 2);
}

TEST(StepObject, AnOrphanIsDeletedWithoutMovingOrDrawing) {
    Log parentLog, childLog;
    OwnedSlot parent, child;
    parent.Make<Probe>(nullptr, &parentLog);
    child.Make<Probe>(&parent.slot, &childLog);
    StepObject(&child.slot);
    EXPECT_EQ(childLog.moves, 1);  // the chain is intact
    DeleteObject(parent.slot);
    ASSERT_EQ(parent.slot, nullptr);
    StepObject(&child.slot);
    EXPECT_EQ(child.slot, nullptr);
    EXPECT_EQ(childLog.deleted, 1);
    EXPECT_EQ(childLog.moves, 1);
    EXPECT_EQ(childLog.draws, 1);
}

TEST(StepObject, AMissingGrandparentRemovesTheParentFirstAndTheChildOnItsNextStep) {
    Log grandLog, parentLog, childLog;
    OwnedSlot grand, parent, child;
    grand.Make<Probe>(nullptr, &grandLog);
    parent.Make<Probe>(&grand.slot, &parentLog);
    child.Make<Probe>(&parent.slot, &childLog);
    EXPECT_TRUE(CheckAncestors(parent.slot));
    DeleteObject(grand.slot);

    StepObject(&child.slot);
    EXPECT_EQ(parent.slot, nullptr);
    EXPECT_EQ(parentLog.deleted, 1);
    ASSERT_NE(child.slot, nullptr);  // skipped this frame, not yet deleted
    EXPECT_EQ(childLog.moves, 0);
    EXPECT_EQ(childLog.draws, 0);

    StepObject(&child.slot);
    EXPECT_EQ(child.slot, nullptr);
    EXPECT_EQ(childLog.deleted, 1);
    EXPECT_EQ(childLog.moves, 0);
}

TEST(CheckAncestors, DeletesTheFirstAncestorWhoseParentIsGone) {
    Log log;
    OwnedSlot top, middle, low;
    top.Make<Probe>(nullptr, &log);
    middle.Make<Probe>(&top.slot, &log);
    low.Make<Probe>(&middle.slot, &log);
    EXPECT_TRUE(CheckAncestors(low.slot));
    DeleteObject(top.slot);
    EXPECT_FALSE(CheckAncestors(low.slot));  // walks up from low and deletes middle
    EXPECT_EQ(middle.slot, nullptr);
    EXPECT_NE(low.slot, nullptr);
    EXPECT_EQ(log.deleted, 2);
}

// ---- Factory ----

// The frames (1-based moves) on which the factory picks, and the hole it picks each time.
struct Picks {
    std::vector<int> frames;
    std::vector<int> holes;
};

Picks RunFactory(Cfactory* factory, int frames) {
    Picks picks;
    for (int f = 1; f <= frames; ++f) {
        EXPECT_FALSE(factory->move());
        if (factory->signal != 0) {
            picks.frames.push_back(f);
            picks.holes.push_back(factory->signal);
        }
    }
    return picks;
}

TEST(Factory, PicksAtShrinkingIntervalsUntilAHundredSweetsHaveCome) {
    g_random.Seed(4321);
    Csfmt expected = g_random;
    OwnedSlot slot;
    auto* factory = slot.Make<Cfactory>();
    EXPECT_EQ(factory->rest, 100);

    // Long enough for all hundred intervals (under 181 frames each) and well beyond.
    Picks picks = RunFactory(factory, 20000);
    ASSERT_EQ(picks.frames.size(), 100u);
    EXPECT_EQ(picks.frames[0], 181);
    EXPECT_EQ(factory->rest, 0);
    EXPECT_EQ(factory->count, 0);
    EXPECT_EQ(factory->signal, 0);

    // The interval before the pick that takes rest from r, for r from 100 down to 1: the first
    // count above 0.9 r + 90, so 171.0 at r = 90 and 171.9 at r = 91 both wait 172 frames.
    // clang-format off
    const int intervals[100] = {
        181, 180, 179, 178, 177, 176, 175, 174, 173, 172, 172, 171, 170, 169, 168, 167, 166, 165, 164, 163,
        163, 162, 161, 160, 159, 158, 157, 156, 155, 154, 154, 153, 152, 151, 150, 149, 148, 147, 146, 145,
        145, 144, 143, 142, 141, 140, 139, 138, 137, 136, 136, 135, 134, 133, 132, 131, 130, 129, 128, 127,
        127, 126, 125, 124, 123, 122, 121, 120, 119, 118, 118, 117, 116, 115, 114, 113, 112, 111, 110, 109,
        109, 108, 107, 106, 105, 104, 103, 102, 101, 100, 100, 99, 98, 97, 96, 95, 94, 93, 92, 91,
    };
    // clang-format on
    for (int i = 0; i < 100; ++i) {
        const int interval = i == 0 ? picks.frames[0] : picks.frames[i] - picks.frames[i - 1];
        EXPECT_EQ(interval, intervals[i]) << "rest " << 100 - i;
    }
    EXPECT_EQ(picks.frames[99], 13600);
    // One generator draw per pick, nothing else.
    for (int hole : picks.holes) EXPECT_EQ(hole, expected.Below(3) + 1);
    EXPECT_EQ(g_random.Next32(), expected.Next32());
}

TEST(Factory, StopFreezesTheCountAndPublishesNoPickAfterwards) {
    struct Case {
        const char* name;
        int stopAfter;  // moves before "STOP"
    };
    for (Case c : {Case{"before the first pick", 100}, Case{"on the frame of a pick", 181},
                   Case{"between picks", 200}}) {
        OwnedSlot slot;
        auto* factory = slot.Make<Cfactory>();
        RunFactory(factory, c.stopAfter);
        int rest = factory->rest;
        int count = factory->count;
        EXPECT_FALSE(factory->receive(nullptr, "STOP")) << c.name;
        EXPECT_FALSE(factory->running) << c.name;
        Picks later = RunFactory(factory, 2000);
        EXPECT_TRUE(later.frames.empty()) << c.name;
        EXPECT_EQ(factory->rest, rest) << c.name;
        EXPECT_EQ(factory->count, count) << c.name;
    }
}

TEST(Factory, IgnoresOtherTexts) {
    OwnedSlot slot;
    auto* factory = slot.Make<Cfactory>();
    for (const char* text : {"STOPX", "OUT", "TOMAL", "stop", ""}) {
        EXPECT_FALSE(factory->receive(nullptr, text));
        EXPECT_TRUE(factory->running) << text;
    }
}

// ---- Holes ----

class HoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_chocoSlots;
        g_chocoSlots = sweets;
        factorySlot = new Cfactory(&factorySlot);
        for (int i = 0; i < 3; ++i) {
            holeSlots[i] = new Chole(&holeSlots[i], &factorySlot, kHoleX[i], 32, i + 1);
        }
    }
    void TearDown() override {
        for (Slot& s : sweets)
            if (s) DeleteObject(s);
        for (Slot& s : holeSlots)
            if (s) DeleteObject(s);
        DeleteObject(factorySlot);
        g_chocoSlots = saved;
    }
    // Only move: drawing needs the graphics service.
    void StepHoles() {
        for (Slot& s : holeSlots) s->move();
    }
    int Occupied() const {
        int n = 0;
        for (Slot s : sweets) n += s != nullptr;
        return n;
    }

    static constexpr double kHoleX[3] = {320, 160, 480};
    Log log;  // of the probes a test puts in the sweets' slots, which TearDown deletes
    Slot sweets[32] = {};
    Slot factorySlot = nullptr;
    Slot holeSlots[3] = {};
    Slot* saved = nullptr;
};

TEST_F(HoleTest, ThePickedHolePutsASweetIntoTheFirstFreeSlot) {
    g_random.Seed(99);
    Csfmt expected = g_random;
    // Keep slot 0 taken so the first free one is slot 1.
    sweets[0] = new Probe(&sweets[0], nullptr, &log);
    for (int id = 1; id <= 3; ++id) {
        factorySlot->signal = id;
        for (Slot& s : holeSlots) EXPECT_FALSE(s->move());
        Slot made = sweets[id];
        ASSERT_NE(made, nullptr) << id;
        auto* sweet = dynamic_cast<Cchoco*>(made);
        ASSERT_NE(sweet, nullptr);
        EXPECT_EQ(sweet->ownSlot, &sweets[id]);
        EXPECT_EQ(sweet->x, kHoleX[id - 1]);
        EXPECT_EQ(sweet->y, 32);
        EXPECT_EQ(sweet->w, 32);
        EXPECT_EQ(sweet->h, 32);
        EXPECT_EQ(sweet->count, 0);
        EXPECT_EQ(sweet->vy, 0);
        EXPECT_EQ(sweet->parentSlot, nullptr);
        EXPECT_EQ(sweet->colour, expected.Next32() >= 0x80000000u);
        EXPECT_EQ(Occupied(), id + 1);
    }
    factorySlot->signal = 0;
    StepHoles();
    EXPECT_EQ(Occupied(), 4);
    // A freed slot is reused first.
    DeleteObject(sweets[2]);
    factorySlot->signal = 3;
    StepHoles();
    EXPECT_NE(dynamic_cast<Cchoco*>(sweets[2]), nullptr);
    EXPECT_EQ(sweets[2]->x, 480);
}

TEST_F(HoleTest, AllSlotsFullReleasesNothing) {
    for (Slot& s : sweets) s = new Probe(&s, nullptr, &log);
    g_random.Seed(5);
    Csfmt expected = g_random;
    factorySlot->signal = 1;
    StepHoles();
    EXPECT_EQ(Occupied(), 32);
    EXPECT_EQ(log.deleted, 0);
    for (Slot s : sweets) EXPECT_NE(dynamic_cast<Probe*>(s), nullptr);
    EXPECT_EQ(g_random.Next32(), expected.Next32());  // no sweet, no colour drawn
}

TEST_F(HoleTest, AStoppedFactoryReleasesNoMoreSweets) {
    // Run the factory to its first pick, stop it on that frame, as the scene does.
    for (int f = 0; f < 181; ++f) factorySlot->move();
    ASSERT_NE(factorySlot->signal, 0);
    StepHoles();
    EXPECT_EQ(Occupied(), 1);
    factorySlot->receive(nullptr, "STOP");
    for (int f = 0; f < 50; ++f) {
        factorySlot->move();
        StepHoles();
    }
    EXPECT_EQ(Occupied(), 1);
}

TEST_F(HoleTest, HolesAnswerNothingAndDieWithTheFactory) {
    EXPECT_FALSE(holeSlots[0]->receive(nullptr, "STOP"));
    EXPECT_FALSE(holeSlots[0]->receive(nullptr, "TOMAL"));
    Slot factory = factorySlot;
    factorySlot = nullptr;
    for (Slot& s : holeSlots) StepObject(&s);  // orphans are deleted, never drawn
    for (Slot s : holeSlots) EXPECT_EQ(s, nullptr);
    factorySlot = factory;  // for TearDown
}

// ---- Sweets, belts and burner lines ----

struct Field {
    Field() {
        belt = new Cbelt(&beltSlot, 320, 160);
        beltSlot = belt;
    }
    ~Field() {
        if (sweetSlot) DeleteObject(sweetSlot);
        DeleteObject(beltSlot);
    }
    Cchoco* Sweet(int x, int y) {
        auto* sweet = new Cchoco(&sweetSlot, x, y);
        sweetSlot = sweet;
        return sweet;
    }
    // The scene's order for one frame: belts move, collisions, then sweets move.
    void Frame() {
        StepMove(beltSlot);
        Collide(sweetSlot, beltSlot, "HESTOP");
        if (sweetSlot) sweetSlot->move();
    }
    static void StepMove(Slot s) { EXPECT_FALSE(s->move()); }

    Slot beltSlot = nullptr;
    Slot sweetSlot = nullptr;
    Cbelt* belt;
};

TEST(Sweet, GrowsSixtyFourFramesThenFallsFromRest) {
    OwnedSlot slot;
    auto* sweet = slot.Make<Cchoco>(320, 32);
    for (int f = 1; f <= 64; ++f) {
        EXPECT_FALSE(sweet->move());
        EXPECT_EQ(sweet->count, f);
        EXPECT_EQ(sweet->y, 32);
    }
    for (int n = 1; n <= 40; ++n) {
        sweet->move();
        EXPECT_NEAR(sweet->y, 32 + 0.1 * n * (n - 1) / 2, 1e-9) << n;
        EXPECT_NEAR(sweet->vy, 0.1 * n, 1e-9);
        EXPECT_EQ(sweet->x, 320);
        EXPECT_EQ(sweet->count, 64);
    }
}

TEST(Sweet, RidesABeltAtHalfAPixelPerFrameAndFallsOffPast96) {
    for (int direction : {1, -1}) {
        Field field;
        field.belt->direction = direction;
        Cchoco* sweet = field.Sweet(320, 140);
        sweet->count = 64;
        int frames = 0;
        while (std::abs(Trunc(sweet->x) - 320) <= 96) {
            field.Frame();
            ++frames;
            ASSERT_EQ(field.sweetSlot, sweet);
            EXPECT_EQ(sweet->y, 140);      // put back on the surface each frame...
            EXPECT_NEAR(sweet->vy, 0.1, 1e-12);  // ...after which it has started to fall again
            ASSERT_LT(frames, 1000);
        }
        // 0.5 px per frame; centres truncate toward zero, so leftward 223.5 already counts as 97
        // pixels away.
        int expectedFrames = direction == 1 ? 194 : 193;
        EXPECT_EQ(frames, expectedFrames);
        EXPECT_EQ(sweet->x, 320 + direction * 0.5 * expectedFrames);
        double x = sweet->x;
        field.Frame();  // no longer on the belt
        EXPECT_NEAR(sweet->y, 140.1, 1e-12);
        EXPECT_EQ(sweet->x, x);
    }
}

TEST(Sweet, LandsOnTheBeltSurfaceAndRidesItsPublishedDirection) {
    Field field;
    Cchoco* sweet = field.Sweet(300, 141);
    sweet->y = 141.7;
    sweet->vy = 1.5;  // soft enough not to be heard
    // The belt has not moved yet: its published direction is still 0.
    EXPECT_FALSE(field.belt->receive(sweet, "HESTOP"));
    EXPECT_EQ(sweet->y, 140);
    EXPECT_EQ(sweet->vy, 0);
    EXPECT_EQ(sweet->x, 300);
    field.belt->move();
    field.belt->direction = -1;  // reversed after its move: sweets still ride the old way
    field.belt->receive(sweet, "HESTOP");
    EXPECT_EQ(sweet->x, 300.5);
    field.belt->move();
    field.belt->receive(sweet, "HESTOP");
    EXPECT_EQ(sweet->x, 300);
}

TEST(Sweet, IgnoresTextsItDoesNotHandle) {
    OwnedSlot slot;
    auto* sweet = slot.Make<Cchoco>(10, 20);
    for (const char* text : {"BURNX", "NUR", "OUT", "TOMAL", "HESTOP"}) {
        EXPECT_FALSE(sweet->receive(nullptr, text));
        ASSERT_EQ(slot.slot, sweet);
    }
    EXPECT_FALSE(sweet->receive(nullptr, "STOP"));  // only a belt lands a sweet
    EXPECT_EQ(sweet->y, 20);
}

TEST(BurnerLine, AnswersWithTheSweetsVerdictAndTheSweetIsGone) {
    struct Case {
        bool brown;
        bool hidden;  // the line below the screen
        bool miss;
    };
    const Case cases[] = {
        {false, false, false},  // green into the visible burner
        {true, false, true},
        {false, true, true},
        {true, true, false},  // brown past it
    };
    for (const Case& c : cases) {
        OwnedSlot lineSlot, sweetSlot;
        auto* line = c.hidden ? lineSlot.Make<Cvolt>(320, 512, 640, true) : lineSlot.Make<Cvolt>(160, 448, 320, false);
        auto* sweet = sweetSlot.Make<Cchoco>(c.hidden ? 600 : 10, c.hidden ? 500 : 430);
        sweet->colour = c.brown;
        EXPECT_FALSE(line->move());
        EXPECT_EQ(Collide(sweetSlot.slot, lineSlot.slot, "HESTOP"), c.miss) << c.brown << c.hidden;
        EXPECT_EQ(sweetSlot.slot, nullptr);
        EXPECT_FALSE(Collide(sweetSlot.slot, lineSlot.slot, "HESTOP"));  // the slot is empty now
        EXPECT_FALSE(line->receive(nullptr, "HESTOP"));
    }
}

TEST(BurnerLine, IgnoresThePlayersTexts) {
    Log log;
    OwnedSlot lineSlot, probeSlot;
    Clife* line = lineSlot.Make<Cvolt>(160, 448, 320, false);
    Clife* probe = probeSlot.Make<Probe>(nullptr, &log, 160, 448, 32, 32);
    EXPECT_FALSE(Collide(probe, line, "OKL"));
    EXPECT_FALSE(Collide(probe, line, "TOMAL"));
    EXPECT_FALSE(Collide(probe, line, "HESTOPX"));
    EXPECT_TRUE(log.texts.empty());
}

TEST(Belt, ScrollsByItsDirectionAndPublishesIt) {
    OwnedSlot slot;
    auto* belt = slot.Make<Cbelt>(320, 160);
    EXPECT_EQ(belt->signal, 0);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_FALSE(belt->move());
        EXPECT_EQ(belt->scroll, n);
        EXPECT_EQ(belt->signal, 1);
    }
    belt->direction = -1;
    for (int n = 4; n >= -3; --n) {
        belt->move();
        EXPECT_EQ(belt->scroll, n);
        EXPECT_EQ(belt->signal, -1);
    }
}

TEST(Belt, AnswersAnOverlappingPlayerWithCallZAndASweetWithStop) {
    Log log;
    OwnedSlot beltSlot, probeSlot;
    auto* belt = beltSlot.Make<Cbelt>(320, 160);
    auto* probe = probeSlot.Make<Probe>(nullptr, &log, 400, 176, 32, 32);
    probe->answer = true;  // the belt ignores the answer
    EXPECT_FALSE(Collide(probe, belt, "OKL"));
    EXPECT_FALSE(Collide(probe, belt, "HESTOP"));
    EXPECT_FALSE(Collide(probe, belt, "HESTOPS"));
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_EQ(log.texts[0], "CallZ");
    EXPECT_EQ(log.texts[1], "STOP");
    EXPECT_EQ(log.senders[0], belt);
    EXPECT_EQ(belt->direction, 1);
    probe->y = 181;  // off the belt
    EXPECT_FALSE(Collide(probe, belt, "OKL"));
    EXPECT_EQ(log.texts.size(), 2u);
}

TEST(Player, OutStopsItForGoodAndOtherTextsDoNothing) {
    OwnedSlot slot;
    auto* player = slot.Make<Cstigma>(320, 240);
    EXPECT_EQ(player->frame, 3);
    EXPECT_TRUE(player->alive);
    EXPECT_FALSE(player->receive(nullptr, "OUTS"));
    EXPECT_TRUE(player->alive);
    EXPECT_FALSE(player->receive(nullptr, "OUT"));
    EXPECT_FALSE(player->alive);
    // Dead, it no longer reads the keys: no application root is needed to move it.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_FALSE(player->move());
        EXPECT_EQ(player->angle, 18 * n);
        EXPECT_EQ(player->y, 240 + 2 * n);
        EXPECT_EQ(player->x, 320);
    }
    EXPECT_FALSE(player->receive(nullptr, "OUT"));
    EXPECT_EQ(player->angle, 54);
}

// ---- Scene helpers ----

TEST(Stage, BackgroundFrameFollowsThePositionInTheMeasure) {
    struct Case {
        int32_t curTime;
        int expected;
    };
    // Tempo 90: a measure is 2666.67 ms, a sixteenth 166.67 ms.
    // clang-format off
    const Case cases[] = {
        {0, 35},       // the downbeat shows frame 16
        {1, 35},      {166, 35},   // the whole first sixteenth
        {167, 34},    {1333, 28},  {2666, 20},  // last sixteenth: frame 1
        {2667, 35},   {8000, 35},  // 8000 × 90 = 3 measures exactly
        {-1, 20},     // just before a downbeat
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(BackgroundTexture(c.curTime, 90), c.expected) << c.curTime;
}

TEST(Stage, BannerJittersWithinTwoPixels) {
    g_noise.Seed(1);
    bool seenX[5] = {}, seenY[5] = {};
    for (int i = 0; i < 2000; ++i) {
        int x = 99, y = 99;
        BannerPosition(&x, &y);
        ASSERT_GE(x, -2);
        ASSERT_LE(x, 2);
        ASSERT_GE(y, 206);
        ASSERT_LE(y, 210);
        seenX[x + 2] = seenY[y - 206] = true;
    }
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(seenX[i] && seenY[i]) << i;
    // The first four positions from seed 7, as the game gave them once: its noise draws 19564,
    // 9806, 10868, 22674, 32531, 3365, 32034, 31790 there, y taking the first of each two and x
    // the second. Another order of the draws, or another way to bring them into range, moves
    // the second position at least.
    const struct {
        int x, y;
    } seven[] = {{0, 208}, {0, 210}, {-2, 209}, {-1, 208}};
    g_noise.Seed(7);
    for (int i = 0; i < 4; ++i) {
        int x = 99, y = 99;
        BannerPosition(&x, &y);
        EXPECT_EQ(x, seven[i].x) << "position " << i;
        EXPECT_EQ(y, seven[i].y) << "position " << i;
    }
}

}  // namespace
