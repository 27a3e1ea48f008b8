// Game pads through SDL's game controller layer: the d-pad, the left stick and the south face
// button of every pad together, which the input service reads as the keys the game already
// knows. Any pad SDL has a mapping for plays, from its own database or from
// SDL_GAMECONTROLLERCONFIG.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct _SDL_GameController;
union SDL_Event;

namespace platform {

// The pads that are plugged in, opened as they come and closed as they go. Needs SDL's
// game controller system started.
class Gamepads {
public:
    static constexpr int kMaxPads = 8;

    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Opens every pad attached now (SDL also announces them as added; each opens once).
    void OpenAttached();
    // Picks up a pad plugged in, drops one pulled out. Other events are ignored.
    void HandleEvent(const SDL_Event& event);
    void CloseAll();

    // The pads' part of the pad state (d-pad, south button, left stick); the controller is
    // left unread.
    PadState Read() const;
    int count() const;

private:
    void Open(int deviceIndex);

    _SDL_GameController* pads_[kMaxPads] = {};
};

}  // namespace platform
