// The fixed objects of the playfield: conveyor belts and burner lines.
#pragma once

#include "game/life.h"

// Carries the sweets on it half a pixel per frame; `signal` is the direction as of its last
// move, which is what riding sweets follow.
class Cbelt : public Clife {
public:
    Cbelt(Slot* own, double beltX, double beltY);

    bool receive(Clife* sender, const char* text) override;
    bool move() override;
    void draw() override;

    int32_t scroll = 0;
    int32_t direction = 1;  // +1 carries right, -1 left
};

// Burns whatever touches it. Kind false is the visible burner (answers message::kBurn), kind true the
// hidden line below the screen (answers message::kBurnBelow).
class Cvolt : public Clife {
public:
    Cvolt(Slot* own, double lineX, double lineY, double lineW, bool lineKind);

    bool receive(Clife* sender, const char* text) override;
    bool move() override;
    void draw() override;

    bool kind = false;
};
