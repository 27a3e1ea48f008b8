// The game in its window, as perumia runs it, with a game pad played by a fixed hand: a virtual
// pad from SDL, plugged in once the game runs. Once the window has the focus the pad walks the
// player up to the top belt, reverses it with the south button and walks left with the stick;
// then the game is quit. While a replay is watched the pad plays otherwise (right, down and
// the south button held), and must steer nothing.
// Usage: pad_player GAME_FOLDER [--record FILE] [--replay FILE] [--log FILE]
#include <SDL.h>

#include <cstdio>
#include <string>

#include "game/observer.h"
#if defined(_WIN32)
#include "platform/windows/windows_backend.h"
#else
#include "platform/linux/linux_backend.h"
#endif
#include "shell/game_options.h"
#include "shell/program.h"

namespace {

// What the pad does, in frames after the first frame the window has the focus.
constexpr int kUpFrom = 20, kUpTo = 40;        // d-pad up: onto the top belt
constexpr int kSouthFrom = 50, kSouthTo = 54;  // the south button: the belt turns
constexpr int kLeftFrom = 60, kLeftTo = 75;    // the stick all the way left
constexpr int kQuitAt = 90;
constexpr int kViewerFrom = 5, kViewerTo = 85;  // what a viewer presses

class PadHand : public GameObserver {
public:
    PadHand(const platform::SdlBackend& backend, bool watching) : backend_(backend), watching_(watching) {}
    ~PadHand() override {
        if (pad_) SDL_JoystickClose(pad_);
    }

    void AfterFrame(const FrameSeen&) override {
        if (!pad_) Plug();
        if (!pad_) return;
        if (since_ < 0 && SDL_GetKeyboardFocus() == backend_.window()) since_ = 0;
        if (since_ < 0) return;
        const int t = since_++;
        if (watching_) {
            if (t == kViewerFrom || t == kViewerTo) {
                for (int button : {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A})
                    SDL_JoystickSetVirtualButton(pad_, button, t == kViewerFrom);
            }
            return;
        }
        if (t == kUpFrom || t == kUpTo) SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP, t == kUpFrom);
        if (t == kSouthFrom || t == kSouthTo) SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_A, t == kSouthFrom);
        if (t == kLeftFrom || t == kLeftTo) {
            SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, t == kLeftFrom ? -32768 : 0);
        }
        if (t == kQuitAt) {
            SDL_Event quit;
            SDL_zero(quit);
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }

private:
    // SDL is up by the first frame; the back end picks the pad up from its events.
    void Plug() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "pad player";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) {
            std::fprintf(stderr, "pad_player: no virtual pad: %s\n", SDL_GetError());
            return;
        }
        pad_ = SDL_JoystickOpen(index);
    }

    const platform::SdlBackend& backend_;
    bool watching_;
    SDL_Joystick* pad_ = nullptr;
    int since_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pad_player GAME_FOLDER [--record FILE] [--replay FILE] [--log FILE]\n");
        return 2;
    }
    GameOptions options;
    std::string error;
    if (!ParseGameArgs(argc - 1, argv + 1, true, options, error)) {
        std::fprintf(stderr, "pad_player: %s\n", error.c_str());
        return 2;
    }
#if defined(_WIN32)
    platform::WindowsBackend backend;
#else
    platform::LinuxBackend backend(nullptr, 0);
#endif
    PadHand hand(backend, !options.replayPath.empty());
    return RunGame(options, backend, argv[1], &hand);
}
