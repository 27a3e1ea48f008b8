// Code page 932 as the text drawing decodes it: the generated table checked against characters
// whose codes are known, across every part of the code page the game's texts may use.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/shift_jis.h"

namespace {

using platform::IsShiftJisLead;
using platform::ShiftJisByte;
using platform::ShiftJisPair;

struct Known {
    uint16_t bytes;  // lead byte, then trail byte
    uint32_t character;
    const char* what;
};

// clang-format off
const Known kPairs[] = {
    {0x8140, 0x3000, "ideographic space, the first pair"},
    {0x829F, 0x3041, "small hiragana a"},
    {0x82A0, 0x3042, "hiragana a"},
    {0x82F1, 0x3093, "hiragana n"},
    {0x8340, 0x30A1, "small katakana a, trail 0x40"},
    {0x8341, 0x30A2, "katakana a"},
    {0x8396, 0x30F6, "katakana small ke, trail above 0x7F"},
    {0x824F, 0xFF10, "full-width digit zero"},
    {0x8260, 0xFF21, "full-width capital A"},
    {0x889F, 0x4E9C, "the first kanji of the first level"},
    {0x9872, 0x8155, "the last kanji of the first level"},
    {0x989F, 0x5F0C, "the first kanji of the second level"},
    {0xEAA4, 0x7199, "the last kanji of the second level"},
    // Where code page 932 differs from plain Shift JIS.
    {0x815C, 0x2015, "horizontal bar"},
    {0x8160, 0xFF5E, "full-width tilde, not the wave dash"},
    {0x8161, 0x2225, "parallel to"},
    {0x817C, 0xFF0D, "full-width hyphen-minus, not the minus sign"},
    {0x8191, 0xFFE0, "full-width cent sign"},
    {0x8192, 0xFFE1, "full-width pound sign"},
    {0x81CA, 0xFFE2, "full-width not sign"},
    // Its extensions: the NEC special characters, the NEC-selected and the IBM extensions.
    {0x8740, 0x2460, "circled digit one"},
    {0x8754, 0x2160, "roman numeral one"},
    {0x8790, 0x2252, "approximately equal to"},
    {0xED40, 0x7E8A, "the first NEC-selected IBM extension"},
    {0xFA40, 0x2170, "small roman numeral one"},
    {0xFC4B, 0x9ED1, "the last character of the code page"},
    // The user-defined area, in the private use area.
    {0xF040, 0xE000, "the first user-defined character"},
    {0xF9FC, 0xE757, "the last user-defined character"},
};

const uint16_t kNoCharacter[] = {
    0x817F,  // 0x7F is never a trail byte
    0x8120,  // nor is anything below 0x40
    0x81FD,  // nor above 0xFC
    0x81AD,  // a gap in the symbols
    0x8540,  // an empty row
    0xEAA5,  // just past the second level
    0xFC4C,  // just past the last character
};
// clang-format on

TEST(ShiftJis, KnownPairs) {
    for (const Known& k : kPairs) {
        const uint8_t lead = uint8_t(k.bytes >> 8), trail = uint8_t(k.bytes);
        uint32_t c = 0;
        EXPECT_TRUE(IsShiftJisLead(lead)) << k.what;
        ASSERT_TRUE(ShiftJisPair(lead, trail, c)) << k.what;
        EXPECT_EQ(c, k.character) << k.what;
    }
    for (const uint16_t bytes : kNoCharacter) {
        uint32_t c = 0;
        EXPECT_FALSE(ShiftJisPair(uint8_t(bytes >> 8), uint8_t(bytes), c)) << std::hex << bytes;
    }
}

TEST(ShiftJis, LeadBytesAndSingleBytes) {
    // Lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC, and nothing else.
    for (int byte = 0; byte < 0x100; ++byte) {
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        EXPECT_EQ(IsShiftJisLead(uint8_t(byte)), lead) << byte;
        uint32_t c = 0;
        if (lead) {
            EXPECT_FALSE(ShiftJisByte(uint8_t(byte), c)) << "a lead byte alone: " << byte;
        }
    }
    // Below 0x80 each byte is itself (0x5C the backslash, 0x7E the tilde), the half-width
    // katakana are 0xA1 to 0xDF, and 0x80, 0xA0 and 0xFD to 0xFF are no character.
    struct Single {
        uint8_t byte;
        uint32_t character;
    };
    for (const Single& s : {Single{'A', 'A'}, Single{0x5C, 0x5C}, Single{0x7E, 0x7E}, Single{0x00, 0x00},
                            Single{0xA1, 0xFF61}, Single{0xB1, 0xFF71}, Single{0xDF, 0xFF9F}}) {
        uint32_t c = 0;
        ASSERT_TRUE(ShiftJisByte(s.byte, c)) << int(s.byte);
        EXPECT_EQ(c, s.character) << int(s.byte);
    }
    for (const uint8_t byte : {0x80, 0xA0, 0xFD, 0xFE, 0xFF}) {
        uint32_t c = 0;
        EXPECT_FALSE(ShiftJisByte(byte, c)) << int(byte);
        EXPECT_FALSE(IsShiftJisLead(byte)) << int(byte);
    }
    uint32_t c = 0;
    EXPECT_FALSE(ShiftJisPair('A', 'B', c));  // no pair starts below 0x80
}

TEST(ShiftJis, TheGamesMessage) {
    // "多重起動ですよ！", the game's message for a second copy.
    const uint8_t text[] = {0x91, 0xBD, 0x8F, 0x64, 0x8B, 0x4E, 0x93, 0xAE,
                            0x82, 0xC5, 0x82, 0xB7, 0x82, 0xE6, 0x81, 0x49};
    const uint32_t expected[] = {0x591A, 0x91CD, 0x8D77, 0x52D5, 0x3067, 0x3059, 0x3088, 0xFF01};
    for (int i = 0; i < 8; ++i) {
        uint32_t c = 0;
        ASSERT_TRUE(IsShiftJisLead(text[2 * i]));
        ASSERT_TRUE(ShiftJisPair(text[2 * i], text[2 * i + 1], c));
        EXPECT_EQ(c, expected[i]) << i;
    }
}

}  // namespace
