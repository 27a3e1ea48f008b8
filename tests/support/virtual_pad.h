// A game pad for tests, from SDL's virtual joysticks: one SDL describes as a game controller,
// its buttons and axes in SDL's own order, so the back end opens it as it opens a real one.
#pragma once

#include <SDL.h>

namespace testpad {

// Plugs a pad in; its device index, or a negative number (SDL_GetError says why).
inline int AttachVirtualPad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace testpad
