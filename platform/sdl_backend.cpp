/*
 * Implements the game's back end on SDL2, with the clock, sleep and single-copy lock taken from
 * POSIX. StartVideo has to succeed before the window, events or joystick are of use, and
 * CreateGameWindow before frames are shown. Input reaches the game two ways: PeekMessage hands out
 * messages that PumpEvents has translated from SDL's event queue, while ReadKeyboard and
 * ReadController sample the devices' present state. Present draws through the renderer when there
 * is one and into the window's surface otherwise. The destructor releases whatever was acquired,
 * so a start abandoned halfway needs no separate cleanup.
 */
#include "platform/sdl_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio.h"
#include "platform/keymap.h"

namespace platform {

SdlBackend::SdlBackend(const unsigned char* iconBmp, size_t iconBmpSize)
    : iconBmp_(iconBmp), iconBmpSize_(iconBmpSize) {}

// Goes from dependents to owners: the texture belongs to the renderer and the renderer to the
// window, and SDL_Quit must come after them all.
SdlBackend::~SdlBackend() {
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
    // Closing the descriptor drops the lock, and it comes last so that another copy can start only
    // after this one's window is gone.
    if (lockFd_ >= 0) {
        close(lockFd_);
    }
}

// Milliseconds since the machine started, cut to 32 bits: like the system clock the game was
// made for, it differs from run to run, which is what the game's seeds rely on.
uint32_t SdlBackend::TimeGetTime() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Multiplied in 64 bits and only then cut: 5 s and 250000000 ns give 5250. The result wraps to
    // 0 after about 49.7 days, so compare times by unsigned subtraction.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void SdlBackend::Sleep(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts nanosleep short and leaves the remaining time in ts, so the next turn sleeps
    // only the rest. 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

bool SdlBackend::StartVideo() {
    // Must precede SDL_Init. Without it SDL catches SIGINT and SIGTERM and turns them into
    // SDL_QUIT events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "perumia: cannot open a window: the video system did not start (%s)\n",
                     SDL_GetError());
        return false;
    }
    videoStarted_ = true;
    return true;
}

// One copy per user: a lock on a file named after the window class, held until exit.
bool SdlBackend::AcquireSingleInstance(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (runtime && *runtime) {
        path = std::string(runtime) + "/" + name + ".lock";
    } else {
        path = "/tmp/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
    }
    // The file itself stays behind and means nothing; only the lock counts, and the kernel drops
    // it even after a crash. O_CLOEXEC keeps a program started from here from inheriting the
    // descriptor and holding the lock on.
    lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        return true;  // no place for a lock: better to run than to refuse
    }
    if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    return true;
}

bool SdlBackend::CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) {
    // SDL reads this hint when a texture is created, so it has to be set before texture_ is made;
    // "0" picks nearest-pixel scaling.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    window_ = SDL_CreateWindow(captionUtf8, x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        std::fprintf(stderr, "perumia: cannot create the window (%s)\n", SDL_GetError());
        return false;
    }
    if (iconBmp_ && iconBmpSize_ > 0) {
        // The final 1 makes SDL close the memory stream, even when loading fails. An icon that
        // does not load is skipped and the window keeps the default one.
        if (SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(iconBmp_, static_cast<int>(iconBmpSize_)), 1)) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    // Never wait for the display's refresh: the frame cycle paces itself.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // A missing renderer is no failure: Present then uses the window's surface. With one, a
    // 640x480 frame on a 1920x1080 output is doubled to 1280x960 and centred, with bars of 320 and
    // 60 pixels.
    if (renderer_) {
        SDL_RenderSetLogicalSize(renderer_, width, height);
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    return true;
}

void SdlBackend::ShowGameWindow() {
    if (window_) {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    }
}

void SdlBackend::MessageBox(const char* textUtf8) {
    // Printed as well, for a player who started the game from a terminal and for machines
    // where no box can be shown.
    std::fprintf(stderr, "%s\n", textUtf8);
    std::fflush(stderr);
    // No caption of its own: the default one.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Error", textUtf8, nullptr);
}

void SdlBackend::ToggleFullscreen() {
    if (!window_) {
        return;
    }
    // The state is read from the window itself rather than kept in a field, so the two cannot
    // disagree.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Moves SDL's events into our queue as the game's messages.
void SdlBackend::PumpEvents() {
    if (!videoStarted_) {
        return;
    }
    SDL_Event event;
    // Drains SDL's queue completely. Events without a meaning of their own still become a default
    // Message, so PeekMessage returns true once for each.
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        // Closing the window queues Destroy, not Quit; Quit enters the queue only through
        // PostQuitMessage.
        case SDL_QUIT: {
            Message destroy;
            destroy.type = MessageType::Destroy;
            queue_.push_back(std::move(destroy));
            break;
        }
        case SDL_DROPBEGIN:
            dropping_ = true;
            pendingDrop_ = Message{};
            pendingDrop_.type = MessageType::DropFiles;
            break;
        case SDL_DROPFILE:
            // Files between DROPBEGIN and DROPCOMPLETE gather in pendingDrop_ and go out as one
            // message; a file outside such a pair gets its own. SDL hands over the name's memory,
            // hence SDL_free after the copy.
            if (event.drop.file) {
                if (dropping_) {
                    pendingDrop_.files.emplace_back(event.drop.file);
                } else {
                    Message drop;
                    drop.type = MessageType::DropFiles;
                    drop.files.emplace_back(event.drop.file);
                    queue_.push_back(std::move(drop));
                }
                SDL_free(event.drop.file);
            }
            break;
        case SDL_DROPCOMPLETE:
            if (dropping_ && !pendingDrop_.files.empty()) {
                queue_.push_back(std::move(pendingDrop_));
            }
            dropping_ = false;
            pendingDrop_ = Message{};
            break;
        case SDL_KEYDOWN:
            // Key repeats are left out, or holding Alt+Enter would flip the window back and forth.
            if (event.key.keysym.scancode == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) &&
                !event.key.repeat) {
                ToggleFullscreen();
            }
            queue_.push_back(Message{});
            break;
        default:
            queue_.push_back(Message{});
            break;
        }
    }
}

bool SdlBackend::PeekMessage(Message& out) {
    // SDL is asked only once the earlier messages are used up, which keeps them in order of
    // arrival.
    if (queue_.empty()) {
        PumpEvents();
    }
    if (queue_.empty()) {
        return false;
    }
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void SdlBackend::PostQuitMessage() {
    Message quit;
    quit.type = MessageType::Quit;
    queue_.push_back(std::move(quit));
}

bool SdlBackend::ReadKeyboard(uint8_t keyState[256]) {
    if (!window_ || SDL_GetKeyboardFocus() != window_) {
        return false;
    }
    // Refreshes the key array without taking events off SDL's queue, so PumpEvents still sees
    // them.
    SDL_PumpEvents();
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    std::memset(keyState, 0, 256);
    for (int scancode = 0; scancode < count; ++scancode) {
        if (keys[scancode]) {
            // Several scancodes may share a code, so keys are only ever set here, on an array
            // cleared beforehand; 0 means the game has no code for the key.
            if (uint8_t dik = DikFromScancode(scancode)) {
                keyState[dik] = 0x80;
            }
        }
    }
    // Alt+Enter belongs to the window (fullscreen), never to the game.
    if (keys[SDL_SCANCODE_LALT] || keys[SDL_SCANCODE_RALT]) {
        keyState[DikFromScancode(SDL_SCANCODE_RETURN)] = 0;
        keyState[DikFromScancode(SDL_SCANCODE_KP_ENTER)] = 0;
    }
    return true;
}

bool SdlBackend::OpenController() {
    if (!videoStarted_ || SDL_NumJoysticks() < 1) {
        return false;
    }
    joystick_ = SDL_JoystickOpen(0);
    return joystick_ != nullptr;
}

// Axes reach the game in the range -6 to 6, as the input service asks of its controller.
static int32_t ScaleAxis(Sint16 value) {
    // Maps the lowest value, -32768, to -6 and the highest, 32767, to 6. At rest, 0 gives about
    // 0.00009, which rounds to 0; 16384 gives 3.
    const double t = (static_cast<double>(value) + 32768.0) / 65535.0;
    return static_cast<int32_t>(SDL_lround(-6.0 + 12.0 * t));
}

bool SdlBackend::ReadController(ControllerState& state) {
    // On false the caller's state is left untouched, both before OpenController has succeeded and
    // after the joystick is unplugged.
    if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) {
        return false;
    }
    SDL_JoystickUpdate();
    state.x = SDL_JoystickNumAxes(joystick_) > 0 ? ScaleAxis(SDL_JoystickGetAxis(joystick_, 0)) : 0;
    state.y = SDL_JoystickNumAxes(joystick_) > 1 ? ScaleAxis(SDL_JoystickGetAxis(joystick_, 1)) : 0;
    const int buttons = SDL_JoystickNumButtons(joystick_);
    // Fills all 16 slots: buttons the joystick lacks read as up, and those past the sixteenth are
    // ignored.
    for (int i = 0; i < 16; ++i) {
        state.buttons[i] = (i < buttons && SDL_JoystickGetButton(joystick_, i)) ? 0x80 : 0;
    }
    return true;
}

void SdlBackend::Present(const uint32_t* argb, int width, int height, int pitch) {
    if (!window_) {
        return;
    }
    if (renderer_ && texture_) {
        // pitch counts pixels and SDL wants bytes, hence the 4. The null rectangle updates the
        // whole texture, so argb must cover the size given to CreateGameWindow.
        SDL_UpdateTexture(texture_, nullptr, argb, pitch * 4);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return;
    }
    // No renderer (as under SDL's dummy video driver): copy into the window surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        return;
    }
    // Wraps the caller's pixels without copying them; the blit only reads them, which makes the
    // const_cast acceptable, and freeing the surface leaves them alone.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                            pitch * 4, SDL_PIXELFORMAT_ARGB8888);
    if (frame) {
        SDL_BlitSurface(frame, nullptr, surface, nullptr);
        SDL_FreeSurface(frame);
        SDL_UpdateWindowSurface(window_);
    }
}

SoundDevice* SdlBackend::OpenSoundDevice() { return OpenDefaultSoundDevice(); }

// The qualifier matters: the bare name would find this method and call itself without end.
void SdlBackend::CloseSoundDevice(SoundDevice* device) { platform::CloseSoundDevice(device); }

}  // namespace platform
