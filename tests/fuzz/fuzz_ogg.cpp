// The Ogg Vorbis loading path. Every page's checksum is set right before the file is written,
// so mutated pages reach the decoder instead of being dropped by the page reader; the path
// that rejects a bad checksum is the page library's own. Whatever the bytes, the reader either
// fails leaving the sound empty, or gives 16-bit PCM within the buffer it sized from the
// stream's own length.
#include <vector>

#include "sound/sound.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// The page checksum: CRC-32, polynomial 0x04C11DB7, no reflection, zero start.
uint32_t PageCrc(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    if (table[1] == 0)
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            table[i] = r;
        }
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

void FixPageChecksums(std::vector<uint8_t>& file) {
    size_t at = 0;
    while (at + 27 <= file.size()) {
        uint8_t* page = file.data() + at;
        if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S') {
            ++at;
            continue;
        }
        const size_t segments = page[26];
        if (at + 27 + segments > file.size()) return;
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i) length += page[27 + i];
        if (at + length > file.size()) return;
        for (int i = 22; i < 26; ++i) page[i] = 0;
        const uint32_t crc = PageCrc(page, length);
        for (int i = 0; i < 4; ++i) page[22 + i] = uint8_t(crc >> (8 * i));
        at += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    FixPageChecksums(file);
    const char* path = fuzz::WriteInput(file.data(), file.size(), ".ogg");
    DecodedSound sound;
    if (DecodeSoundFile(path, sound) != platform::S_OK) {
        FUZZ_CHECK(sound.data == nullptr && sound.bytes == 0 && sound.decoded == 0);
        return 0;
    }
    const platform::SoundFormat& f = sound.format;
    FUZZ_CHECK(f.channels >= 1 && f.channels <= 2 && f.samplesPerSec > 0 && f.bitsPerSample == 16);
    FUZZ_CHECK(f.blockAlign == f.channels * 2 && f.avgBytesPerSec == uint32_t(f.blockAlign) * f.samplesPerSec);
    // Two bytes a sample for every sample the stream claims, plus the spare room.
    FUZZ_CHECK(sound.bytes > 8192 && sound.bytes <= platform::kMaxSoundBufferBytes);
    FUZZ_CHECK((sound.bytes - 8192) % f.blockAlign == 0);
    FUZZ_CHECK(sound.data != nullptr && sound.decoded <= sound.bytes && sound.decoded % 2 == 0);
    // What was not decoded is silence (a stream may claim 256 MiB: the first 64 KiB of the
    // rest and the last byte are looked at), and the last byte is there to read.
    const uint32_t end = sound.bytes - sound.decoded > 65536 ? sound.decoded + 65536 : sound.bytes;
    for (uint32_t i = sound.decoded; i < end; ++i) FUZZ_CHECK(sound.data[i] == 0);
    FUZZ_CHECK(sound.decoded == sound.bytes || sound.data[sound.bytes - 1] == 0);
    return 0;
}
