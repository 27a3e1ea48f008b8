/*
 * Drives the cue scheduler with a simulated clock and checks which rows NextDueCue gives for each
 * frame. A frame is the step from prevTime to curTime, and a row on a grid is due when its phase,
 * time x division x tempo plus an offset term, modulo measures x 240000, is smaller at the end of
 * the step than at its start. Tests arm rows, advance the clock, then scan until 0 comes back. The
 * later tests compare the scheduler with a 32-bit form of the same rule, first where the two must
 * agree and then where that form drifts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/headless/headless.h"
#include "sound/sound.h"

namespace {

class Scheduler : public ::testing::Test {
protected:
    // The backend goes in before Csound is built, because construction already reads its clock:
    // startTime is expected to be 1000, the value the backend starts with.
    void SetUp() override {
        platform::InstallBackend(&backend);
        sound = std::make_unique<Csound>();
    }
    void TearDown() override { sound.reset(); }

    // Leaves `played` as it was, so a test that arms a row again without a new frame has to clear
    // it itself.
    void Arm(int row, int32_t remaining, int32_t measures, int32_t division, int32_t offset) {
        SoundCue& cue = sound->cues[row];
        cue.remaining = remaining;
        cue.measures = measures;
        cue.division = division;
        cue.offset = offset;
    }
    // The due rows of one scan, in the order they come out.
    std::vector<int32_t> Scan() {
        std::vector<int32_t> rows;
        // Zero ends the scan, so row 0 could never be told from "nothing due".
        for (int32_t row; (row = sound->NextDueCue()) != 0;) rows.push_back(row);
        return rows;
    }
    // One frame's advance at `ms` since the reset.
    void AdvanceTo(uint32_t ms) {
        // Times count from startTime, so a test calls ResetScheduler first and then works from
        // zero.
        backend.SetTime(sound->startTime + ms);
        sound->AdvanceClock();
    }

    platform::HeadlessBackend backend{1000};
    std::unique_ptr<Csound> sound;
};

using Rows = std::vector<int32_t>;

TEST_F(Scheduler, ConstructionAndResetState) {
    EXPECT_EQ(sound->tempo, 120);
    EXPECT_EQ(sound->startTime, 1000u);
    Arm(5, 2, 1, 16, 0);
    sound->cues[5].played = 1;
    backend.SetTime(77777);
    sound->ResetScheduler(90);
    EXPECT_EQ(sound->tempo, 90);
    EXPECT_EQ(sound->startTime, 77777u);
    EXPECT_EQ(sound->prevTime, -1);
    EXPECT_EQ(sound->curTime, 1);
    const SoundCue& cue = sound->cues[5];
    EXPECT_EQ(cue.played | cue.remaining | cue.measures | cue.division | cue.offset, 0);
}

TEST_F(Scheduler, WorkedNumbers) {
    sound->ResetScheduler(90);
    Arm(kCueChange, 1, 1, 16, 0);
    // At tempo 90 with division 16 a millisecond adds 1440 to the phase and the grid is 240000
    // long. 160 ms gives 230400 and 176 ms gives 253440, which wraps to 13440: the phase fell, so
    // the row is due. From 176 to 180 it only climbs to 19200.
    sound->prevTime = 160;
    sound->curTime = 176;
    EXPECT_EQ(Scan(), Rows{kCueChange});
    EXPECT_EQ(sound->cues[kCueChange].remaining, 0);
    EXPECT_EQ(sound->cues[kCueChange].played, 1);

    Arm(kCueChange, 1, 1, 16, 0);
    sound->cues[kCueChange].played = 0;
    sound->prevTime = 176;
    sound->curTime = 180;
    EXPECT_EQ(Scan(), Rows{});
}

TEST_F(Scheduler, MusicStartsAtOnceAndEveryFourMeasures) {
    sound->ResetScheduler(90);
    // The reset leaves prevTime at -1 and curTime at 1, so the first frame straddles the grid
    // point at zero and the music is due at once. The next point is 3840000 / 360 = 10666.67 ms,
    // between 10660 and 10670.
    Arm(kCueMusic, -1, 16, 4, 0);
    EXPECT_EQ(sound->NextDueCue(), kCueMusic);
    EXPECT_EQ(sound->NextDueCue(), 0);
    AdvanceTo(10660);
    EXPECT_EQ(Scan(), Rows{});
    AdvanceTo(10670);
    EXPECT_EQ(Scan(), Rows{kCueMusic});
    EXPECT_EQ(sound->cues[kCueMusic].remaining, -1);
    AdvanceTo(10686);
    EXPECT_EQ(Scan(), Rows{});
}

TEST_F(Scheduler, ImmediateRowOncePerFrameUntilPaid) {
    sound->ResetScheduler(90);
    // Measures of -1 mean no grid: the row is due in each frame while `remaining` lasts, here
    // three times.
    Arm(7, 3, -1, 0, 0);
    for (uint32_t frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Scan(), Rows{7}) << "frame " << frame;
        AdvanceTo(16 * (frame + 1));
    }
    EXPECT_EQ(Scan(), Rows{});
    EXPECT_EQ(sound->cues[7].remaining, 0);
    EXPECT_EQ(sound->cues[7].played, 0);
}

TEST_F(Scheduler, SeveralDueRowsComeOutLowestFirst) {
    sound->ResetScheduler(90);
    AdvanceTo(160);
    Arm(kCueHit, 1, 1, 16, 0);
    Arm(kCueChange, 1, 1, 16, 0);
    // Two requests of one row before it falls due give one play.
    Arm(kCueChange, 1, 1, 16, 0);
    AdvanceTo(176);
    EXPECT_EQ(sound->NextDueCue(), kCueChange);
    EXPECT_EQ(sound->NextDueCue(), kCueHit);
    EXPECT_EQ(sound->NextDueCue(), 0);
    // This step crosses the grid point at 333.33 ms, so the empty scan shows that both rows have
    // spent their single play.
    AdvanceTo(340);
    EXPECT_EQ(Scan(), Rows{});
}

TEST_F(Scheduler, StandingClockOnlyImmediateRows) {
    sound->ResetScheduler(90);
    AdvanceTo(500);
    // The second call with the same time makes prevTime equal curTime. Equal phases never count as
    // a fall, so of these four rows only the one without a grid can fire.
    AdvanceTo(500);
    ASSERT_EQ(sound->prevTime, sound->curTime);
    Arm(1, 1, 1, 16, 0);
    Arm(10, -1, 16, 4, 0);
    Arm(20, 1, -1, 1, 0);
    Arm(21, 1, 1, 1, 0);
    EXPECT_EQ(Scan(), Rows{20});
}

TEST_F(Scheduler, OddRowsNeverFireNorCrash) {
    sound->ResetScheduler(90);
    Arm(3, 1, 1, 0, 0);  // division 0: the phase never moves
    Arm(4, 1, 0, 16, 0);  // measures 0: no grid at all
    for (uint32_t t = 16; t < 20000; t += 16) {
        AdvanceTo(t);
        ASSERT_EQ(Scan(), Rows{}) << t;
    }
}

TEST_F(Scheduler, OffsetShiftsTheGrid) {
    // Every measure, a quarter of a measure late: 666.67 ms, then every 2666.67 ms at tempo 90.
    sound->ResetScheduler(90);
    // The offset starts the phase at (4 - 1) x 240000 = 720000 of 960000. The missing 240000
    // passes at 360 per ms, hence 666.67 ms for the first firing and nothing at time zero.
    Arm(30, -1, 4, 4, 1);
    EXPECT_EQ(Scan(), Rows{});
    AdvanceTo(600);
    EXPECT_EQ(Scan(), Rows{});
    AdvanceTo(670);
    EXPECT_EQ(Scan(), Rows{30});
    AdvanceTo(3330);
    EXPECT_EQ(Scan(), Rows{});
    AdvanceTo(3340);
    EXPECT_EQ(Scan(), Rows{30});
}

TEST_F(Scheduler, ClockReadAcrossTheWrap) {
    backend.SetTime(0xFFFFFFF0u);
    sound->ResetScheduler(90);
    backend.SetTime(0x20);  // 48 ms later, past the wrap
    sound->AdvanceClock();
    EXPECT_EQ(sound->prevTime, 1);
    EXPECT_EQ(sound->curTime, 48);
}

// The due test exactly as written for 32-bit integers that wrap.
bool Due32(int32_t prev, int32_t cur, int32_t tempo, int32_t measures, int32_t division, int32_t offset) {
    auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    // `measures` must not be 0 here, as m is the divisor below. Products are formed in 64 bits and
    // cut to 32 after each factor, which gives the wrapped value without signed overflow in the
    // multiplication.
    const int32_t m = wrap(int64_t{measures} * 240000);
    const int32_t d = wrap(int64_t{measures - offset} * 240000);
    const int32_t pc = wrap(int64_t{wrap(int64_t{wrap(int64_t{cur} * division)} * tempo)} + d) % m;
    const int32_t pp = wrap(int64_t{wrap(int64_t{wrap(int64_t{prev} * division)} * tempo)} + d) % m;
    return pc < pp;
}

TEST_F(Scheduler, SameAsThirtyTwoBitsBelowTheLimits) {
    struct Grid {
        int32_t tempo, measures, division, offset, limitMs;
    };
    // Limits where curTime x division x tempo + D reaches 2^31.
    // clang-format off
    const Grid grids[] = {
        {90, 1, 16, 0, 1491141}, {90, 16, 4, 0, 5954565}, {120, 1, 16, 0, 1118355},
        {90, 4, 4, 1, 5962000 - 7000},
    };
    // clang-format on
    for (const Grid& g : grids) {
        sound->ResetScheduler(g.tempo);
        int fired = 0;
        // Times spread over the whole range, then every millisecond just below the limit.
        std::vector<int32_t> times;
        // A fixed seed picks the same times in every run.
        uint32_t pick = 12345;
        for (int i = 0; i < 2000; ++i) {
            pick = pick * 1664525u + 1013904223u;
            times.push_back(1 + static_cast<int32_t>(pick % static_cast<uint32_t>(g.limitMs)));
        }
        for (int32_t cur = g.limitMs - 500; cur <= g.limitMs; ++cur) times.push_back(cur);
        for (int32_t cur : times) {
            for (int32_t step : {3, 16, 50}) {
                const int32_t prev = cur - step;
                SoundCue& cue = sound->cues[40];
                // A fresh cue for each pair: `played` is 0, so the previous firing cannot hold
                // this one back, and -1 plays are never used up.
                cue = SoundCue{0, -1, g.measures, g.division, g.offset};
                sound->prevTime = prev;
                sound->curTime = cur;
                const bool due = sound->NextDueCue() == 40;
                ASSERT_EQ(due, Due32(prev, cur, g.tempo, g.measures, g.division, g.offset))
                    << "tempo " << g.tempo << " measures " << g.measures << " prev " << prev << " cur " << cur;
                fired += due;
            }
        }
        // Without a single firing the comparison would hold for a scheduler that never plays
        // anything.
        EXPECT_GT(fired, 0);
    }
}

// Frames of 16 ms from `from` on, for five music periods: every firing lies just after a
// grid point k x 32000 / 3 ms, one period after the one before.
void ExpectMusicOnTheBeat(Csound& sound, uint32_t from,
                          const std::function<void(uint32_t)>& advanceTo) {
    // The jump to the start may itself cross grid points, so whatever it makes due is drained
    // before firings are counted.
    advanceTo(from - 16);
    while (sound.NextDueCue() != 0) {
    }
    std::vector<uint32_t> fired;
    for (uint32_t t = from; t < from + 5 * 10667; t += 16) {
        advanceTo(t);
        if (sound.NextDueCue() == kCueMusic) fired.push_back(t);
        EXPECT_EQ(sound.NextDueCue(), 0);
    }
    ASSERT_EQ(fired.size(), 5u) << from;
    uint64_t previous = 0;
    for (uint32_t t : fired) {
        // The period is 32000 / 3 ms, so k is the last grid point at or before t. For t = 3605344,
        // k is 338 and its point 3605333.33, inside the 16 ms frame that ends at t.
        const uint64_t k = (uint64_t{t} * 3) / 32000;
        const double point = static_cast<double>(k) * 32000.0 / 3.0;
        EXPECT_GT(point, t - 16.0) << t;
        EXPECT_LE(point, static_cast<double>(t)) << t;
        if (previous != 0) {
            EXPECT_EQ(k, previous + 1) << t;
        }
        previous = k;
    }
}

// Whether the 32-bit form of the due test puts any grid point elsewhere in a stretch of frames.
bool ThirtyTwoBitsDrift(uint32_t from, int32_t measures, int32_t division, uint32_t periodMs) {
    for (uint32_t t = from; t < from + 5 * periodMs; t += 16) {
        const uint64_t grid = static_cast<uint64_t>(measures) * 240000;
        // In 64 bits the undivided phase does not wrap at these times, so a changed quotient means
        // that the frame crossed a grid point. `from` must be at least 16, or t - 16 would wrap.
        const bool crossed = (uint64_t{t - 16} * static_cast<uint64_t>(division) * 90) / grid !=
                             (uint64_t{t} * static_cast<uint64_t>(division) * 90) / grid;
        if (Due32(static_cast<int32_t>(t - 16), static_cast<int32_t>(t), 90, measures, division, 0) != crossed)
            return true;
    }
    return false;
}

TEST_F(Scheduler, StaysOnTheBeatPastTheThirtyTwoBitLimits) {
    sound->ResetScheduler(90);
    Arm(kCueMusic, -1, 16, 4, 0);
    const uint32_t hour = 3600000;
    const auto advance = [this](uint32_t ms) { AdvanceTo(ms); };
    // An hour on, the effects' 32-bit phase has long wrapped; two hours on, the music's too.
    ASSERT_TRUE(ThirtyTwoBitsDrift(hour, 1, 16, 167));
    ASSERT_FALSE(ThirtyTwoBitsDrift(hour, 16, 4, 10667));
    ASSERT_TRUE(ThirtyTwoBitsDrift(2 * hour, 16, 4, 10667));
    ExpectMusicOnTheBeat(*sound, hour, advance);
    ExpectMusicOnTheBeat(*sound, 2 * hour, advance);

    // Sixteenth notes land on 166.67 ms points: 3600000 ms is one.
    Arm(kCueChange, 1, 1, 16, 0);
    // The clock goes back from beyond two hours. Two calls are needed: the first puts hour - 10 in
    // curTime, the second moves it to prevTime, and the scan sees only that 10 ms frame.
    AdvanceTo(hour - 10);
    AdvanceTo(hour);
    EXPECT_EQ(Scan(), Rows{kCueChange});
    Arm(kCueChange, 1, 1, 16, 0);
    AdvanceTo(hour + 10);
    EXPECT_EQ(Scan(), Rows{});
    // The next sixteenth is 166.67 ms after the hour, inside the frame from 10 to 170.
    AdvanceTo(hour + 170);
    EXPECT_EQ(Scan(), Rows{kCueChange});
}

}  // namespace
