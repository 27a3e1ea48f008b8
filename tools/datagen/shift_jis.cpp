// The code page 932 table of platform/shift_jis.h, read out of the build machine's iconv once,
// so that every build of the game (native or WebAssembly, glibc or musl) decodes text alike
// and none needs iconv at run time.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"

namespace datagen {
namespace {

enum class Decoded {
    Character,
    Incomplete,
    Invalid
};

// One character from exactly these bytes, as the game's text drawing used to ask iconv.
Decoded Decode(iconv_t decoder, const uint8_t* bytes, size_t length, uint32_t& character) {
    char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
    size_t inLeft = length;
    uint32_t out[2] = {};
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    if (iconv(decoder, &in, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
        return errno == EINVAL ? Decoded::Incomplete : Decoded::Invalid;
    }
    if (inLeft != 0 || outLeft != sizeof out[0]) return Decoded::Invalid;
    character = out[0];
    return Decoded::Character;
}

void Append(std::string& text, const char* format, unsigned value) {
    char number[16];
    std::snprintf(number, sizeof number, format, value);
    text += number;
}

}  // namespace

std::string MakeShiftJisSource() {
    // UTF-32 in the machine's byte order: one code point per 4 bytes, whatever wchar_t is.
    iconv_t decoder = iconv_open(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-32LE" : "UTF-32BE", "CP932");
    if (decoder == iconv_t(-1)) Fail("iconv cannot convert from CP932");
    uint32_t single[128] = {};
    int leadRow[256] = {};
    std::vector<std::vector<uint16_t>> rows;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const uint8_t b = uint8_t(byte);
        uint32_t character = 0;
        switch (Decode(decoder, &b, 1, character)) {
        case Decoded::Character:
            single[byte - 0x80] = character;
            break;
        case Decoded::Incomplete: {
            single[byte - 0x80] = 0xFFFFFFFEu;
            std::vector<uint16_t> row(256, 0);
            for (int trail = 0; trail < 0x100; ++trail) {
                const uint8_t pair[2] = {b, uint8_t(trail)};
                if (Decode(decoder, pair, 2, character) != Decoded::Character) continue;
                if (character == 0 || character > 0xFFFF) Fail("a CP932 pair outside the 16-bit table");
                row[trail] = uint16_t(character);
            }
            rows.push_back(row);
            leadRow[byte] = int(rows.size());
            break;
        }
        case Decoded::Invalid:
            single[byte - 0x80] = 0xFFFFFFFFu;
            break;
        }
    }
    iconv_close(decoder);
    if (rows.empty()) Fail("iconv's CP932 has no double-byte characters");

    std::string text =
        "// Made by perumia-datagen from the build machine's iconv: code page 932 to Unicode.\n"
        "#include \"platform/shift_jis.h\"\n\n"
        "namespace platform::shift_jis_table {\n\n"
        "const uint32_t kSingle[128] = {";
    for (int i = 0; i < 128; ++i) {
        text += i % 8 ? " " : "\n    ";
        Append(text, "0x%08X,", single[i]);
    }
    text += "\n};\n\nconst uint8_t kLeadRow[256] = {";
    for (int i = 0; i < 256; ++i) {
        text += i % 16 ? " " : "\n    ";
        Append(text, "%u,", unsigned(leadRow[i]));
    }
    text += "\n};\n\nconst uint16_t kPairs[" + std::to_string(rows.size()) + "][256] = {";
    for (const std::vector<uint16_t>& row : rows) {
        text += "\n    {";
        for (int i = 0; i < 256; ++i) {
            text += i % 12 ? " " : "\n        ";
            Append(text, "0x%04X,", row[i]);
        }
        text += "\n    },";
    }
    text += "\n};\n\n}  // namespace platform::shift_jis_table\n";
    return text;
}

}  // namespace datagen
