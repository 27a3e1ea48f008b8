// The player character: walks with the arrow keys, shows the Z hint on a belt, and spins away
// when the game is over.
#pragma once

#include "game/life.h"

class Cstigma : public Clife {
public:
    Cstigma(Slot* own, double startX, double startY);

    bool receive(Clife* sender, const char* text) override;
    bool move() override;
    void draw() override;

    // 0 and 1 walking and 2 standing facing left; 3 standing and 4 and 5 walking facing right.
    int32_t frame = 3;
    int32_t count = 0;
    bool alive = true;
    int32_t angle = 0;
};
