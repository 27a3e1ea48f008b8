// The WAV reader: whatever the bytes, it either fails leaving the sound empty, or gives a
// format the device can play and exactly the bytes the file holds after the "data" size.
#include <cstring>

#include "sound/sound.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

uint32_t Read16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = fuzz::WriteInput(data, size, ".wav");
    DecodedSound sound;
    if (DecodeSoundFile(path, sound) != platform::S_OK) {
        FUZZ_CHECK(sound.data == nullptr && sound.bytes == 0 && sound.decoded == 0);
        return 0;
    }
    // The fixed header, then at least "ta" and a four-byte size.
    FUZZ_CHECK(size >= 36 + 2 + 4);
    const platform::SoundFormat& f = sound.format;
    FUZZ_CHECK(f.channels == Read16(data + 22) && f.samplesPerSec == Read32(data + 24) &&
               f.bitsPerSample == Read16(data + 34));
    FUZZ_CHECK(f.channels >= 1 && f.channels <= 2 && f.samplesPerSec > 0);
    FUZZ_CHECK(f.bitsPerSample == 8 || f.bitsPerSample == 16);
    FUZZ_CHECK(f.blockAlign == f.channels * f.bitsPerSample / 8);
    FUZZ_CHECK(f.avgBytesPerSec == uint32_t(f.blockAlign) * f.samplesPerSec);

    // The samples start after the first "ta" past the fixed header and its size field; the
    // buffer holds the announced size cut to the end of the file, every byte from the file.
    size_t start = 0;
    for (size_t i = 37; i < size; ++i)
        if (data[i - 1] == 't' && data[i] == 'a') {
            start = i + 1 + 4;
            break;
        }
    FUZZ_CHECK(start != 0 && start <= size);
    const uint64_t announced = Read32(data + start - 4);
    const uint64_t expected = announced < size - start ? announced : size - start;
    FUZZ_CHECK(sound.bytes == expected && sound.decoded == sound.bytes);
    FUZZ_CHECK(sound.data != nullptr);
    FUZZ_CHECK(std::memcmp(sound.data, data + start, sound.bytes) == 0);
    return 0;
}
