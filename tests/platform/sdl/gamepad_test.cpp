// Game pads as the game sees them: read by the SDL back end, merged by the input service into
// the arrow keys and Z of the keyboard's state. Virtual pads from SDL stand in for real ones,
// plugged in and pulled out while the back end runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/keys.h"
#include "platform/sdl/gamepad.h"
#include "platform/linux/linux_backend.h"
#include "support/key_state.h"
#include "support/virtual_pad.h"

namespace {

using key::kDown;
using key::kLeft;
using key::kRight;
using key::kUp;
using key::kZ;
using testkeys::Down;
using testpad::AttachVirtualPad;

class VirtualPads : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override {
        pads.CloseAll();
        for (SDL_Joystick* j : joysticks) SDL_JoystickClose(j);
        SDL_Quit();
    }
    // What the game's key state holds after the next read.
    std::vector<uint8_t> Keys() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) pads.HandleEvent(event);
        uint8_t keys[256] = {};
        MergePadKeys(pads.Read(), keys);
        return Down(keys);
    }
    SDL_Joystick* Handle(int deviceIndex) {
        SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
        joysticks.push_back(j);
        return j;
    }

    platform::Gamepads pads;
    std::vector<SDL_Joystick*> joysticks;
};

TEST_F(VirtualPads, APadPluggedInPlaysAtOnceAndStopsWhenPulledOut) {
    EXPECT_EQ(Keys(), std::vector<uint8_t>{});
    const int index = AttachVirtualPad("first pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    SDL_Joystick* pad = Handle(index);
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(Keys(), (std::vector<uint8_t>{kZ, kLeft}));
    EXPECT_EQ(pads.count(), 1);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    EXPECT_EQ(Keys(), std::vector<uint8_t>{kUp});
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);

    // The other face buttons and the right stick do nothing.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    EXPECT_EQ(Keys(), std::vector<uint8_t>{});

    // The left stick, past and short of its dead zone.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    EXPECT_EQ(Keys(), (std::vector<uint8_t>{kRight, kDown}));
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -8000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    EXPECT_EQ(Keys(), std::vector<uint8_t>{kUp});

    // A second pad plays beside the first.
    const int second = AttachVirtualPad("second pad");
    ASSERT_GE(second, 0);
    SDL_Joystick* pad2 = Handle(second);
    SDL_JoystickSetVirtualButton(pad2, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(Keys(), (std::vector<uint8_t>{kZ, kUp}));
    EXPECT_EQ(pads.count(), 2);

    // Pulled out: dropped at once, with its held stick.
    int first = -1;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) first = i;
    }
    ASSERT_GE(first, 0);
    SDL_JoystickDetachVirtual(first);
    EXPECT_EQ(Keys(), std::vector<uint8_t>{kZ});
    EXPECT_EQ(pads.count(), 1);
}

TEST_F(VirtualPads, AnUnusualPadPlaysThroughAMappingOfItsOwn) {
    // A pad SDL knows nothing of, with a hat for its d-pad: a mapping given the way
    // SDL_GAMECONTROLLERCONFIG gives one makes it a game controller.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.nhats = 1;
    desc.name = "odd pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // As mapping databases write a pad's id: without the checksum of its name.
    std::memset(guid + 4, '0', 4);
    SDL_Joystick* pad = Handle(index);

    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_UP);
    EXPECT_EQ(Keys(), std::vector<uint8_t>{}) << "no mapping, no keys";

    const std::string mapping = std::string(guid) +
                                ",odd pad,a:b2,b:b0,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,lefty:a1,";
    ASSERT_EQ(SDL_GameControllerAddMapping(mapping.c_str()), 1) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    // SDL_GAMECONTROLLERCONFIG is read before any pad is found; a mapping added later needs
    // the pads looked at again, as the back end does at start. A pad opens once.
    pads.OpenAttached();
    pads.OpenAttached();
    EXPECT_EQ(Keys(), std::vector<uint8_t>{kUp});
    EXPECT_EQ(pads.count(), 1);

    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFTDOWN);
    SDL_JoystickSetVirtualButton(pad, 2, 1);  // its south button, by the mapping
    SDL_JoystickSetVirtualButton(pad, 0, 0);
    EXPECT_EQ(Keys(), (std::vector<uint8_t>{kZ, kLeft, kDown}));
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    SDL_JoystickSetVirtualButton(pad, 2, 0);
    SDL_JoystickSetVirtualButton(pad, 0, 1);  // east
    EXPECT_EQ(Keys(), std::vector<uint8_t>{});
}

// The real back end, with no window in focus (SDL's dummy driver gives none): pads are picked
// up and dropped by its event pump and read through the one pad read of the contract. The
// first pad is still the controller the input service reads, buttons and axes.
TEST(SdlBackendPads, PickedUpByTheEventPumpReadThroughTheContractAndStillTheController) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL itself drops pad input while no window of the program has the focus; the test's
    // window never has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    platform::LinuxBackend backend(nullptr, 0);
    ASSERT_TRUE(backend.StartVideo("perumia"));
    ASSERT_TRUE(backend.CreateGameWindow("perumia", 160, 120, 640, 480));
    backend.ShowGameWindow();
    EXPECT_EQ(backend.pads().count(), 0);
    EXPECT_FALSE(backend.OpenController());

    const int index = AttachVirtualPad("pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    auto drain = [&] {
        platform::Message m;
        while (backend.PeekMessage(m)) {
        }
    };
    drain();
    EXPECT_EQ(backend.pads().count(), 1);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pad, 0, 32767);
    SDL_JoystickSetVirtualAxis(pad, 1, -32768);
    // The keyboard is read only with the focus; the pads are read all the same, and the input
    // service merges them only when the keyboard was read.
    uint8_t keys[256];
    std::memset(keys, 0x11, sizeof keys);
    if (SDL_GetKeyboardFocus() == backend.window()) {
        ASSERT_TRUE(backend.ReadKeyboard(keys));
    } else {
        EXPECT_FALSE(backend.ReadKeyboard(keys));
        for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], 0x11) << k;
    }
    platform::PadState pads;
    backend.ReadPads(pads);
    uint8_t padKeys[256] = {};
    MergePadKeys(pads, padKeys);
    EXPECT_EQ(Down(padKeys), (std::vector<uint8_t>{kZ, kUp, kRight}));
    EXPECT_FALSE(pads.controllerRead);  // no controller opened yet

    ASSERT_TRUE(backend.OpenController());
    backend.ReadPads(pads);
    ASSERT_TRUE(pads.controllerRead);
    const platform::ControllerState& state = pads.controller;
    EXPECT_EQ(state.x, 6);
    EXPECT_EQ(state.y, -6);
    EXPECT_EQ(state.buttons[SDL_CONTROLLER_BUTTON_A], 0x80);
    EXPECT_EQ(state.buttons[SDL_CONTROLLER_BUTTON_B], 0);
    EXPECT_EQ(state.buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT], 0x80);

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    drain();
    EXPECT_EQ(backend.pads().count(), 0);
    backend.ReadPads(pads);
    EXPECT_FALSE(pads.controllerRead);
    uint8_t afterKeys[256] = {};
    MergePadKeys(pads, afterKeys);
    EXPECT_EQ(Down(afterKeys), std::vector<uint8_t>{});
}

}  // namespace
