// WAV files of PCM, as the program writes them: the data generator's sounds and fuzz seeds,
// the headless runner's recording, the benchmarks' inputs. The sound bank reads them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The header is 44 bytes; its "data" chunk starts here.
constexpr size_t kWavDataChunk = 36;

// Appends the plain 44-byte header of a PCM file whose data chunk holds `dataBytes` bytes.
void AppendWavHeader(std::vector<uint8_t>& out, uint16_t channels, uint32_t rate, uint16_t bitsPerSample,
                     uint32_t dataBytes);
// A whole file of interleaved 16-bit samples.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate);
// Writes that file, whole or not at all; false, with errno saying why, when it cannot be.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate);
