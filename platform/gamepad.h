// Game pads through SDL's game controller layer, read as the keys the game already knows:
// the d-pad and the left stick press the arrow keys, the south face button presses Z. Any
// pad SDL has a mapping for plays, from its own database or from SDL_GAMECONTROLLERCONFIG.
#pragma once

#include <cstdint>

struct _SDL_GameController;
union SDL_Event;

namespace platform {

// What the pads hold down right now, all attached pads together.
struct PadState {
    bool up = false, down = false, left = false, right = false;
    bool south = false;
    int16_t stickX = 0, stickY = 0;  // left stick, SDL's range; y grows downward
};

// A stick counts as pushed past half of its full deflection: far enough that a resting or
// worn stick never walks the player, near enough for a light push.
constexpr int kStickDeadZone = 16384;

// Sets the key bytes (DirectInput codes, high bit = down) that the pad holds down; keys the
// pad does not hold keep what the keyboard said.
void MergePadKeys(const PadState& pad, uint8_t keyState[256]);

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

    PadState Read() const;
    int count() const;

private:
    void Open(int deviceIndex);

    _SDL_GameController* pads_[kMaxPads] = {};
};

}  // namespace platform
