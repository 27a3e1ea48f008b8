// The input service: keyboard and the first game controller, read once per frame into
// held-frame counters, with press stamps, bound actions, a frame-rate meter, the key-name
// table and the shared text formatter.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace input_code {
constexpr int kEscape = 0x01;
constexpr int kO = 0x18;
constexpr int kZ = 0x2C;
constexpr int kUp = 0xC8;
constexpr int kLeft = 0xCB;
constexpr int kRight = 0xCD;
constexpr int kDown = 0xD0;
constexpr int kFirstButton = 256;
constexpr int kCodeCount = 272;  // keys 0..255, buttons 256..271
constexpr int kStickLeft = 1001, kStickRight = 1002, kStickUp = 1003, kStickDown = 1004;
}  // namespace input_code

class Cinput {
public:
    Cinput();
    ~Cinput();

    platform::HRESULT Init();
    void Poll();
    // Formats into the scratch text and returns it; valid until the next call.
    const char* FormatText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether an input code (key, button or stick direction) is down right now.
    bool IsDown(int code) const;

    char keyNames[276][32] = {};
    uint32_t pressStamp[input_code::kCodeCount] = {};
    int32_t held[input_code::kCodeCount] = {};
    int32_t actionHeld[16] = {};
    int32_t bindings[16][8] = {};
    uint8_t keyState[256] = {};
    int32_t frameRate = 60;
    int32_t windowFrames = 0;
    uint32_t windowEnd = 0;
    int32_t frameCount = 0;
    char scratch[512] = {};
    bool keyboard = false;    // the keyboard device exists
    bool controller = false;  // a controller was attached at construction
    platform::ControllerState controllerState;
};

// Reads the key-name table, one entry per line; a missing file leaves every entry empty.
void ReadKeyNames(const char* path, char names[276][32]);
