#include "game/factory.h"

#include <new>

#include "game/assets.h"
#include "game/colour_aid.h"
#include "game/messages.h"
#include "game/stage.h"
#include "graphics/draw.h"
#include "input/input.h"
#include "random/sfmt.h"
#include "app/app.h"
#include "sound/sound.h"

namespace {
constexpr int kGrowFrames = 64;
constexpr double kGravity = 0.1;
constexpr double kHardLanding = 2.0;  // a landing faster than this is heard
constexpr double kRideSpeed = 0.5;
}  // namespace

Cfactory::Cfactory(Slot* own) : Clife(own, nullptr) {
    x = 4;
    y = 4;
}

bool Cfactory::move() {
    if (!running) {
        // Stopped for good: no hole may take a pick from the frame the stop arrived on.
        signal = 0;
        return false;
    }
    if (rest != 0) count += 1;
    // The interval shrinks from 180 frames to 90 as the sweets run out.
    if (count > rest * 90.0 / initialRest + 90.0) {
        count = 0;
        int32_t k = g_random.Below(holeCount);
        rest -= 1;
        signal = k + 1;
    } else {
        signal = 0;
    }
    return false;
}

void Cfactory::draw() {
    g_app->graphics->DrawText(8, 8, g_app->input->FormatText("REST : %d", rest), 0xFFFFFFFF, 18, "asd",
                              DT_LEFT);
}

bool Cfactory::receive(Clife*, const char* text) {
    if (IsMessage(text, message::kStop)) running = false;
    return false;
}

Chole::Chole(Slot* own, Slot* factory, double holeX, double holeY, int32_t holeId)
    : Clife(own, factory), id(holeId) {
    x = holeX;
    y = holeY;
    w = 40;
    h = 40;
}

bool Chole::move() {
    Clife* factory = parentSlot != nullptr ? *parentSlot : nullptr;
    if (factory == nullptr || factory->signal != id || g_chocoSlots == nullptr) return false;
    for (int i = 0; i < kChocoSlots; ++i) {
        Slot* slot = &g_chocoSlots[i];
        if (*slot != nullptr) continue;
        // An allocation failure leaves the slot empty; the factory has counted the sweet anyway.
        *slot = new (std::nothrow) Cchoco(slot, Trunc(x), Trunc(y));
        return false;
    }
    // Every sweet slot is taken: this pick releases nothing.
    return false;
}

void Chole::draw() {
    Cdraw* g = g_app->graphics;
    g->DrawQuad(0xFFFFFFFF, 0, Trunc(x - w / 2 - 1), Trunc(y - h / 2 - 1), Trunc(w + 2), Trunc(h + 2), 0, 0,
                0, 1.0, 2.0);
    g->DrawQuad(0xFF000000, 0, Trunc(x - w / 2), Trunc(y - h / 2), Trunc(w), Trunc(h), 0, 0, 0, 1.0, 2.0);
}

bool Chole::receive(Clife*, const char*) { return false; }

Cchoco::Cchoco(Slot* own, int32_t startX, int32_t startY) : Clife(own, nullptr) {
    x = startX;
    y = startY;
    w = 32;
    h = 32;
    colour = Csfmt::TopBit(g_random.Next32()) != 0;
}

bool Cchoco::move() {
    if (count < kGrowFrames) {
        count += 1;  // grows in the hole before it falls
        return false;
    }
    x += vx;
    y += vy;
    vy += kGravity;
    return false;
}

void Cchoco::draw() { DrawSweet(*g_app->graphics, colour, x, y, w, h, count); }

void DrawSweet(Cdraw& draw, bool colour, double x, double y, double w, double h, int32_t count) {
    Cdraw* g = &draw;
    double scale = count * 0.015625 * 0.25;  // the picture is four times the sweet's size
    int qw = Trunc(4 * w);
    int qh = Trunc(4 * h);
    uint32_t tint = colour ? 0xFF804000 : 0xFF408000;
    int picture = kRockTexture;
    if (ColourAid()) {
        tint = colour ? kAidBrownTint : kAidGreenTint;
        // Without its striped picture the green sweet is still round, told apart by its tint.
        if (!colour && g->textures[kStripedRockTexture].texture != nullptr) picture = kStripedRockTexture;
    }
    // The shadow is the same with the aid or without it: only the sweet itself changes.
    g->DrawQuad(colour ? 0xFF402000 : 0xFF204000, kRockTexture, Trunc(x - 2 * w), Trunc(y - 2 * h), qw, qh,
                0, 0, 0, scale, 1.0);
    g->DrawQuad(tint, picture, Trunc(x - 2 * w - 2), Trunc(y - 2 * h - 2), qw, qh, 0, 0, 0, scale, 1.0);
}

bool Cchoco::receive(Clife* sender, const char* text) {
    if (IsMessage(text, message::kStop)) {
        if (sender == nullptr) return false;
        if (vy > kHardLanding) RequestNextSixteenth(g_app->sound->cues[kCueHit]);
        // Rest on the belt's top edge and ride it in the direction it published last.
        y = AbsY(sender) - (Trunc(sender->h) + h) / 2;
        vy = 0;
        x += kRideSpeed * sender->signal;
        return false;
    }
    if (IsMessage(text, message::kBurn)) {
        bool miss = colour;  // brown does not belong in the visible burner
        DeleteObject(this);
        return miss;
    }
    if (IsMessage(text, message::kBurnBelow)) {
        bool miss = !colour;  // green does not belong below the screen
        DeleteObject(this);
        return miss;
    }
    return false;
}
