#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include "platform/audio.h"
#include "platform/controller_axis.h"
#include "platform/keys.h"
#include "platform/web/key_names.h"
#include "platform/web/web_audio.h"
#include "platform/window_keys.h"

// The page's side of the back end. Each function stands for one thing the browser does for the
// game; the page (site/page.js) provides the hooks they call on Module. Their bodies are
// JavaScript, which clang-format does not know.
// clang-format off

// The page's clock started this many whole milliseconds after the Unix epoch.
EM_JS(double, web_clock_origin, (), { return Math.floor(Date.now() - performance.now()); });

// Gives the browser its event loop back until the page's clock reads `until`, on a timer: the
// page idles meanwhile. The timer is set to whole milliseconds, rounded up, since Chromium cuts
// a delay to whole milliseconds; the rare wake that still comes early waits out the rest in
// message turns, which the browser runs at once, and so does a wait already over (one turn).
// A timer may wake late, by a fraction of a millisecond on a fast processor and by more on a
// slow one, or on one that is made slow by halting the page's thread as it computes, which a
// wait that spins would only make worse: Sleep makes the lateness up.
// The wait's functions are made once and its state kept on Module, and the program is resumed
// through Asyncify's own callback rather than a promise: a sleep a frame makes no garbage of
// its own, whose collection would hold a frame back on a slow processor. (Listed in the link's
// ASYNCIFY_IMPORTS, since it unwinds the program.)
EM_JS(void, web_sleep_until, (double until), {
    let wait = Module.wait;
    if (!wait) {
        wait = Module.wait = { until: 0, first: true, wakeUp: null, channel: new MessageChannel() };
        wait.step = () => {
            const left = wait.until - performance.now();
            if (wait.first && left > 1) {
                setTimeout(wait.step, Math.ceil(left));
            } else if (wait.first || left > 0) {
                wait.channel.port2.postMessage(0);
            } else {
                const wakeUp = wait.wakeUp;
                wait.wakeUp = null;
                wakeUp();
            }
            wait.first = false;
        };
        wait.start = (wakeUp) => {
            wait.wakeUp = wakeUp;
            wait.first = true;
            wait.step();
        };
        wait.channel.port1.onmessage = wait.step;
    }
    wait.until = until;
    Asyncify.handleSleep(wait.start);
});

// The channel's port listens for messages, which would keep the whole game alive after it
// ended: closed with the back end.
EM_JS(void, web_close_wake_channel, (), {
    if (Module.wait) Module.wait.channel.port1.close();
    Module.wait = null;
});

// One copy of the game per site: the page holds a Web Lock of this name for its games (a new
// game keeps it, an ended one frees it) and says whether this game may run. A page that finds
// the lock held elsewhere waits for it and starts a game of its own once it is freed. The
// page's first game also waits here for the player's gesture, before any service exists.
EM_ASYNC_JS(int, web_acquire_lock, (const char* nameUtf8), {
    return (await Module.acquireLock(UTF8ToString(nameUtf8))) ? 1 : 0;
});

// A modal dialog with the text and an OK button; returns when the player has closed it.
EM_ASYNC_JS(void, web_message_box, (const char* textUtf8), {
    const text = UTF8ToString(textUtf8);
    await Module.showMessage(text);
});

EM_JS(void, web_window, (const char* captionUtf8), { Module.openWindow(UTF8ToString(captionUtf8)); });
EM_JS(void, web_show_window, (), { Module.showWindow(); });
EM_JS(void, web_game_over, (), { Module.gameOver(); });
EM_JS(void, web_toggle_fullscreen, (), { Module.toggleFullscreen(); });
EM_JS(int, web_has_focus, (), { return document.hasFocus() && !document.hidden; });

// Whether the player muted the page's sound (a setting the page keeps on the device).
EM_JS(int, web_sound_muted, (), { return Module.soundMuted() ? 1 : 0; });

// Puts the frame (bytes R, G, B, A, at `rgba` in the program's memory) on the canvas.
EM_JS(void, web_present, (const uint8_t* rgba, int width, int height, uint32_t frame), {
    Module.present(HEAPU8, rgba, width, height, frame);
});
// clang-format on

namespace platform {

namespace {

WebBackend* g_web = nullptr;

// Keys the browser keeps for itself, though the game reads them too: Tab (the way out of the
// game, and out of the frame of a page that embeds it), the function keys (reload, full
// screen, its tools), the media, volume, power and browser keys, the menu key, hankaku/zenkaku,
// and anything with Ctrl, Alt or the system key, so the page never takes a shortcut away.
bool BrowserKeeps(const EmscriptenKeyboardEvent& e, uint8_t code) {
    const bool functionKey = (code >= key::kF1 && code <= key::kF10) || (code >= key::kF11 && code <= key::kF12) ||
                             (code >= key::kF13 && code <= key::kF15);
    const bool deviceKey = (code >= key::kPrevTrack && code <= key::kWebHome && code != key::kNumpadEnter &&
                            code != key::kRightControl) ||
                           (code >= key::kApps && code <= key::kMediaSelect);
    return code == key::kTab || functionKey || deviceKey || e.ctrlKey || e.altKey || e.metaKey;
}

// A stick axis of the Gamepad API (-1 to 1) in the range SDL reports, for the same dead zone.
int16_t StickValue(double axis) {
    double v = std::lround(axis * 32767.0);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    return static_cast<int16_t>(v);
}

// Copies the frame into the canvas's byte order (R, G, B, A) with alpha made opaque: the
// frame's alpha is not the screen's business.
void ToCanvasOrder(const uint32_t* argb, uint32_t* rgba, int count) {
    int i = 0;
#ifdef __wasm_simd128__
    const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        const v128_t v = wasm_v128_load(argb + i);
        const v128_t swapped = wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(rgba + i, wasm_v128_or(swapped, opaque));
    }
#endif
    for (; i < count; ++i) {
        const uint32_t c = argb[i];
        rgba[i] = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
}

}  // namespace

WebBackend::WebBackend() {
    g_web = this;
    clockOffset_ = web_clock_origin();
    rgba_ = new uint32_t[kFrameWidth * kFrameHeight]();
    focused_ = web_has_focus() != 0;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebBackend::OnKey);
    // The window's own focus events only: caught in the capture phase, the focus moving
    // between the page's elements (its fullscreen button) would read as the page losing it.
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebBackend::OnFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebBackend::OnFocus);
}

WebBackend::~WebBackend() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    delete[] rgba_;
    web_close_wake_channel();
    if (g_web == this) g_web = nullptr;
}

// The Unix time in milliseconds, cut to 32 bits: like the desktop clock it differs from game to
// game, which is what the game's seeds rely on, and it wraps the same way.
uint32_t WebBackend::TimeGetTime() {
    const double now = std::floor(clockOffset_ + emscripten_get_now());
    return static_cast<uint32_t>(static_cast<uint64_t>(now));
}

// Wakes when the game's clock has advanced by `ms` whole milliseconds, less what the wake before
// came late (up to kMadeUpMs): the frame cycle that sleeps the rest of its period keeps the
// period on average though the browser's timers wake late now and then. A sound still decoding
// as it is heard decodes on in the wait first, a part at a time while a part's time is left.
void WebBackend::Sleep(uint32_t ms) {
    constexpr double kMadeUpMs = 4;
    const double now = std::floor(clockOffset_ + emscripten_get_now());
    const double until = now + ms - std::min(std::min(lateMs_, kMadeUpMs), double(ms)) - clockOffset_;
    constexpr uint32_t kStreamPartBytes = 16u << 10;
    for (double start = emscripten_get_now(); sound_ && start + streamPartMs_ + 1 < until;) {
        if (!StreamSoundsAhead(sound_, kStreamPartBytes)) break;
        const double end = emscripten_get_now();
        streamPartMs_ = std::max(end - start, streamPartMs_ * 0.9);
        start = end;
    }
    web_sleep_until(until);
    // Late by whole milliseconds of the game's clock; a wake within the millisecond it asked for
    // reads the same.
    lateMs_ = std::max(0.0, std::floor(emscripten_get_now()) - until);
}

bool WebBackend::AcquireSingleInstance(const char* windowClass, const char*) {
    return web_acquire_lock(windowClass) != 0;
}

bool WebBackend::CreateGameWindow(const char* captionUtf8, int, int, int, int) {
    web_window(captionUtf8);
    return true;
}

void WebBackend::ShowGameWindow() { web_show_window(); }

void WebBackend::MessageBox(const char* textUtf8) {
    std::printf("%s\n", textUtf8);
    std::fflush(stdout);
    web_message_box(textUtf8);
}

// The page's New game ends the game as closing the window does.
void WebBackend::CloseWindow() {
    Message destroy;
    destroy.type = MessageType::Destroy;
    Post(std::move(destroy));
}

void WebBackend::DropFiles(const char* const* names, int count) {
    Message drop;
    drop.type = MessageType::DropFiles;
    for (int i = 0; i < count; ++i) drop.files.emplace_back(names[i]);
    if (!drop.files.empty()) Post(std::move(drop));
}

int WebBackend::OnKey(int eventType, const EmscriptenKeyboardEvent* event, void* self) {
    WebBackend& b = *static_cast<WebBackend*>(self);
    const uint8_t code = DikFromKeyCodeName(event->code);
    if (code == 0) return 0;
    if (eventType == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (IsEnterKey(code) && event->altKey) {
            // Alt+Enter belongs to the window (fullscreen), never to the game.
            if (!event->repeat) web_toggle_fullscreen();
            b.toggleEnterHeld_ = true;
            return 1;
        }
        b.down_[code] = key::kHeld;
        b.pressed_[code] = key::kHeld;
    } else {
        b.down_[code] = 0;
        if (IsEnterKey(code)) b.toggleEnterHeld_ = false;
    }
    return BrowserKeeps(*event, code) ? 0 : 1;
}

int WebBackend::OnFocus(int eventType, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebBackend*>(self)->SetFocused(eventType == EMSCRIPTEN_EVENT_FOCUS);
    return 0;
}

// Keys let go while the page has no focus never tell, so every key reads up when it leaves.
void WebBackend::SetFocused(bool focused) {
    if (focused == focused_) return;
    if (!focused) focusLost_ = true;
    focused_ = focused;
    std::memset(down_, 0, sizeof down_);
    std::memset(pressed_, 0, sizeof pressed_);
    toggleEnterHeld_ = false;
}

bool WebBackend::ReadKeyboard(uint8_t keyState[256]) {
    // Asked every read as well: a browser may move the focus without telling the window.
    SetFocused(web_has_focus() != 0);
    if (!focused_) {
        if (!focusLost_) return false;
        focusLost_ = false;
        std::memset(keyState, 0, 256);
        return true;
    }
    // A key pressed and let go again between two reads still reads as down for one read.
    for (int i = 0; i < 256; ++i) keyState[i] = down_[i] | pressed_[i];
    std::memset(pressed_, 0, sizeof pressed_);
    MaskWindowKeys(keyState, toggleEnterHeld_);
    return true;
}

void WebBackend::SetTouchPad(bool south, double stickX, double stickY) {
    touchPad_.south = south;
    touchPad_.stickX = StickValue(stickX);
    touchPad_.stickY = StickValue(stickY);
    touchSouthPressed_ = touchSouthPressed_ || south;
    if (std::abs(touchPad_.stickX) > std::abs(touchPeakX_)) touchPeakX_ = touchPad_.stickX;
    if (std::abs(touchPad_.stickY) > std::abs(touchPeakY_)) touchPeakY_ = touchPad_.stickY;
}

void WebBackend::PressTouchKey(uint8_t code) {
    if (focused_) pressed_[code] = key::kHeld;
}

void WebBackend::GameOver() { web_game_over(); }

bool WebBackend::OpenController() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return false;
    const int count = emscripten_get_num_gamepads();
    EmscriptenGamepadEvent pad;
    for (int i = 0; i < count; ++i) {
        if (emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected) {
            controllerIndex_ = i;
            return true;
        }
    }
    return false;
}

// Every pad the browser lays out in the standard way plays, all together; the first pad
// opened is read besides as the controller.
void WebBackend::ReadPads(PadState& pads) {
    // The page's touch controls are one more pad with the standard layout, read with the others.
    pads = PadState{};
    // A tap or a flick between two reads counts as if it were still held, for this read.
    pads.south = touchPad_.south || touchSouthPressed_;
    int stickX = std::abs(touchPeakX_) > std::abs(touchPad_.stickX) ? touchPeakX_ : touchPad_.stickX;
    int stickY = std::abs(touchPeakY_) > std::abs(touchPad_.stickY) ? touchPeakY_ : touchPad_.stickY;
    touchSouthPressed_ = false;
    touchPeakX_ = touchPeakY_ = 0;
    pads.stickX = static_cast<int16_t>(stickX);
    pads.stickY = static_cast<int16_t>(stickY);
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = emscripten_get_num_gamepads();
    EmscriptenGamepadEvent pad;
    for (int i = 0; i < count; ++i) {
        if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) continue;
        auto button = [&](int b) { return b < pad.numButtons && pad.digitalButton[b]; };
        if (i == controllerIndex_) {
            pads.controllerRead = true;
            pads.controller.x = pad.numAxes > 0 ? ControllerAxis(StickValue(pad.axis[0])) : 0;
            pads.controller.y = pad.numAxes > 1 ? ControllerAxis(StickValue(pad.axis[1])) : 0;
            for (int b = 0; b < 16; ++b) pads.controller.buttons[b] = button(b) ? key::kHeld : 0;
        }
        // Only a pad in the standard layout has a known d-pad and south button.
        if (std::strcmp(pad.mapping, "standard") != 0) continue;
        pads.up = pads.up || button(standard_pad::kUp);
        pads.down = pads.down || button(standard_pad::kDown);
        pads.left = pads.left || button(standard_pad::kLeft);
        pads.right = pads.right || button(standard_pad::kRight);
        pads.south = pads.south || button(standard_pad::kSouth);
        // Of several sticks the one pushed furthest on each axis speaks.
        const int x = pad.numAxes > standard_pad::kStickX ? StickValue(pad.axis[standard_pad::kStickX]) : 0;
        const int y = pad.numAxes > standard_pad::kStickY ? StickValue(pad.axis[standard_pad::kStickY]) : 0;
        if (std::abs(x) > std::abs(stickX)) stickX = x;
        if (std::abs(y) > std::abs(stickY)) stickY = y;
    }
    pads.stickX = static_cast<int16_t>(stickX);
    pads.stickY = static_cast<int16_t>(stickY);
}

void WebBackend::Present(const uint32_t* argb, int width, int height, int pitch) {
    if (width != kFrameWidth || height != kFrameHeight) return;
    for (int y = 0; y < height; ++y) ToCanvasOrder(argb + y * pitch, rgba_ + y * width, width);
    ++framesShown_;
    web_present(reinterpret_cast<const uint8_t*>(rgba_), width, height, framesShown_);
    PumpWebSound();
}

SoundDevice* WebBackend::OpenSoundDevice() {
    SoundDevice* device = OpenWebSound();
    if (!device) return nullptr;
    soundOpen_ = true;
    sound_ = device;
    SetMuted(web_sound_muted() != 0);
    return device;
}

void WebBackend::CloseSoundDevice(SoundDevice* device) {
    CloseWebSound(device);
    soundOpen_ = false;
    sound_ = nullptr;
}

// Muting turns the whole output down (a gain after the mix), so the game plays and times its
// sounds exactly as they would be heard.
void WebBackend::SetMuted(bool muted) {
    if (soundOpen_) SetWebSoundMuted(muted);
}

}  // namespace platform

// The page's calls into the game.
extern "C" {

EMSCRIPTEN_KEEPALIVE void web_drop_files(int count, const char* const* names) {
    if (platform::g_web) platform::g_web->DropFiles(names, count);
}

EMSCRIPTEN_KEEPALIVE void web_close_window() {
    if (platform::g_web) platform::g_web->CloseWindow();
}

EMSCRIPTEN_KEEPALIVE void web_set_muted(int muted) {
    if (platform::g_web) platform::g_web->SetMuted(muted != 0);
}

EMSCRIPTEN_KEEPALIVE uint32_t web_clock_ms() { return platform::g_web ? platform::g_web->TimeGetTime() : 0; }

// What the page's touch controls hold: the Z button, and the stick's deflection from -1 to 1
// on each axis (y grows downward), as a standard pad's left stick reads.
EMSCRIPTEN_KEEPALIVE void web_touch_pad(int south, double stickX, double stickY) {
    if (platform::g_web) platform::g_web->SetTouchPad(south != 0, stickX, stickY);
}

// A key the touch controls press once: O (give up) or Escape (end the game), by its name.
EMSCRIPTEN_KEEPALIVE void web_touch_key(const char* code) {
    const uint8_t dik = platform::DikFromKeyCodeName(code);
    if (platform::g_web && (dik == key::kO || dik == key::kEscape)) platform::g_web->PressTouchKey(dik);
}

// A file of the game's read whole, for the page to hand to the player (a recording): its bytes
// at the returned address, which the page frees, their count in *size; null where it cannot.
EMSCRIPTEN_KEEPALIVE uint8_t* web_read_file(const char* path, uint32_t* size) {
    *size = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    uint8_t* bytes = length >= 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 1)) : nullptr;
    if (bytes && std::fread(bytes, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length)) {
        *size = static_cast<uint32_t>(length);
    } else {
        std::free(bytes);
        bytes = nullptr;
    }
    std::fclose(file);
    return bytes;
}

}  // extern "C"
