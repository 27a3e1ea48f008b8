// Ogg Vorbis encoding for the data generator, the sound tests and the sound benchmark.
#pragma once

#include <cstdint>
#include <vector>

// Encodes interleaved samples in -1..1 as one Ogg Vorbis stream (VBR at `quality`). A fixed
// serial number makes the same samples give the same bytes. Empty when the encoder refuses the
// format.
std::vector<uint8_t> EncodeOgg(const std::vector<double>& samples, int channels, long rate,
                               float quality = 0.4f);
