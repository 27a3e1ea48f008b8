/*
 * Holds the opened SDL controllers in a fixed set of slots and merges them into one pad state.
 * Pads reach a slot through Open, from the initial scan or from an added event; a removed event or
 * CloseAll empties it again. A null slot is a free one, which Read and count pass over.
 */
#include "platform/sdl/gamepad.h"

#include <SDL.h>

namespace platform {

Gamepads::~Gamepads() { CloseAll(); }

// Nulling each slot lets this run twice: the backend calls it before SDL_Quit, and the destructor
// then finds nothing left to close.
void Gamepads::CloseAll() {
    for (SDL_GameController*& pad : pads_) {
        if (pad) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    }
}

void Gamepads::OpenAttached() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        Open(i);
    }
}

void Gamepads::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) {
        return;  // no mapping: it still plays through the controller buttons, if it is the first
    }
    // An index can shift as devices come and go, while the instance id stays with one connection,
    // so the id tells whether the pad is already open.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : pads_) {
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
            return;
        }
    }
    for (SDL_GameController*& pad : pads_) {
        // With every slot taken the pad is ignored; a failed open leaves null, so the slot stays
        // free.
        if (!pad) {
            pad = SDL_GameControllerOpen(deviceIndex);
            return;
        }
    }
}

void Gamepads::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        Open(event.cdevice.which);  // a device index
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        for (SDL_GameController*& pad : pads_) {  // an instance id
            if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == event.cdevice.which) {
                SDL_GameControllerClose(pad);
                pad = nullptr;
            }
        }
    }
}

PadState Gamepads::Read() const {
    PadState state;
    int stickX = 0, stickY = 0;
    for (SDL_GameController* pad : pads_) {
        // A pulled pad keeps its slot until its removal event is handled.
        if (!pad || !SDL_GameControllerGetAttached(pad)) {
            continue;
        }
        state.up = state.up || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
        state.down = state.down || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        state.left = state.left || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        state.right = state.right || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        state.south = state.south || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A);
        // Of several sticks the one pushed furthest on each axis speaks.
        const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        const int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
        // With -20000 on one pad and 12000 on another, -20000 wins; a tie keeps the earlier slot's
        // value.
        if (SDL_abs(x) > SDL_abs(stickX)) stickX = x;
        if (SDL_abs(y) > SDL_abs(stickY)) stickY = y;
    }
    state.stickX = static_cast<int16_t>(stickX);
    state.stickY = static_cast<int16_t>(stickY);
    return state;
}

int Gamepads::count() const {
    int n = 0;
    for (SDL_GameController* pad : pads_) {
        n += pad != nullptr;
    }
    return n;
}

}  // namespace platform
