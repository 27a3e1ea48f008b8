#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/shift_jis.h"

namespace {

using platform::IsShiftJisLead;
using platform::ShiftJisByte;
using platform::ShiftJisPair;

// What this machine's iconv makes of exactly these bytes: one character, an incomplete
// sequence (a lead byte), or nothing.
enum class Iconv {
    Character,
    Incomplete,
    Invalid
};

Iconv Decode(iconv_t decoder, const uint8_t* bytes, size_t length, uint32_t& character) {
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
    size_t inLeft = length;
    wchar_t out[2] = {};
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    if (iconv(decoder, &in, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
        return errno == EINVAL ? Iconv::Incomplete : Iconv::Invalid;
    }
    if (inLeft != 0 || outLeft != sizeof out[0]) return Iconv::Invalid;
    character = static_cast<uint32_t>(out[0]);
    return Iconv::Character;
}

// The table made at build time says, for every byte and every pair, what the build machine's
// iconv says: the text decodes as it did when it went through iconv at run time.
TEST(ShiftJis, TableAgreesWithIconvOnEveryByteAndPair) {
    iconv_t decoder = iconv_open("WCHAR_T", "CP932");
    ASSERT_NE(decoder, iconv_t(-1));
    int leads = 0, pairs = 0;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const auto b = static_cast<uint8_t>(byte);
        uint32_t expected = 0, got = 0;
        const Iconv single = Decode(decoder, &b, 1, expected);
        EXPECT_EQ(IsShiftJisLead(b), single == Iconv::Incomplete) << byte;
        EXPECT_EQ(ShiftJisByte(b, got), single == Iconv::Character) << byte;
        if (single == Iconv::Character) {
            EXPECT_EQ(got, expected) << byte;
        }
        if (single != Iconv::Incomplete) continue;
        ++leads;
        for (int trail = 0; trail < 0x100; ++trail) {
            const uint8_t pair[2] = {b, static_cast<uint8_t>(trail)};
            const bool isCharacter = Decode(decoder, pair, 2, expected) == Iconv::Character;
            ASSERT_EQ(ShiftJisPair(b, pair[1], got), isCharacter) << byte << " " << trail;
            if (isCharacter) {
                EXPECT_EQ(got, expected) << byte << " " << trail;
                ++pairs;
            }
        }
    }
    iconv_close(decoder);
    EXPECT_GT(leads, 40);
    EXPECT_GT(pairs, 7000);
}

TEST(ShiftJis, KnownCharacters) {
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
    uint32_t c = 0;
    EXPECT_TRUE(ShiftJisByte('A', c));
    EXPECT_EQ(c, uint32_t('A'));
    EXPECT_TRUE(ShiftJisByte(0xB1, c));  // half-width katakana A
    EXPECT_EQ(c, 0xFF71u);
    EXPECT_FALSE(IsShiftJisLead('A'));
    EXPECT_FALSE(ShiftJisByte(0x81, c));      // a lead byte alone is no character
    EXPECT_FALSE(ShiftJisPair(0x81, 0x20, c));  // nor with a trail byte out of range
    EXPECT_FALSE(ShiftJisPair('A', 'B', c));
}

}  // namespace
