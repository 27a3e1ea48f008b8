// The headless back end: no window, a virtual clock in which a sleep advances time at once,
// input and messages fed from a script, every presented frame kept in memory, and sound mixed
// by the game's mixer in step with the virtual clock. A replay goes through the
// very same game code as play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mixer/mixer.h"
#include "platform/message_queue.h"
#include "platform/platform.h"

namespace platform {

// What a replay script says happens from a given frame on. Frame n is the n-th FrameStep,
// counted by presented frames: the poll of frame n follows the n-th present.
struct ScriptEvent {
    enum class Kind {
        Keys,
        Pad,
        Quit,
        Drop
    };
    int frame = 0;
    Kind kind = Kind::Keys;
    std::vector<uint8_t> keys;        // Keys: key codes held from this frame on
    PadState pad;                     // Pad: what the pads hold from this frame on
    std::vector<std::string> files;   // Drop: the dropped paths
};

class HeadlessBackend : public QueuedBackend {
public:
    static constexpr int kAudioRate = kMixRate;

    explicit HeadlessBackend(uint32_t startMs = 0, uint32_t workMs = 0);
    ~HeadlessBackend() override;

    uint32_t TimeGetTime() override;
    void Sleep(uint32_t ms) override;
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override;
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override;
    void ShowGameWindow() override;
    void MessageBox(const char* textUtf8) override;
    bool ReadKeyboard(uint8_t keyState[256]) override;
    bool OpenController() override;
    void ReadPads(PadState& pads) override;
    void Present(const uint32_t* argb, int width, int height, int pitch) override;
    SoundDevice* OpenSoundDevice() override;
    void CloseSoundDevice(SoundDevice* device) override;
    void GameOver() override { ++gameOversTold_; }

    // Replay control.
    void SetScript(std::vector<ScriptEvent> events);
    void SetFrameLimit(int frames) { frameLimit_ = frames; }  // quit posted in that frame
    void CaptureAudio(bool on) { captureAudio_ = on; }
    void SetPresentHook(std::function<void(int frame, const uint32_t* argb, int w, int h, int pitch)> hook) {
        presentHook_ = std::move(hook);
    }

    // Direct control, for tests.
    void AdvanceTime(uint32_t ms);
    void SetTime(uint32_t ms) { now_ = ms; }
    void SetKeys(const uint8_t keyState[256]);
    void SetKey(uint8_t code, bool down);
    void SetFocus(bool focus) { focus_ = focus; }
    void PostMessage(Message message) { Post(std::move(message)); }
    // What the pads hold (the d-pad, south button and stick part of the state).
    void SetPads(const PadState& pads);
    // A controller attached (at OpenController time) and its current state; unplugging
    // makes reads fail.
    void SetController(bool attached, const ControllerState& state = {});
    void UnplugController() { controllerPlugged_ = false; }

    int frame() const { return frame_; }
    const std::vector<uint32_t>& lastFrame() const { return lastFrame_; }
    const std::vector<int16_t>& audio() const { return audio_; }
    const std::vector<std::string>& messageBoxes() const { return messageBoxes_; }
    bool windowShown() const { return windowShown_; }
    int gameOversTold() const { return gameOversTold_; }

private:
    void ApplyScript();
    void RenderAudioUntilNow();

    uint32_t now_;
    uint32_t workMs_;
    uint64_t elapsedMs_ = 0;  // virtual time since start, never wraps
    int frame_ = 0;
    int frameLimit_ = 0;
    bool focus_ = true;
    bool windowShown_ = false;
    int gameOversTold_ = 0;
    uint8_t keys_[256] = {};
    bool controllerAttached_ = false;
    bool controllerPlugged_ = false;
    ControllerState controller_;
    PadState pads_;
    std::vector<ScriptEvent> script_;
    size_t scriptNext_ = 0;
    std::vector<uint32_t> lastFrame_;
    std::function<void(int, const uint32_t*, int, int, int)> presentHook_;
    SoundDevice* sound_ = nullptr;
    bool captureAudio_ = false;
    uint64_t audioFramesRendered_ = 0;
    std::vector<int16_t> audio_;
    std::vector<std::string> messageBoxes_;
};

}  // namespace platform
