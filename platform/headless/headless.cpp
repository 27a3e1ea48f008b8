/*
 * Stands in for a real screen, clock and input, so that the game can run from a program or a
 * script. Time is a counter that moves only through AdvanceTime, which Sleep and Present call, and
 * each move also mixes the sound due by then. Present closes a frame: it spends the work time,
 * counts and copies the picture, calls the hook, then applies the script's events, whose keys,
 * pads and messages the game meets in its next frame.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/end_signals.h"
#include "platform/keys.h"

namespace platform {

HeadlessBackend::HeadlessBackend(uint32_t startMs, uint32_t workMs) : now_(startMs), workMs_(workMs) {}

HeadlessBackend::~HeadlessBackend() {
    if (sound_) {
        CloseSoundDevice(sound_);
    }
}

uint32_t HeadlessBackend::TimeGetTime() { return now_; }

void HeadlessBackend::Sleep(uint32_t ms) { AdvanceTime(ms); }

void HeadlessBackend::AdvanceTime(uint32_t ms) {
    now_ += ms;  // wraps like the real clock
    // Unlike now_, this count takes in neither the start time nor its wrap, so the audio position
    // follows from time passed alone.
    elapsedMs_ += ms;
    RenderAudioUntilNow();
}

// Mixes exactly the samples that the virtual time passed so far covers, so that sound
// and clock never drift apart however long the run.
void HeadlessBackend::RenderAudioUntilNow() {
    if (!sound_) {
        return;
    }
    // Worked out from the whole elapsed time, so fractions are not lost step by step. At a rate of
    // 44100, say, 16 ms gives 705 frames and 32 ms gives 1411, so the second step mixes 706.
    const uint64_t target = elapsedMs_ * kAudioRate / 1000;
    int16_t chunk[2 * 1024];
    while (audioFramesRendered_ < target) {
        const int frames = static_cast<int>(std::min<uint64_t>(target - audioFramesRendered_, 1024));
        RenderSound(sound_, chunk, frames);
        if (captureAudio_) {
            audio_.insert(audio_.end(), chunk, chunk + 2 * frames);
        }
        audioFramesRendered_ += frames;
    }
}

bool HeadlessBackend::AcquireSingleInstance(const char*, const char*) { return true; }

bool HeadlessBackend::CreateGameWindow(const char*, int, int, int, int) { return true; }

void HeadlessBackend::ShowGameWindow() { windowShown_ = true; }

void HeadlessBackend::MessageBox(const char* textUtf8) {
    messageBoxes_.emplace_back(textUtf8);
    std::fprintf(stderr, "%s\n", textUtf8);
}

bool HeadlessBackend::ReadKeyboard(uint8_t keyState[256]) {
    // Without focus the caller's buffer is left untouched.
    if (!focus_) {
        return false;
    }
    std::memcpy(keyState, keys_, sizeof keys_);
    return true;
}

void HeadlessBackend::SetKeys(const uint8_t keyState[256]) { std::memcpy(keys_, keyState, sizeof keys_); }

void HeadlessBackend::SetKey(uint8_t code, bool down) { keys_[code] = down ? key::kHeld : 0; }

void HeadlessBackend::SetController(bool attached, const ControllerState& state) {
    controllerAttached_ = attached;
    controllerPlugged_ = attached;
    controller_ = state;
}

bool HeadlessBackend::OpenController() {
    controllerPlugged_ = controllerAttached_;
    return controllerAttached_;
}

void HeadlessBackend::SetPads(const PadState& pads) {
    pads_ = pads;
    // The controller's part is dropped because ReadPads fills it from SetController's state; a
    // scripted pad event thus leaves the controller as it was.
    pads_.controllerRead = false;
    pads_.controller = ControllerState{};
}

void HeadlessBackend::ReadPads(PadState& pads) {
    pads = pads_;
    if (controllerAttached_ && controllerPlugged_) {
        pads.controllerRead = true;
        pads.controller = controller_;
    }
}

void HeadlessBackend::SetScript(std::vector<ScriptEvent> events) {
    // Stable, so events of one frame apply in the order given: of two key events for frame 5, the
    // later one stands.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    script_ = std::move(events);
    scriptNext_ = 0;
}

// Everything the script says for the frame that has just begun: its key state for the
// coming poll and its messages for the coming drain.
void HeadlessBackend::ApplyScript() {
    while (scriptNext_ < script_.size() && script_[scriptNext_].frame <= frame_) {
        const ScriptEvent& event = script_[scriptNext_++];
        switch (event.kind) {
        case ScriptEvent::Kind::Keys:
            // A key event replaces the whole keyboard, so an empty list releases every key.
            std::memset(keys_, 0, sizeof keys_);
            for (uint8_t code : event.keys) {
                keys_[code] = key::kHeld;
            }
            break;
        case ScriptEvent::Kind::Pad:
            SetPads(event.pad);
            break;
        case ScriptEvent::Kind::Quit:
            PostQuitMessage();
            break;
        case ScriptEvent::Kind::Drop: {
            Message drop;
            drop.type = MessageType::DropFiles;
            drop.files = event.files;
            Post(std::move(drop));
            break;
        }
        }
    }
}

void HeadlessBackend::Present(const uint32_t* argb, int width, int height, int pitch) {
    // The frame's work is done when it is presented; its cost in virtual time is spent here,
    // before the boundary reads the clock.
    AdvanceTime(workMs_);
    ++frame_;
    lastFrame_.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // The pitch counts pixels, not bytes. Rows are packed in the copy, which is why the hook
        // gets the width as its pitch.
        std::memcpy(&lastFrame_[static_cast<size_t>(y) * width], argb + static_cast<size_t>(y) * pitch,
                    sizeof(uint32_t) * width);
    }
    if (presentHook_) {
        presentHook_(frame_, lastFrame_.data(), width, height, width);
    }
    // After the hook, so a scripted key event overrides keys the hook set for the same frame.
    ApplyScript();
    // Equality posts the quit once, not on every later frame; 0 means no limit.
    if (frameLimit_ > 0 && frame_ == frameLimit_) {
        PostQuitMessage();
    }
}

// The mix runs on this thread, in AdvanceTime: no lock.
SoundDevice* HeadlessBackend::OpenSoundDevice() {
    sound_ = NewSoundDevice(nullptr);
    // Starts at the present position, so time passed before the opening is not mixed in one burst.
    audioFramesRendered_ = elapsedMs_ * kAudioRate / 1000;
    return sound_;
}

void HeadlessBackend::CloseSoundDevice(SoundDevice* device) {
    // Forgotten before it is closed, so a later AdvanceTime does not mix from a closed device.
    if (device == sound_) {
        sound_ = nullptr;
    }
    platform::CloseSoundDevice(device);
}

}  // namespace platform
