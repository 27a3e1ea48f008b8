// The one game scene: owns every object slot, builds the playfield, runs one loop iteration per
// frame and decides when the game is over.
#pragma once

#include <cstdint>

#include "game/factory.h"
#include "game/life.h"

class Capp;

constexpr int kFixedSlots = 16;
constexpr int kHoleSlots = 8;

class Cstage {
public:
    void Setup();
    void Run();
    void Teardown();

    Slot fixedSlots[kFixedSlots] = {};  // 0-3 belts, 4-5 burner lines
    Slot chocoSlots[kChocoSlots] = {};
    Slot playerSlot = nullptr;
    Slot holeSlots[kHoleSlots] = {};  // 0-2 used
    Slot factorySlot = nullptr;
    Capp* app = nullptr;
    int32_t allow = 10;  // misses still allowed; may go negative
    int32_t gameOver = 0;

private:
    void Frame();  // one iteration of the loop, up to the frame step
};

// The scene's sweet slots, where holes put new sweets; null while no scene exists.
extern Slot* g_chocoSlots;

// The scene from its setup to its teardown, for a test's hand on the field; the game itself
// never reads it, and those who watch the game are handed its snapshot (game/observer.h).
const Cstage* RunningScene();

// Texture slot of the smoke frame for the scheduler clock: frame 16 at the downbeat down to
// frame 1 at the end of the measure.
int BackgroundTexture(int32_t curTime, int32_t tempo);
// Where the game-over banner is drawn this frame: two draws of the drawing noise, y first.
void BannerPosition(int* x, int* y);
