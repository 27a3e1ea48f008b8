#include "game/stage.h"

#include <cstdlib>
#include <new>

#include "game/assets.h"
#include "game/belt.h"
#include "game/factory.h"
#include "game/messages.h"
#include "game/stigma.h"
#include "random/noise.h"
#include "graphics/draw.h"
#include "input/input.h"
#include "app/app.h"
#include "platform/platform.h"
#include "sound/sound.h"

Slot* g_chocoSlots = nullptr;

namespace {
const Cstage* g_runningScene = nullptr;

constexpr int32_t kAllowedMisses = 10;

struct PatternQuad {
    uint32_t color;
    int x, y, w, h;
};
// Four 8-texel columns: white, pink over light blue, white, pink over light blue.
// clang-format off
constexpr PatternQuad kBeltPattern[] = {
    {0xFFFFFFFF, 0, 0, 8, 32},  {0xFFFF8080, 8, 0, 8, 16},  {0xFF8080FF, 8, 16, 8, 16},
    {0xFFFFFFFF, 16, 0, 8, 32}, {0xFFFF8080, 24, 0, 8, 16}, {0xFF8080FF, 24, 16, 8, 16},
};
// clang-format on
}  // namespace

int BackgroundTexture(int32_t curTime, int32_t tempo) {
    // 240000 = 4 beats of 60000 ms: the phase within the current measure.
    uint32_t r = (static_cast<uint32_t>(curTime) * static_cast<uint32_t>(tempo) + 240000u) % 240000u;
    double p = r / 240000.0;
    int k = static_cast<int>((1.0 - p) * 16);
    if (k > 15) k = 15;
    return kSmokeTexture + k;
}

void BannerPosition(int* x, int* y) {
    *y = ((g_noise.Next() >> 4) % 5) + 206;
    *x = ((g_noise.Next() >> 4) % 5) - 2;
}

void Cstage::Setup() {
    Cdraw* g = app->graphics;
    g->CreateTarget();
    g->SetTarget(kBeltPatternTarget);
    for (const PatternQuad& q : kBeltPattern) g->DrawQuad(q.color, 0, q.x, q.y, q.w, q.h, 0, 0, 0, 1.0, 1.0);
    g->SetTarget(0);

    for (Slot& s : fixedSlots) s = nullptr;
    for (Slot& s : chocoSlots) s = nullptr;
    for (Slot& s : holeSlots) s = nullptr;

    // A failed allocation leaves its slot empty; every use of a slot checks it.
    playerSlot = new (std::nothrow) Cstigma(&playerSlot, 320, 240);
    fixedSlots[0] = new (std::nothrow) Cbelt(&fixedSlots[0], 320, 160);
    fixedSlots[1] = new (std::nothrow) Cbelt(&fixedSlots[1], 440, 260);
    fixedSlots[2] = new (std::nothrow) Cbelt(&fixedSlots[2], 320, 360);
    fixedSlots[3] = new (std::nothrow) Cbelt(&fixedSlots[3], 200, 260);
    fixedSlots[4] = new (std::nothrow) Cvolt(&fixedSlots[4], 160, 448, 320, false);
    fixedSlots[5] = new (std::nothrow) Cvolt(&fixedSlots[5], 320, 512, 640, true);  // below the screen
    factorySlot = new (std::nothrow) Cfactory(&factorySlot);
    holeSlots[0] = new (std::nothrow) Chole(&holeSlots[0], &factorySlot, 320, 32, 1);
    holeSlots[1] = new (std::nothrow) Chole(&holeSlots[1], &factorySlot, 160, 32, 2);
    holeSlots[2] = new (std::nothrow) Chole(&holeSlots[2], &factorySlot, 480, 32, 3);

    g_chocoSlots = chocoSlots;
    gameOver = 0;
    allow = kAllowedMisses;
    g_runningScene = this;
}

const Cstage* RunningScene() { return g_runningScene; }

// Collisions use the sweets' positions from the previous frame: sweets move after them, and a
// sweet made by a hole this frame first moves on the next.
void Cstage::Frame() {
    Cdraw* g = app->graphics;
    const int32_t* held = app->input->held;

    g->DrawQuad(0xFF808080, BackgroundTexture(app->sound->curTime, app->sound->tempo), 192, 112, 256, 256, 0,
                0, 0, 2.5, 3.0);

    StepObject(&factorySlot);
    StepObject(&playerSlot);

    // Checked every frame, so while the misses are spent both messages go out again each frame.
    if (held[key::kO] == 1 || allow < 1) {
        if (gameOver == 0) platform::CurrentBackend().GameOver();
        gameOver = 1;
        if (playerSlot != nullptr) playerSlot->receive(nullptr, message::kOut);
        if (factorySlot != nullptr) factorySlot->receive(nullptr, message::kStop);
    }
    if (gameOver != 0) {
        int bx, by;
        BannerPosition(&bx, &by);
        g->DrawText(bx, by, "GAMEOVER", 0xFFFFFFFF, 64, "asd", DT_CENTER);
    }

    const char* playerText = held[key::kZ] == 1 ? message::kReverse : message::kOnBelt;
    for (int i = 0; i < kFixedSlots; ++i) {
        if (fixedSlots[i] == nullptr) continue;
        StepObject(&fixedSlots[i]);
        if (fixedSlots[i] == nullptr) continue;
        Collide(playerSlot, fixedSlots[i], playerText);
        for (int j = 0; j < kChocoSlots; ++j) {
            // A burned sweet empties its slot while answering; the slot is read afresh each time.
            allow -= Collide(chocoSlots[j], fixedSlots[i], message::kTouch) ? 1 : 0;
        }
    }

    for (Slot& s : chocoSlots) StepObject(&s);
    for (Slot& s : holeSlots) StepObject(&s);

    g->DrawText(8, 24, app->input->FormatText("Allow : %d", allow), 0xFFFFFFFF, 18, "asd", DT_LEFT);
}

void Cstage::Run() {
    do {
        Frame();
    } while (FrameStep(app));
}

void Cstage::Teardown() {
    if (playerSlot != nullptr) DeleteObject(playerSlot);
    for (Slot& s : fixedSlots)
        if (s != nullptr) DeleteObject(s);
    for (Slot& s : chocoSlots)
        if (s != nullptr) DeleteObject(s);
    for (Slot& s : holeSlots)
        if (s != nullptr) DeleteObject(s);
    if (factorySlot != nullptr) DeleteObject(factorySlot);
    if (g_chocoSlots == chocoSlots) g_chocoSlots = nullptr;
    if (g_runningScene == this) g_runningScene = nullptr;
}
