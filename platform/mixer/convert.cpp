// A file's PCM made into the mixer's format once, at load: 16-bit stereo at kMixRate, through
// libsamplerate where the file's rate is another.
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "platform/mixer/mixer.h"

namespace platform {

namespace {

int16_t SampleAt(const uint8_t* pcm, int bits, size_t index) {
    if (bits == 8) return static_cast<int16_t>((pcm[index] - 128) * 256);
    return static_cast<int16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8));
}

// Frame `frame` of the file as a stereo pair.
void FrameAt(const uint8_t* pcm, int channels, int bits, size_t frame, int16_t& left, int16_t& right) {
    left = SampleAt(pcm, bits, frame * channels);
    right = channels == 2 ? SampleAt(pcm, bits, frame * channels + 1) : left;
}

MixSound* Allocate(uint64_t frames) {
    if (frames == 0 || frames > kMaxMixFrames) return nullptr;
    std::unique_ptr<MixSound> sound(new (std::nothrow) MixSound);
    if (!sound) return nullptr;
    sound->samples = new (std::nothrow) int16_t[2 * frames];
    if (!sound->samples) return nullptr;
    sound->frames = static_cast<uint32_t>(frames);
    return sound.release();
}

// The file's frames through libsamplerate, a block at a time so that only the 16-bit result
// is held whole.
MixSound* Convert(const uint8_t* pcm, int channels, int bits, uint32_t rate, uint32_t frames) {
    const double ratio = static_cast<double>(kMixRate) / rate;
    if (!src_is_valid_ratio(ratio)) return nullptr;
    // libsamplerate gives frames * ratio frames, give or take one.
    std::unique_ptr<MixSound> sound(Allocate(static_cast<uint64_t>(std::ceil(frames * ratio)) + 1));
    if (!sound) return nullptr;
    int error = 0;
    // The medium sinc converter's noise (121 dB down) is below 16 bits' own; the best one's
    // would cost three to four times the load time (a quarter of a second for four measures
    // of 48 kHz stereo) and sound the same.
    SRC_STATE* state = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &error);
    if (!state) return nullptr;

    constexpr int kBlock = 4096;
    float in[2 * kBlock];
    float out[2 * kBlock];
    SRC_DATA data{};
    data.src_ratio = ratio;
    uint32_t read = 0;      // frames of the file handed over
    uint32_t written = 0;   // frames of the result
    bool failed = false;
    for (;;) {
        if (data.input_frames == 0 && read < frames) {
            const uint32_t n = std::min<uint32_t>(kBlock, frames - read);
            for (uint32_t i = 0; i < n; ++i) {
                int16_t left, right;
                FrameAt(pcm, channels, bits, read + i, left, right);
                in[2 * i] = left / 32768.0f;
                in[2 * i + 1] = right / 32768.0f;
            }
            read += n;
            data.data_in = in;
            data.input_frames = n;
            data.end_of_input = read == frames;
        }
        data.data_out = out;
        data.output_frames = kBlock;
        if (src_process(state, &data) != 0) {
            failed = true;
            break;
        }
        data.data_in += 2 * data.input_frames_used;
        data.input_frames -= data.input_frames_used;
        for (long i = 0; i < 2 * data.output_frames_gen && written < sound->frames; i += 2, ++written) {
            for (int c = 0; c < 2; ++c) {
                const long v = std::clamp(std::lrint(out[i + c] * 32768.0f), -32768l, 32767l);
                sound->samples[2 * written + c] = static_cast<int16_t>(v);
            }
        }
        if (data.end_of_input && data.input_frames == 0 && data.output_frames_gen == 0) break;
    }
    src_delete(state);
    if (failed || written == 0) return nullptr;
    sound->frames = written;
    return sound.release();
}

}  // namespace

MixSound* NewMixSound(const uint8_t* pcm, uint32_t bytes, int channels, int bits, uint32_t rate) {
    if (!pcm || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0) return nullptr;
    const uint32_t frames = bytes / (channels * bits / 8);  // a trailing part of a frame is never heard
    if (frames == 0) return nullptr;
    if (rate != static_cast<uint32_t>(kMixRate)) return Convert(pcm, channels, bits, rate, frames);
    MixSound* sound = Allocate(frames);
    if (!sound) return nullptr;
    ConvertFrames(pcm, channels, bits, 0, frames, *sound);
    return sound;
}

MixSound* NewSilentMixSound(uint32_t frames) {
    MixSound* sound = Allocate(frames);
    if (sound) std::fill(sound->samples, sound->samples + 2 * static_cast<size_t>(frames), int16_t{0});
    return sound;
}

void ConvertFrames(const uint8_t* pcm, int channels, int bits, uint32_t from, uint32_t to, MixSound& sound) {
    for (uint32_t i = from; i < to; ++i) FrameAt(pcm, channels, bits, i, sound.samples[2 * i], sound.samples[2 * i + 1]);
}

}  // namespace platform
