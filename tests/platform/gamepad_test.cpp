// Game pads as the game sees them: the arrow keys and Z in the keyboard's state. Virtual pads
// from SDL stand in for real ones, plugged in and pulled out while the back end runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/sdl_backend.h"

namespace {

using platform::PadState;

constexpr uint8_t kUp = 0xC8, kLeft = 0xCB, kRight = 0xCD, kDown = 0xD0, kZ = 0x2C, kEscape = 0x01;

std::vector<uint8_t> Down(const uint8_t keys[256]) {
    std::vector<uint8_t> down;
    for (int k = 0; k < 256; ++k) {
        if (keys[k] & 0x80) down.push_back(static_cast<uint8_t>(k));
    }
    return down;
}

TEST(MergePadKeys, DpadStickAndSouthButtonPressTheGamesKeys) {
    auto pad = [](bool up, bool down, bool left, bool right, bool south, int x, int y) {
        PadState p;
        p.up = up, p.down = down, p.left = left, p.right = right, p.south = south;
        p.stickX = static_cast<int16_t>(x), p.stickY = static_cast<int16_t>(y);
        return p;
    };
    struct Case {
        const char* name;
        PadState pad;
        std::vector<uint8_t> want;  // sorted codes
    };
    const Case cases[] = {
        {"nothing", pad(0, 0, 0, 0, 0, 0, 0), {}},
        {"d-pad up", pad(1, 0, 0, 0, 0, 0, 0), {kUp}},
        {"d-pad down and right", pad(0, 1, 0, 1, 0, 0, 0), {kRight, kDown}},
        {"d-pad left, south", pad(0, 0, 1, 0, 1, 0, 0), {kZ, kLeft}},
        {"stick full left and up", pad(0, 0, 0, 0, 0, -32768, -32768), {kUp, kLeft}},
        {"stick full right and down", pad(0, 0, 0, 0, 0, 32767, 32767), {kRight, kDown}},
        {"stick at half: still resting", pad(0, 0, 0, 0, 0, 16384, -16384), {}},
        {"stick just past half", pad(0, 0, 0, 0, 0, 16385, -16385), {kUp, kRight}},
        {"a light touch", pad(0, 0, 0, 0, 0, 9000, -12000), {}},
        {"d-pad and stick the same way", pad(0, 0, 1, 0, 0, -30000, 0), {kLeft}},
    };
    for (const Case& c : cases) {
        uint8_t keys[256] = {};
        platform::MergePadKeys(c.pad, keys);
        EXPECT_EQ(Down(keys), c.want) << c.name;
        for (int k = 0; k < 256; ++k) {
            EXPECT_TRUE(keys[k] == 0 || keys[k] == 0x80) << c.name << " code " << k;
        }
    }
    // The keyboard's own keys stay down beside the pad's; a key the pad leaves alone is the
    // keyboard's to hold.
    uint8_t keys[256] = {};
    keys[kEscape] = 0x80;
    keys[kLeft] = 0x80;
    platform::MergePadKeys(pad(0, 0, 0, 1, 1, 0, 0), keys);
    EXPECT_EQ(Down(keys), (std::vector<uint8_t>{kEscape, kZ, kLeft, kRight}));
}

// A pad SDL describes as a game controller: buttons and axes in SDL's own order.
int AttachPad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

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
        platform::MergePadKeys(pads.Read(), keys);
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
    const int index = AttachPad("first pad");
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
    const int second = AttachPad("second pad");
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
// up and dropped by its event pump, but like the keyboard they are not read without the focus.
// The first pad is still the controller the input service reads, buttons and axes.
TEST(SdlBackendPads, PickedUpByTheEventPumpReadOnlyWithTheFocusAndStillTheController) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL itself drops pad input while no window of the program has the focus; the test's
    // window never has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    platform::SdlBackend backend(nullptr, 0);
    ASSERT_TRUE(backend.StartVideo());
    ASSERT_TRUE(backend.CreateGameWindow("perumia", 160, 120, 640, 480));
    backend.ShowGameWindow();
    EXPECT_EQ(backend.pads().count(), 0);
    EXPECT_FALSE(backend.OpenController());

    const int index = AttachPad("pad");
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
    uint8_t keys[256];
    std::memset(keys, 0x11, sizeof keys);
    if (SDL_GetKeyboardFocus() == backend.window()) {
        ASSERT_TRUE(backend.ReadKeyboard(keys));
        EXPECT_EQ(Down(keys), (std::vector<uint8_t>{kZ, kUp, kRight}));
    } else {
        EXPECT_FALSE(backend.ReadKeyboard(keys));
        for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], 0x11) << k;
    }

    ASSERT_TRUE(backend.OpenController());
    platform::ControllerState state;
    ASSERT_TRUE(backend.ReadController(state));
    EXPECT_EQ(state.x, 6);
    EXPECT_EQ(state.y, -6);
    EXPECT_EQ(state.buttons[SDL_CONTROLLER_BUTTON_A], 0x80);
    EXPECT_EQ(state.buttons[SDL_CONTROLLER_BUTTON_B], 0);
    EXPECT_EQ(state.buttons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT], 0x80);

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    drain();
    EXPECT_EQ(backend.pads().count(), 0);
    EXPECT_FALSE(backend.ReadController(state));
}

}  // namespace
