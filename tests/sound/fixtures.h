// Sound files written by the tests themselves: WAV bytes laid out by hand, and short Ogg
// Vorbis files encoded at test time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace soundtest {

struct WavRecipe {
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> between;   // bytes between the format chunk and "data" (a LIST chunk...)
    int64_t announced = -1;         // the size written after "data"; -1: the real size
    std::optional<uint8_t> junk;    // written over the average-rate and block-align fields
};

// The plain 44-byte header the program writes (plus `between`), then the samples.
std::vector<uint8_t> MakeWav(const WavRecipe& recipe);
// Interleaved 16-bit samples as little-endian bytes.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples);

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Encodes `frames` frames of a quiet tone at `rate` with `channels` channels.
void WriteOgg(const std::filesystem::path& path, int channels, long rate, long frames);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    // "<folder>/name" with the separators the game uses after the folder: "data\\hit".
    std::string Base(const std::string& gameName) const { return (path_ / "").string() + gameName; }

private:
    std::filesystem::path path_;
};

}  // namespace soundtest
