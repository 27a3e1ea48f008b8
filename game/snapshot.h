// One scene as the game tells it to those who watch: its counters, the factory, the player,
// the belts and the sweets. The headless runner writes part of it into the replay log (the
// fields AppendJson names), the tests read it whole.
#pragma once

#include <cstdint>
#include <string>

#include "game/factory.h"
#include "game/stage.h"

struct SceneSnapshot {
    int32_t allow = 0;
    int32_t rest = 0;  // sweets the factory has still to make; 0 without a factory
    int32_t gameOver = 0;
    bool factoryRunning = false;  // false once stopped for good, and without a factory
    int32_t pickedHole = 0;       // the hole the factory picked on this frame, else 0
    int holeCount = 0;

    struct Player {
        double x = 0, y = 0;
        int32_t frame = 0;
        int32_t angle = 0;
        bool alive = false;
    };
    bool hasPlayer = false;
    Player player;

    struct Belt {
        int32_t direction = 0;  // +1 carries right, -1 left
        int32_t published = 0;  // the direction as of its last move: what the sweets ride
        int32_t scroll = 0;     // the stripes' offset
    };
    // The belts, in the order of their fixed slots.
    int beltCount = 0;
    Belt belts[kFixedSlots];

    struct Sweet {
        int slot = 0;
        double x = 0, y = 0, vy = 0;
        bool brown = false;
        int32_t count = 0;  // growth frames
    };
    // The sweets, in the order of their slots.
    int sweetCount = 0;
    Sweet sweets[kChocoSlots];
};

SceneSnapshot Snapshot(const Cstage& stage);

// Appends the snapshot as the members of a JSON object, without its braces:
// "allow":..,"rest":..,"gameOver":..,"player":{..} or null,"belts":[directions],"sweets":[..]. Numbers
// that are not whole are written so that they read back exactly.
void AppendJson(const SceneSnapshot& snapshot, std::string& out);
