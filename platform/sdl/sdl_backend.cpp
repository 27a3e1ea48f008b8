#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/controller_axis.h"
#include "platform/end_signals.h"
#include "platform/keys.h"
#include "platform/picture.h"
#include "platform/sdl/frame_copy.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/window_keys.h"

namespace platform {

SdlBackend::SdlBackend(const unsigned char* iconBmp, size_t iconBmpSize, const char* displayDrivers)
    : iconBmp_(iconBmp), iconBmpSize_(iconBmpSize), displayDrivers_(displayDrivers) {}

SdlBackend::~SdlBackend() {
    pads_.CloseAll();
    if (joystick_) {
        SDL_JoystickClose(joystick_);
    }
    if (texture_) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    if (videoStarted_) {
        SDL_Quit();
    }
}

bool SdlBackend::StartVideo(const char*) {
    // The program's own main is its entry point: SDL's, which would take its place on some
    // systems (Windows), is not linked.
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL would take its offscreen or dummy driver where no display answers, and the game would
    // run where nobody sees it. Only the system's display drivers, then; a driver the user names
    // in SDL_VIDEODRIVER is taken as it is.
    const char* named = std::getenv("SDL_VIDEODRIVER");
    const bool userDriver = named && *named;
    if (!userDriver) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, displayDrivers_, SDL_HINT_OVERRIDE);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (userDriver) {
            std::fprintf(stderr, "perumia: cannot open a window: the video driver %s did not start (%s)\n", named,
                         SDL_GetError());
        } else {
            std::fprintf(stderr, "perumia: cannot open a window: no display answered (%s: %s)\n",
                         DisplaysTried().c_str(), SDL_GetError());
        }
        SDL_Quit();
        return false;
    }
    videoStarted_ = true;
    return true;
}

// The pads are started when the game first asks for its controller, or shows its window:
// their enumeration (2 ms) then waits for the first frame's pacing instead of the window.
void SdlBackend::StartPads() {
    if (!videoStarted_ || padsStarted_) {
        return;
    }
    padsStarted_ = true;
    // Without pads the keyboard plays alone. SDL reads SDL_GAMECONTROLLERCONFIG itself here.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) == 0) {
        pads_.OpenAttached();
    }
}

bool SdlBackend::CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) {
    // The game draws every pixel itself: the window only shows them, through the window
    // system's own shared-memory image, without a GPU driver to load (on Mesa, GL with LLVM:
    // 90 MiB and a tenth of a second). Asked for, SDL's accelerated renderer shows them
    // instead and scales them on the GPU.
    const char* asked = std::getenv(kAcceleratedVariable);
    accelerated_ = asked && *asked && std::strcmp(asked, "0") != 0;
    if (!accelerated_) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // Pixels stay square and sharp at any size: nearest-neighbour scaling only.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // Never wait for the display's refresh: the frame cycle paces itself, so a fast screen
    // does not make a fast game.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    windowWidth_ = width;
    windowHeight_ = height;
    window_ = SDL_CreateWindow(captionUtf8, x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        std::fprintf(stderr, "perumia: cannot create the window (%s)\n", SDL_GetError());
        return false;
    }
    // The icon is read by the game's own BMP reader, like every other picture.
    Image icon;
    if (iconBmp_ && DecodeBmp(std::vector<uint8_t>(iconBmp_, iconBmp_ + iconBmpSize_), icon)) {
        if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                                                      icon.width * 4, SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetWindowIcon(window_, surface);
            SDL_FreeSurface(surface);
        }
    }
    // No SDL_RENDERER_PRESENTVSYNC, for the same reason as the hint above.
    renderer_ = accelerated_ ? SDL_CreateRenderer(window_, -1, 0) : nullptr;
    if (renderer_) {
        // The frame's alpha is not the screen's business: shown as opaque colour.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (texture_) {
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        } else {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    return true;
}

void SdlBackend::ShowGameWindow() {
    StartPads();
    if (window_) {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
}

void SdlBackend::MessageBox(const char* textUtf8) {
    PrintMessage(textUtf8);
    ShowMessageBox(textUtf8);
}

void SdlBackend::PrintMessage(const char* textUtf8) {
    std::fprintf(stderr, "%s\n", textUtf8);
    std::fflush(stderr);
}

bool SdlBackend::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlBackend::WindowedSize(int& width, int& height) const {
    width = windowWidth_;
    height = windowHeight_;
}

// Desktop fullscreen: the screen keeps its mode, the frame is scaled up in Present.
void SdlBackend::ToggleFullscreen() {
    if (!window_) {
        return;
    }
    if (fullscreen()) {
        SDL_SetWindowFullscreen(window_, 0);
        // The window manager gives the old size back by itself; where none answers (or under
        // SDL's dummy driver) the window would stay screen-sized.
        int width = windowWidth_, height = windowHeight_;
        WindowedSize(width, height);
        SDL_SetWindowSize(window_, width, height);
    } else {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

// Moves SDL's events into our queue as the game's messages. Only what the game acts on is
// queued (the window's close, dropped files), so a frame's input events cost no allocation.
void SdlBackend::Gather() {
    if (!videoStarted_) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: {
            Message destroy;
            destroy.type = MessageType::Destroy;
            Post(std::move(destroy));
            break;
        }
        case SDL_DROPBEGIN:
            dropping_ = true;
            pendingDrop_ = Message{};
            pendingDrop_.type = MessageType::DropFiles;
            break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                if (dropping_) {
                    pendingDrop_.files.emplace_back(event.drop.file);
                } else {
                    Message drop;
                    drop.type = MessageType::DropFiles;
                    drop.files.emplace_back(event.drop.file);
                    Post(std::move(drop));
                }
                SDL_free(event.drop.file);
            }
            break;
        case SDL_DROPCOMPLETE:
            if (dropping_ && !pendingDrop_.files.empty()) {
                Post(std::move(pendingDrop_));
            }
            dropping_ = false;
            pendingDrop_ = Message{};
            break;
        case SDL_KEYDOWN:
            if (IsEnterKey(DikFromScancode(event.key.keysym.scancode)) && (event.key.keysym.mod & KMOD_ALT)) {
                if (!event.key.repeat) {
                    ToggleFullscreen();
                }
                toggleEnterHeld_ = true;
            }
            break;
        case SDL_KEYUP:
            if (IsEnterKey(DikFromScancode(event.key.keysym.scancode))) {
                toggleEnterHeld_ = false;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            pads_.HandleEvent(event);
            break;
        default:
            break;
        }
    }
}

bool SdlBackend::ReadKeyboard(uint8_t keyState[256]) {
    if (!window_ || SDL_GetKeyboardFocus() != window_) {
        return false;
    }
    SDL_PumpEvents();
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    std::memset(keyState, 0, 256);
    for (int scancode = 0; scancode < count; ++scancode) {
        if (keys[scancode]) {
            if (uint8_t dik = DikFromScancode(scancode)) {
                keyState[dik] = 0x80;
            }
        }
    }
    // A key pressed and let go again between two polls still reads as down for one poll: its
    // press is still queued (the frame's drain comes after the poll).
    SDL_Event presses[64];
    const int pressCount = SDL_PeepEvents(presses, 64, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    for (int i = 0; i < pressCount; ++i) {
        if (uint8_t dik = DikFromScancode(presses[i].key.keysym.scancode)) {
            keyState[dik] = 0x80;
        }
    }
    MaskWindowKeys(keyState, toggleEnterHeld_);
    return true;
}

bool SdlBackend::OpenController() {
    StartPads();
    if (!videoStarted_ || SDL_NumJoysticks() < 1) {
        return false;
    }
    joystick_ = SDL_JoystickOpen(0);
    return joystick_ != nullptr;
}

void SdlBackend::ReadPads(PadState& pads) {
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
        SDL_JoystickUpdate();
    }
    pads = pads_.Read();
    if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) {
        return;
    }
    pads.controllerRead = true;
    ControllerState& state = pads.controller;
    state.x = SDL_JoystickNumAxes(joystick_) > 0 ? ControllerAxis(SDL_JoystickGetAxis(joystick_, 0)) : 0;
    state.y = SDL_JoystickNumAxes(joystick_) > 1 ? ControllerAxis(SDL_JoystickGetAxis(joystick_, 1)) : 0;
    const int buttons = SDL_JoystickNumButtons(joystick_);
    for (int i = 0; i < 16; ++i) {
        state.buttons[i] = (i < buttons && SDL_JoystickGetButton(joystick_, i)) ? 0x80 : 0;
    }
}

// The game's frame scaled by a whole factor onto the output's real pixels (on a HiDPI
// screen more than the window's 640 x 480 points), centred on black.
void SdlBackend::Present(const uint32_t* argb, int width, int height, int pitch) {
    if (!window_) {
        return;
    }
    if (renderer_ && texture_) {
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
        const FramePlacement place = PlaceFrame(outputWidth, outputHeight, width, height);
        const SDL_Rect source{0, 0, width, height};
        const SDL_Rect target{place.x, place.y, place.w, place.h};
        SDL_UpdateTexture(texture_, &source, argb, pitch * 4);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, &source, &target);
        SDL_RenderPresent(renderer_);
        return;
    }
    // No renderer: copy into the window surface, which has the window's real pixel size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        return;
    }
    DrawFrameOnSurface(surface, argb, width, height, pitch);
    SDL_UpdateWindowSurface(window_);
}

SoundDevice* SdlBackend::OpenSoundDevice() { return OpenSdlSound(); }

void SdlBackend::CloseSoundDevice(SoundDevice* device) { CloseSdlSound(device); }

}  // namespace platform
