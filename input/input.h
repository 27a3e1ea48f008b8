// The input service: keyboard, game pads and the first game controller, read once per frame into
// held-frame counters, with press stamps, bound actions, a frame-rate meter, the key-name
// table and the shared text formatter.
#pragma once

#include <cstdint>

#include "platform/keys.h"
#include "platform/platform.h"

// Input codes: the keys by their codes in platform/keys.h (0..255), then the controller's
// buttons and the stick directions.
namespace input_code {
constexpr int kNone = 0;
constexpr int kKeyCount = 256;
constexpr int kFirstButton = 256;
constexpr int kButtonCount = 16;
constexpr int kCodeCount = 272;  // keys 0..255, buttons 256..271
// Stick directions exist only as bindings: they have no counters or stamps.
constexpr int kStickLeft = 1001, kStickRight = 1002, kStickUp = 1003, kStickDown = 1004;
constexpr int kStickThreshold = 2;  // axes run -6..6; beyond +-2 counts as pushed
}  // namespace input_code

constexpr int kActionCount = 16;
constexpr int kBindingsPerAction = 8;
constexpr int kKeyNameCount = 276;  // one per input code: 256 keys, 16 buttons, 4 directions
constexpr int kKeyNameSize = 32;
constexpr int kScratchSize = 512;
constexpr uint32_t kPressStampDelay = 200;
constexpr uint32_t kRateWindow = 1000;
// Relative to the game's folder, which is the working directory.
constexpr const char* kKeyNamePath = "data/commons/diktochar.txt";
// A larger key-name file is refused unread: 276 names of 31 bytes fill under 9 KiB.
constexpr uint64_t kMaxKeyNameFileBytes = 64u << 10;

class Cinput {
public:
    // Reseeds the game's generator and the drawing noise from the clock, finds the controller,
    // clears every counter and reads the key-name table.
    Cinput();
    ~Cinput();

    // Once per frame: the frame-rate meter, then the keyboard, the controller and the actions.
    void Poll();
    // Formats into the scratch text and returns it; valid until the next call. A result
    // longer than 511 characters is cut there.
    const char* FormatText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether an input code (key, button or stick direction) is down right now.
    bool IsDown(int code) const;

    char keyNames[kKeyNameCount][kKeyNameSize] = {};
    uint32_t pressStamp[input_code::kCodeCount] = {};
    int32_t held[input_code::kCodeCount] = {};
    int32_t actionHeld[kActionCount] = {};
    int32_t bindings[kActionCount][kBindingsPerAction] = {};
    uint8_t keyState[input_code::kKeyCount] = {};
    int32_t frameRate = 60;
    int32_t windowFrames = 0;
    uint32_t windowEnd = 0;
    int32_t frameCount = 0;
    char scratch[kScratchSize] = {};
    bool controller = false;  // a controller was attached at construction
    platform::ControllerState controllerState;

private:
    void Count(int code, bool down);
};

// A pad's stick counts as pushed past half of its full deflection: far enough that a resting
// or worn stick never walks the player, near enough for a light push.
constexpr int kStickDeadZone = 16384;

// The pads play through the game's keys: the d-pad and the left stick press the arrow keys,
// the south face button presses Z. Keys the pads do not hold keep what the keyboard said.
void MergePadKeys(const platform::PadState& pads, uint8_t keyState[input_code::kKeyCount]);

// Reads the key-name table, one entry per line (a line break right after a byte of 0x80 or
// above belongs to the entry); entries are cut at 31 bytes. A missing file, or one larger
// than kMaxKeyNameFileBytes, leaves every entry empty.
void ReadKeyNames(const char* path, char names[kKeyNameCount][kKeyNameSize]);
