// Code page 932, the game's text encoding, decoded to Unicode through one table that the data
// generator makes at build time (from the build machine's iconv), the same for every build.
#pragma once

#include <cstdint>

namespace platform {

namespace shift_jis_table {
// Bytes 0x80 to 0xFF alone: the character, kLead for a lead byte, kNone for no character.
constexpr uint32_t kLead = 0xFFFFFFFEu;
constexpr uint32_t kNone = 0xFFFFFFFFu;
extern const uint32_t kSingle[128];
// A lead byte's row in kPairs plus one; 0 for any other byte.
extern const uint8_t kLeadRow[256];
// By row and trail byte: the pair's character, 0 where the pair is none.
extern const uint16_t kPairs[][256];
}  // namespace shift_jis_table

// A byte above 0x7F that starts a double-byte character.
inline bool IsShiftJisLead(uint8_t byte) { return shift_jis_table::kLeadRow[byte] != 0; }

// The character of a byte standing alone: itself below 0x80, otherwise from the table; false
// for a lead byte or a byte that is no character.
inline bool ShiftJisByte(uint8_t byte, uint32_t& character) {
    if (byte < 0x80) {
        character = byte;
        return true;
    }
    const uint32_t c = shift_jis_table::kSingle[byte - 0x80];
    if (c == shift_jis_table::kLead || c == shift_jis_table::kNone) return false;
    character = c;
    return true;
}

// The character of a lead byte and its trail byte; false when the pair is none.
inline bool ShiftJisPair(uint8_t lead, uint8_t trail, uint32_t& character) {
    const int row = shift_jis_table::kLeadRow[lead];
    if (row == 0 || shift_jis_table::kPairs[row - 1][trail] == 0) return false;
    character = shift_jis_table::kPairs[row - 1][trail];
    return true;
}

}  // namespace platform
