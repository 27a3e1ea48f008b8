// The key-name table reader. Whatever the bytes, every entry ends with a zero within its 32
// bytes, holds a line break only right after a byte of 0x80 or above, and is a piece of the
// file as read (a CR LF pair read as one LF).
#include <algorithm>
#include <cstring>
#include <string>

#include "input/input.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = fuzz::WriteInput(data, size, ".txt");
    static char names[kKeyNameCount][kKeyNameSize];
    std::memset(names, 0x5A, sizeof names);  // the reader must clear what it does not fill
    ReadKeyNames(path, names);

    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        text.push_back(char(data[i]));
    }
    for (int entry = 0; entry < kKeyNameCount; ++entry) {
        const char* name = names[entry];
        FUZZ_CHECK(name[kKeyNameSize - 1] == '\0');
        const size_t length = std::strlen(name);
        FUZZ_CHECK(length < size_t(kKeyNameSize));
        for (size_t i = 0; i < length; ++i)
            if (name[i] == '\n' || name[i] == '\r') FUZZ_CHECK(i > 0 && uint8_t(name[i - 1]) >= 0x80);
        FUZZ_CHECK(length == 0 || text.find(std::string(name, length)) != std::string::npos);
    }
    return 0;
}
