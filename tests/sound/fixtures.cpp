#include "sound/fixtures.h"

#include "tools/datagen/ogg_encoder.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace soundtest {

namespace {
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const char* text) {
    for (; *text; ++text) out.push_back(static_cast<uint8_t>(*text));
}
}  // namespace

std::vector<uint8_t> MakeWav(const WavSpec& spec) {
    std::vector<uint8_t> out;
    const uint32_t size = spec.announced < 0 ? static_cast<uint32_t>(spec.samples.size())
                                             : static_cast<uint32_t>(spec.announced);
    PutText(out, "RIFF");
    Put32(out, static_cast<uint32_t>(36 + spec.between.size() + spec.samples.size()));
    PutText(out, "WAVEfmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, spec.channels);
    Put32(out, spec.rate);
    for (int i = 0; i < 6; ++i) out.push_back(spec.junk);  // average rate, block align
    Put16(out, spec.bits);
    out.insert(out.end(), spec.between.begin(), spec.between.end());
    PutText(out, "data");
    Put32(out, size);
    out.insert(out.end(), spec.samples.begin(), spec.samples.end());
    return out;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path.string());
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void WriteOgg(const std::filesystem::path& path, int channels, long rate, long frames) {
    std::vector<double> samples(static_cast<size_t>(frames) * channels);
    for (long i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(rate);
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] = 0.25 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * t);
    }
    const std::vector<uint8_t> ogg = EncodeOgg(samples, channels, rate, 0.3f);
    if (ogg.empty()) throw std::runtime_error("vorbis init");
    WriteFile(path, ogg);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "perumia-sound-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace soundtest
