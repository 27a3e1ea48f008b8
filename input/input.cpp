#include "input/input.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/file.h"
#include "random/noise.h"
#include "random/sfmt.h"

namespace {

// Counters saturate rather than overflow after a very long hold.
void Increment(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// The clock wraps every 49.7 days; compare by difference so the meter keeps running across it.
bool Later(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

Cinput::Cinput() {
    g_random.Seed(platform::TimeGetTime());
    controller = platform::CurrentBackend().OpenController();
    g_noise.Seed(platform::TimeGetTime());

    std::memset(keyState, 0, sizeof keyState);
    std::memset(actionHeld, 0, sizeof actionHeld);
    std::memset(bindings, 0, sizeof bindings);
    std::memset(held, 0, sizeof held);
    std::memset(pressStamp, 0, sizeof pressStamp);
    controllerState = platform::ControllerState{};

    windowEnd = platform::TimeGetTime() + kRateWindow;
    windowFrames = 0;
    frameRate = 60;
    frameCount = 0;

    ReadKeyNames(kKeyNamePath, keyNames);
}

Cinput::~Cinput() = default;

void Cinput::Count(int code, bool down) {
    if (!down) {
        held[code] = 0;
        return;
    }
    if (held[code] == 0) pressStamp[code] = platform::TimeGetTime() + kPressStampDelay;
    Increment(held[code]);
}

void Cinput::Poll() {
    // Several windows may have passed since the last poll; the empty ones keep the last rate.
    while (Later(platform::TimeGetTime(), windowEnd)) {
        windowEnd += kRateWindow;
        if (windowFrames != 0) frameRate = windowFrames;
        windowFrames = 0;
    }
    Increment(frameCount);
    Increment(windowFrames);

    // Without the focus the keyboard can't be read and the last state stands. The pads play
    // through the same keys, and like them only while the window has the focus.
    platform::Backend& backend = platform::CurrentBackend();
    platform::PadState pads;
    const bool keyboardRead = backend.ReadKeyboard(keyState);
    backend.ReadPads(pads);
    if (keyboardRead) MergePadKeys(pads, keyState);
    for (int code = 0; code < input_code::kKeyCount; ++code) Count(code, (keyState[code] & 0x80) != 0);

    if (controller) {
        // An unplugged stick reads as centred; its buttons keep the last state read.
        controllerState.x = 0;
        controllerState.y = 0;
        if (pads.controllerRead) controllerState = pads.controller;
        for (int b = 0; b < input_code::kButtonCount; ++b)
            Count(input_code::kFirstButton + b, controllerState.buttons[b] != 0);
    }

    for (int a = 0; a < kActionCount; ++a) {
        bool active = false;
        for (int code : bindings[a]) active = active || IsDown(code);
        if (active)
            Increment(actionHeld[a]);
        else
            actionHeld[a] = 0;
    }
}

void MergePadKeys(const platform::PadState& pads, uint8_t keyState[input_code::kKeyCount]) {
    if (pads.up || pads.stickY < -kStickDeadZone) keyState[key::kUp] = key::kHeld;
    if (pads.down || pads.stickY > kStickDeadZone) keyState[key::kDown] = key::kHeld;
    if (pads.left || pads.stickX < -kStickDeadZone) keyState[key::kLeft] = key::kHeld;
    if (pads.right || pads.stickX > kStickDeadZone) keyState[key::kRight] = key::kHeld;
    if (pads.south) keyState[key::kZ] = key::kHeld;
}

bool Cinput::IsDown(int code) const {
    using namespace input_code;
    if (code >= 1 && code < kKeyCount) return (keyState[code] & 0x80) != 0;
    if (!controller) return false;
    if (code >= kFirstButton && code < kFirstButton + kButtonCount)
        return controllerState.buttons[code - kFirstButton] != 0;
    switch (code) {
    case kStickLeft: return controllerState.x < -kStickThreshold;
    case kStickRight: return controllerState.x > kStickThreshold;
    case kStickUp: return controllerState.y < -kStickThreshold;
    case kStickDown: return controllerState.y > kStickThreshold;
    default: return false;
    }
}

const char* Cinput::FormatText(const char* format, ...) {
    std::memset(scratch, 0, sizeof scratch);
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    return scratch;
}

void ReadKeyNames(const char* path, char names[kKeyNameCount][kKeyNameSize]) {
    std::memset(names, 0, sizeof(char) * kKeyNameCount * kKeyNameSize);
    std::string file;
    if (platform::ReadFileWithin(path, kMaxKeyNameFileBytes, file, true) != platform::FileRead::Read) {
        platform::SayDataNotLoaded("key names", path, "larger than the key names can be");
        return;
    }

    // The table is a text file: a CR LF pair reads as one LF, as on the system it was made for.
    size_t at = 0;
    auto nextByte = [&]() -> int {
        if (at == file.size()) return EOF;
        int c = static_cast<unsigned char>(file[at++]);
        if (c == '\r' && at < file.size() && file[at] == '\n') {
            c = '\n';
            ++at;
        }
        return c;
    };

    for (int entry = 0; entry < kKeyNameCount; ++entry) {
        char* name = names[entry];
        int kept = 0;
        int previous = -1;  // no byte of this line yet
        for (int c; (c = nextByte()) != EOF;) {
            // A line break right after a lead byte of a double-byte character is part of the
            // name; an over-long name keeps its first 31 bytes.
            const bool lineBreak = c == '\n' || c == '\r';
            if (lineBreak && previous < 0x80) break;
            if (kept < kKeyNameSize - 1) name[kept++] = static_cast<char>(c);
            previous = c;
        }
    }
}
