#include "game/belt.h"

#include <cmath>
#include <cstdlib>

#include "game/assets.h"
#include "game/messages.h"
#include "graphics/draw.h"
#include "app/app.h"
#include "random/noise.h"
#include "sound/sound.h"

Cbelt::Cbelt(Slot* own, double beltX, double beltY) : Clife(own, nullptr) {
    x = beltX;
    y = beltY;
    w = 160;
    h = 8;
}

bool Cbelt::move() {
    scroll += direction;
    signal = direction;
    return false;
}

void Cbelt::draw() {
    Cdraw* g = g_app->graphics;
    // Half a texel per frame, like the sweets riding it; the two runs scroll opposite ways.
    int32_t s2 = scroll / 2;
    int v = direction == 1 ? 0 : 16;  // pink stripes carrying right, light blue carrying left
    g->DrawQuad(0xFF404040, 0, Trunc(x - w / 2 + 2), Trunc(y - h / 2 + 2), Trunc(w), Trunc(h), 0, 0, 0, 1.0,
                1.0);
    g->DrawQuad(0xFFFFFFFF, -kBeltPatternTarget, Trunc(x - w / 2), Trunc(y - h / 2), Trunc(w), Trunc(h / 2),
                -s2, v, 0, 1.0, 1.0);
    g->DrawQuad(0xFFFFFFFF, -kBeltPatternTarget, Trunc(x - w / 2), Trunc(y), Trunc(w), Trunc(h / 2), s2, v, 0,
                1.0, 1.0);
}

bool Cbelt::receive(Clife* sender, const char* text) {
    if (IsMessage(text, message::kReverse)) {
        // Takes effect in `direction` now; riding sweets see it after the next move.
        direction = -direction;
        RequestNextSixteenth(g_app->sound->cues[kCueChange]);
        if (sender != nullptr) sender->receive(this, message::kShowHint);
    }
    if (IsMessage(text, message::kOnBelt) && sender != nullptr) sender->receive(this, message::kShowHint);
    if (IsMessage(text, message::kTouch) && sender != nullptr) sender->receive(this, message::kStop);
    return false;
}

Cvolt::Cvolt(Slot* own, double lineX, double lineY, double lineW, bool lineKind)
    : Clife(own, nullptr), kind(lineKind) {
    x = lineX;
    y = lineY;
    w = lineW;
    h = 8;
}

bool Cvolt::move() { return false; }

// The answer is the sweet's own: whether this was the wrong line for it. The sweet is gone
// afterwards.
bool Cvolt::receive(Clife* sender, const char* text) {
    if (!IsMessage(text, message::kTouch) || sender == nullptr) return false;
    return sender->receive(this, kind ? message::kBurnBelow : message::kBurn);
}

void Cvolt::draw() {
    Cdraw* g = g_app->graphics;
    g->SetBlend(BlendMode::Additive);
    // A band of flickering light, brightest along its middle row.
    for (int i = 0; i < h; ++i) {
        int32_t l = Trunc(255 * std::sin((180.0 * i) / h * 0.01745329252));
        int32_t green = (g_noise.Next() >> 4) % (l + 1);
        uint32_t color = 0xFF000000u + static_cast<uint32_t>(l) * 0x10000u + static_cast<uint32_t>(green) * 0x100u;
        g->DrawQuad(color, 0, Trunc(x - w / 2), Trunc(y - h / 2 + i), Trunc(w), 1, 0, 0, 0, 1.0, 1.0);
    }
    g->SetBlend(BlendMode::Normal);
    // The two glowing end posts, red to yellow.
    const double postX[2] = {x - w / 2, x + w / 2 - 8};
    for (double px : postX) {
        uint32_t glow = static_cast<uint32_t>((g_noise.Next() >> 4) & 0xFF);
        g->DrawQuad(0xFFFF0000u + glow * 0x100u, 0, Trunc(px), Trunc(y - 12), 8, 24, 0, 0, 0, 1.0, 1.0);
        g->DrawQuad(0xFF000000, 0, Trunc(px + 1), Trunc(y - 12 + 1), 6, 22, 0, 0, 0, 1.0, 1.0);
    }
}
