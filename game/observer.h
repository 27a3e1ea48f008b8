// What those outside the game see of it frame by frame: the per-frame log, and the hands that
// tests, benchmarks and the pad player lay on a run. The frame cycle knows the clock and the
// cues; the game adds its scene, so an observer reads nothing of its own.
#pragma once

#include <cstdint>

struct SceneSnapshot;

// One frame once its due cues have played, before its input is polled.
struct FrameSeen {
    uint32_t ms = 0;                       // the clock as the frame boundary read it
    const SceneSnapshot* scene = nullptr;  // null on the start-up frame, before the game scene
    const int* cues = nullptr;             // the cue rows played
    int cueCount = 0;
};

class GameObserver {
public:
    virtual ~GameObserver() = default;
    // Called in every frame step, the start-up frame's first.
    virtual void AfterFrame(const FrameSeen& frame) = 0;
};
