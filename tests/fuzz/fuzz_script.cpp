// The replay scripts' reader. Whatever the text, it either fails with
// "script line L: " naming a line the text has, or gives events that are well formed and that
// read back the same once written out again.
#include <string>
#include <vector>

#include "shell/script.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// Gives one line per event: the frame, a word for the kind, then its arguments. A Keys event has
// no word, so frame 12 with keys 65 and 66 becomes "12 65 66", and with no keys just "12".
std::string Write(const std::vector<platform::ScriptEvent>& events) {
    std::string text;
    for (const platform::ScriptEvent& event : events) {
        text += std::to_string(event.frame);
        if (event.kind == platform::ScriptEvent::Kind::Quit) text += " quit";
        if (event.kind == platform::ScriptEvent::Kind::Drop) text += " drop";
        if (event.kind == platform::ScriptEvent::Kind::Pad) {
            const platform::PadState& pad = event.pad;
            text += " pad";
            if (pad.up) text += " up";
            if (pad.down) text += " down";
            if (pad.left) text += " left";
            if (pad.right) text += " right";
            if (pad.south) text += " south";
            // The stick is written even when centred, so a pad with nothing pressed gives "pad
            // stick 0 0".
            text += " stick " + std::to_string(pad.stickX) + ' ' + std::to_string(pad.stickY);
        }
        for (uint8_t key : event.keys) {
            text += ' ';
            // to_string promotes the byte to int and writes digits; appending key itself would add
            // a raw character.
            text += std::to_string(key);
        }
        for (const std::string& file : event.files) {
            text += ' ';
            text += file;
        }
        text += '\n';
    }
    return text;
}

bool Same(const platform::PadState& a, const platform::PadState& b) {
    return a.up == b.up && a.down == b.down && a.left == b.left && a.right == b.right && a.south == b.south &&
           a.stickX == b.stickX && a.stickY == b.stickY;
}

// Compares every field whatever the kind, so a value left in a field that Write omits for that
// kind would fail the round trip.
bool Same(const platform::ScriptEvent& a, const platform::ScriptEvent& b) {
    return a.frame == b.frame && a.kind == b.kind && a.keys == b.keys && a.files == b.files && Same(a.pad, b.pad);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built from pointer and length, since the input has no terminator and may hold zero bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<platform::ScriptEvent> events;
    std::string error;
    if (!ParseScript(text, events, error)) {
        // Only a word can be refused: a script of blank lines, or of none, has no events.
        FUZZ_CHECK(text.find_first_not_of(" \t\r\n") != std::string::npos);
        fuzz::CheckNamesLine(error, "script line ", text);
        return 0;
    }
    FUZZ_CHECK(error.empty());
    for (const platform::ScriptEvent& event : events) {
        FUZZ_CHECK(event.frame >= 1);
        if (event.kind == platform::ScriptEvent::Kind::Keys) {
            FUZZ_CHECK(event.files.empty());
            // An empty key list passes; only a zero among the keys is refused.
            for (uint8_t key : event.keys) FUZZ_CHECK(key != 0);
        } else if (event.kind == platform::ScriptEvent::Kind::Drop) {
            FUZZ_CHECK(event.keys.empty() && !event.files.empty());
        } else {
            FUZZ_CHECK(event.keys.empty() && event.files.empty());
        }
        // Write puts out the pad for Pad events alone, so any other kind must carry the default
        // one.
        if (event.kind != platform::ScriptEvent::Kind::Pad) FUZZ_CHECK(Same(event.pad, platform::PadState{}));
    }
    std::vector<platform::ScriptEvent> again;
    FUZZ_CHECK(ParseScript(Write(events), again, error));
    // Sizes are compared before the loop, which uses the same index into both lists.
    FUZZ_CHECK(again.size() == events.size());
    for (size_t i = 0; i < events.size(); ++i) FUZZ_CHECK(Same(events[i], again[i]));
    return 0;
}
