// A back end that stands in front of another and passes every call on to it: what a wrapper
// (recording a run, replaying one) starts from, overriding only the calls it has its own part
// in.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

class ForwardingBackend : public Backend {
public:
    uint32_t TimeGetTime() override { return inner_.TimeGetTime(); }
    void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
    bool StartVideo(const char* windowClass) override { return inner_.StartVideo(windowClass); }
    bool AcquireSingleInstance(const char* windowClass, const char* captionUtf8) override {
        return inner_.AcquireSingleInstance(windowClass, captionUtf8);
    }
    bool CreateGameWindow(const char* captionUtf8, int x, int y, int width, int height) override {
        return inner_.CreateGameWindow(captionUtf8, x, y, width, height);
    }
    void ShowGameWindow() override { inner_.ShowGameWindow(); }
    void MessageBox(const char* textUtf8) override { inner_.MessageBox(textUtf8); }
    void SayStartFault(const char* lineUtf8) override { inner_.SayStartFault(lineUtf8); }
    bool PeekMessage(Message& out) override { return inner_.PeekMessage(out); }
    void PostQuitMessage() override { inner_.PostQuitMessage(); }
    bool ReadKeyboard(uint8_t keyState[256]) override { return inner_.ReadKeyboard(keyState); }
    bool OpenController() override { return inner_.OpenController(); }
    void ReadPads(PadState& pads) override { inner_.ReadPads(pads); }
    void Present(const uint32_t* argb, int width, int height, int pitch) override {
        inner_.Present(argb, width, height, pitch);
    }
    SoundDevice* OpenSoundDevice() override { return inner_.OpenSoundDevice(); }
    void CloseSoundDevice(SoundDevice* device) override { inner_.CloseSoundDevice(device); }
    void GameOver() override { inner_.GameOver(); }

protected:
    explicit ForwardingBackend(Backend& inner) : inner_(inner) {}

    Backend& inner_;
};

}  // namespace platform
