// A pad plays the whole game: its d-pad and stick walk the player, its south button reverses
// the belt underneath. The game runs on the headless back end, whose key state takes the pads'
// keys just as the real back end's does (the real one reads keys only with the window in focus,
// which no test window gets).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "game/belt.h"
#include "game/stage.h"
#include "game/stigma.h"
#include "platform/gamepad.h"
#include "platform/headless.h"
#include "shell/app.h"

namespace {

class PadHeadlessBackend : public platform::HeadlessBackend {
public:
    // Like the real back end: the pads attached at start, then those that come.
    PadHeadlessBackend() : HeadlessBackend(1000, 0) { pads.OpenAttached(); }

    bool ReadKeyboard(uint8_t keyState[256]) override {
        if (!HeadlessBackend::ReadKeyboard(keyState)) return false;
        SDL_PumpEvents();
        platform::MergePadKeys(pads.Read(), keyState);
        return true;
    }
    bool PeekMessage(platform::Message& out) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) pads.HandleEvent(event);
        return HeadlessBackend::PeekMessage(out);
    }

    platform::Gamepads pads;
};

struct Seen {
    double x = 0, y = 0;
    int topBelt = 0;
};

// Sets the pad for the coming iteration and notes what each iteration left behind.
class PadPlayer : public FrameObserver {
public:
    void AfterCues(const int*, int) override {
        if (Cstage* stage = g_app->scene) {
            Seen s;
            if (auto* p = dynamic_cast<Cstigma*>(stage->playerSlot)) s.x = p->x, s.y = p->y;
            if (auto* b = dynamic_cast<Cbelt*>(stage->fixedSlots[0])) s.topBelt = b->direction;
            seen.push_back(s);
        }
        hands(static_cast<int>(seen.size()) + 1);
    }

    std::function<void(int iteration)> hands;
    std::vector<Seen> seen;  // seen[k - 1]: iteration k
};

TEST(PadGame, TheDpadAndStickWalkThePlayerAndTheSouthButtonReversesTheBelt) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);

    {
        PadHeadlessBackend backend;
        platform::InstallBackend(&backend);
        backend.SetFrameLimit(41);  // the start-up frame, then 40 iterations
        PadPlayer player;
        auto button = [&](SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(pad, b, down); };
        player.hands = [&](int k) {
            // 1-5: d-pad right; 6-15: d-pad up; 16-25: stick up; 26-28: stick barely up (rests);
            // 30: south button; 35: d-pad left and stick left together.
            button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, k <= 5);
            button(SDL_CONTROLLER_BUTTON_DPAD_UP, k >= 6 && k <= 15);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, k >= 16 && k <= 25 ? -32768
                                                                     : k >= 26 && k <= 28 ? -12000
                                                                                          : 0);
            button(SDL_CONTROLLER_BUTTON_A, k == 30);
            button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, k == 35);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, k == 35 ? -32768 : 0);
        };
        const char* argv[] = {"perumia"};
        const char* folder = std::getenv("PERUMIA_BUILD_DIR");
        EXPECT_EQ(RunProgram(1, argv, folder ? folder : "", &player), 0);
        platform::InstallBackend(nullptr);

        const std::vector<Seen>& f = player.seen;
        ASSERT_EQ(f.size(), 40u);
        EXPECT_EQ(backend.pads.count(), 1);  // its added event opens it no second time
        EXPECT_EQ(f[4].x, 320 + 5 * 4);
        EXPECT_EQ(f[4].y, 240);
        EXPECT_EQ(f[14].y, 240 - 10 * 4);
        EXPECT_EQ(f[24].y, 160);  // on the top belt
        EXPECT_EQ(f[27].y, 160);  // a stick short of half way does not walk
        EXPECT_EQ(f[27].x, 340);
        EXPECT_EQ(f[28].topBelt, 1);
        EXPECT_EQ(f[29].topBelt, -1);
        EXPECT_EQ(f[33].topBelt, -1);  // one press, one turn
        EXPECT_EQ(f[34].x, 340 - 4);   // both ways of saying left: one step
    }
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_Quit();
}

}  // namespace
