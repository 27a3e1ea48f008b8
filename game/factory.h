// The sweets and where they come from: the factory picks a hole at shrinking intervals, the
// picked hole puts a new sweet into the first free sweet slot, and the sweet grows, falls,
// rides the belts and is finally burned.
#pragma once

#include "game/life.h"

// An invisible timer; `signal` is the id of the hole picked on this frame, else 0.
class Cfactory : public Clife {
public:
    explicit Cfactory(Slot* own);

    bool receive(Clife* sender, const char* text) override;
    bool move() override;
    void draw() override;

    int32_t rest = 100;
    int32_t initialRest = 100;
    int32_t holeCount = 3;
    int32_t count = 0;
    bool running = true;
};

// A hole at the top of the screen, a child of the factory.
class Chole : public Clife {
public:
    Chole(Slot* own, Slot* factory, double holeX, double holeY, int32_t holeId);

    bool receive(Clife* sender, const char* text) override;
    bool move() override;
    void draw() override;

    int32_t id = 0;
};

class Cchoco : public Clife {
public:
    // Draws the colour from g_random.
    Cchoco(Slot* own, int32_t startX, int32_t startY);

    bool receive(Clife* sender, const char* text) override;
    bool move() override;
    void draw() override;

    bool colour = false;  // false green, true brown
    int32_t count = 0;    // growth frames, 0 to 64
};

constexpr int kChocoSlots = 32;

class Cdraw;
// A sweet of the kind `colour` (true brown) at (x, y), w x h, `count` frames grown, as the game
// draws it (with the colour aid when that is on); for the page's legend too.
void DrawSweet(Cdraw& draw, bool colour, double x, double y, double w, double h, int32_t count);
