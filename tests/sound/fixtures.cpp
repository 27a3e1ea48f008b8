/*
 * Builds inputs for the sound tests: WAV bytes that can be made inconsistent on purpose, raw PCM,
 * Ogg Vorbis tones and a temporary folder to hold them. The WAV makers take the header writer's
 * output and alter it, while the Ogg path synthesises samples, encodes them and saves them through
 * WriteFile.
 */
#include "sound/fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "sound/wav_writer.h"
#include "tools/datagen/ogg_encoder.h"

namespace soundtest {

namespace {
// Stores v low byte first, whatever the host's byte order; the bytes up to at + 3 must already
// exist.
void Patch32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

// The writer's own file, then what the recipe changes in it.
std::vector<uint8_t> MakeWav(const WavRecipe& recipe) {
    const uint32_t size = recipe.announced < 0 ? static_cast<uint32_t>(recipe.samples.size())
                                               : static_cast<uint32_t>(recipe.announced);
    std::vector<uint8_t> out;
    AppendWavHeader(out, recipe.channels, recipe.rate, recipe.bits, size);
    out.insert(out.begin() + kWavDataChunk, recipe.between.begin(), recipe.between.end());
    // The RIFF size counts what is really there, so 10 bytes between and 100 of samples give 146.
    // A false `announced` shows in the data chunk's size alone.
    Patch32(out, 4, static_cast<uint32_t>(36 + recipe.between.size() + recipe.samples.size()));
    if (recipe.junk) std::fill(out.begin() + 28, out.begin() + 34, *recipe.junk);  // average rate, block align
    out.insert(out.end(), recipe.samples.begin(), recipe.samples.end());
    return out;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out = EncodeWav(samples, 1, 44100);
    out.erase(out.begin(), out.begin() + kWavDataChunk + 8);  // the samples alone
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
    // mkdtemp replaces the six X characters in place, so pattern then holds the folder's real
    // name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code a failed removal is reported, not thrown; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace soundtest
