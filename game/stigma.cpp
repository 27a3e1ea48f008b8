/*
 * Moves one character by the held keys until a message ends its walk, after which it spins and
 * sinks. The alive flag joins the methods: receive clears it, and move then stops reading the keys
 * and changes angle and y instead. The position is the centre of a 32 x 32 box; draw works out the
 * corner from it, and the hint is offset from it.
 */
#include "game/stigma.h"

#include "game/assets.h"
#include "game/messages.h"
#include "graphics/draw.h"
#include "input/input.h"
#include "app/app.h"

namespace {
constexpr double kSpeed = 4.0;
constexpr int32_t kSpinPerFrame = 18;
constexpr double kFallPerFrame = 2.0;
}  // namespace

Cstigma::Cstigma(Slot* own, double startX, double startY) : Clife(own, nullptr) {
    x = startX;
    y = startY;
    w = 32;
    h = 32;
}

bool Cstigma::move() {
    count += 1;
    if (alive) {
        const int32_t* held = g_app->input->held;
        // The walking cycle follows the frames lived, not the moment a key went down.
        int32_t p = (count / 4) % 2;
        bool any = false;
        if (held[key::kLeft] != 0) {
            frame = p;
            x -= kSpeed;
            any = true;
        }
        if (held[key::kRight] != 0) {
            frame = p + 4;
            x += kSpeed;
            any = true;
        }
        if (held[key::kUp] != 0) {
            // Up and down keep the facing, read from the frame that a sideways key may have set
            // just above: 3 or more is right. With p = 1, standing right (3) becomes 5 and
            // standing left (2) becomes 1.
            frame = p + (frame >= 3 ? 4 : 0);
            y -= kSpeed;
            any = true;
        }
        if (held[key::kDown] != 0) {
            frame = p + (frame >= 3 ? 4 : 0);
            y += kSpeed;
            any = true;
        }
        if (!any) frame = frame >= 3 ? 3 : 2;
    } else {
        // At 18 degrees a frame a full turn takes 20 frames, in which the fall covers 40 pixels.
        angle += kSpinPerFrame;
        y += kFallPerFrame;
    }
    return false;
}

void Cstigma::draw() {
    g_app->graphics->DrawQuad(0xFFFFFFFF, kCharaTexture, Trunc(x - w / 2), Trunc(y - h / 2), Trunc(w),
                              Trunc(h), frame * 32, 0, angle, 1.0, 0.5);
}

bool Cstigma::receive(Clife*, const char* text) {
    if (IsMessage(text, message::kOut)) alive = false;
    if (IsMessage(text, message::kShowHint)) {
        // White text with a one-pixel black outline, beside the character.
        static const char kHint[] = "< Push Z";
        // clang-format off
        static const struct {
            double dx, dy;
            uint32_t color;
        } kPasses[] = {
            {16 + 1, -4, 0xFF000000}, {16 - 1, -4, 0xFF000000}, {16, -4 + 1, 0xFF000000},
            {16, -4 - 1, 0xFF000000}, {16, -4, 0xFFFFFFFF},
        };
        // clang-format on
        for (const auto& pass : kPasses) {
            // The white pass is last in the table, so it lands on top of the four black ones.
            g_app->graphics->DrawText(Trunc(x + pass.dx), Trunc(y + pass.dy), kHint, pass.color, 18,
                                      "asdasd", DT_LEFT);
        }
    }
    return false;
}
