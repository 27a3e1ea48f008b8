// The replay file reader. Whatever the bytes, it either refuses them with "line L: " naming a
// line the text has, or gives readings that are well formed and that read back the same once
// written out again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/replay/replay_file.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// The same readings: the same keys down after every keyboard read, in whatever order a file
// lists a read's changes.
bool Same(const platform::Replay& a, const platform::Replay& b) {
    if (a.frames != b.frames || a.readings.size() != b.readings.size()) return false;
    // Key state is carried from one Keys reading to the next, starting with every key up, because
    // a reading lists only changes. A read that puts 30 down and then 31 thus equals one that
    // lists 31 first.
    bool keysA[256] = {}, keysB[256] = {};
    for (size_t i = 0; i < a.readings.size(); ++i) {
        const platform::Reading& x = a.readings[i];
        const platform::Reading& y = b.readings[i];
        if (x.kind != y.kind || x.line != y.line) return false;
        switch (x.kind) {
        case platform::ReadingKind::Clock:
        case platform::ReadingKind::OpenController:
            if (x.value != y.value) return false;
            break;
        case platform::ReadingKind::Controller: {
            // Here `value` is an index into each replay's own table, so the states it leads to are
            // compared and the two indexes may differ.
            const platform::ControllerState& p = a.controllers[x.value];
            const platform::ControllerState& q = b.controllers[y.value];
            if (p.x != q.x || p.y != q.y) return false;
            // Buttons count as pressed or not: 1 and 128 are equal here.
            for (int k = 0; k < 16; ++k)
                if ((p.buttons[k] != 0) != (q.buttons[k] != 0)) return false;
            break;
        }
        case platform::ReadingKind::Pads: {
            const platform::PadState& p = a.pads[x.value];
            const platform::PadState& q = b.pads[y.value];
            if (p.up != q.up || p.down != q.down || p.left != q.left || p.right != q.right || p.south != q.south ||
                p.stickX != q.stickX || p.stickY != q.stickY)
                return false;
            break;
        }
        case platform::ReadingKind::Keys:
            if (x.count != y.count) return false;
            for (uint32_t k = 0; k < x.count; ++k) {
                keysA[a.keyChanges[x.first + k].code] = a.keyChanges[x.first + k].down;
                keysB[b.keyChanges[y.first + k].code] = b.keyChanges[y.first + k].down;
            }
            // The whole table is compared after each read, not just at the end, so a change that
            // moved to a later read is caught.
            for (int k = 0; k < 256; ++k)
                if (keysA[k] != keysB[k]) return false;
            break;
        case platform::ReadingKind::Message:
            if (x.value != y.value || x.count != y.count) return false;
            // Unlike key changes, a message's files must match in order.
            for (uint32_t k = 0; k < x.count; ++k)
                if (a.files[x.first + k] != b.files[y.first + k]) return false;
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The explicit size keeps zero bytes in the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::Replay replay;
    std::string error;
    if (!platform::ParseReplay(text, replay, error)) {
        fuzz::CheckNamesLine(error, "line ", text);
        return 0;
    }
    FUZZ_CHECK(replay.frames >= 0 && replay.endLine == uint32_t(replay.frames) + 3);
    for (const platform::Reading& reading : replay.readings) {
        FUZZ_CHECK(reading.line >= 2 && reading.line < replay.endLine);
        // These bounds come before Same, which indexes the tables without checking.
        if (reading.kind == platform::ReadingKind::Keys)
            FUZZ_CHECK(reading.first + reading.count <= replay.keyChanges.size());
        if (reading.kind == platform::ReadingKind::Controller) FUZZ_CHECK(reading.value < replay.controllers.size());
        if (reading.kind == platform::ReadingKind::Pads) FUZZ_CHECK(reading.value < replay.pads.size());
        if (reading.kind == platform::ReadingKind::Message)
            FUZZ_CHECK(reading.value <= 3 && reading.first + reading.count <= replay.files.size());
    }
    char* buffer = nullptr;
    size_t length = 0;
    // The stream sets `buffer` and `length` only when flushed or closed. Nothing here does either,
    // so both rely on WriteReplay having done it before they are read.
    std::FILE* memory = open_memstream(&buffer, &length);
    FUZZ_CHECK(memory != nullptr);
    FUZZ_CHECK(platform::WriteReplay(replay, memory));
    const std::string again(buffer, length);
    // The stream's buffer is malloc'ed and belongs to the caller; `again` already holds a copy.
    std::free(buffer);
    platform::Replay reread;
    FUZZ_CHECK(platform::ParseReplay(again, reread, error));
    FUZZ_CHECK(Same(replay, reread));
    return 0;
}
