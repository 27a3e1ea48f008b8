/*
 * Builds a PCM WAV file in memory, then writes it to disk in one go. EncodeWav can put the header
 * first because the sample count already gives its size fields; WriteWav commits only once every
 * byte has been accepted.
 */
#include "sound/wav_writer.h"

#include <cstdio>

#include "platform/file.h"

namespace {

// Low byte first whatever the host's byte order; bits above the lower 16 are dropped, so 0x12345
// goes out as 45 23.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char tag[4]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

void AppendWavHeader(std::vector<uint8_t>& out, uint16_t channels, uint32_t rate, uint16_t bitsPerSample,
                     uint32_t dataBytes) {
    // Bytes per frame across the channels: 16-bit stereo gives 2 * 16 / 8 = 4.
    const uint32_t blockAlign = channels * bitsPerSample / 8u;
    PutTag(out, "RIFF");
    // The RIFF size excludes its own tag and size field: 44 - 8 = 36 header bytes, plus the data.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, bitsPerSample);
    PutTag(out, "data");
    Put32(out, dataBytes);
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    std::vector<uint8_t> out;
    out.reserve(44 + samples.size() * 2);
    AppendWavHeader(out, channels, rate, 16, static_cast<uint32_t>(samples.size() * 2));
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
    const std::vector<uint8_t> bytes = EncodeWav(samples, channels, rate);
    // Written whole or not at all: a full disk leaves no file whose header lies about its size.
    platform::WholeFile whole(path.c_str());
    if (!whole.file()) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), whole.file()) != bytes.size()) return false;
    return whole.Commit();
}
