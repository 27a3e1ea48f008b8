// The game's own sound mixer: the few voices the sound bank plays, summed into 16-bit stereo
// at one rate. It calls no library but the rate converter and no part of the machine: whoever
// plays the sound (a sound card's callback, the headless clock, the browser's queue) pulls the
// samples with Mix.
//
// The arithmetic, exact on every build:
// - A sound is made once, at load, into 16-bit stereo frames at kMixRate: a 16-bit sample is
//   taken as it is, an 8-bit one b becomes (b - 128) * 256, a mono sound gets the same sample
//   on both channels (pan centre at full level, as DirectSound's pan 0), and only whole frames
//   of the file count. A sound at another rate is converted by libsamplerate's medium sinc
//   converter, each result x rounded to the nearest integer of x * 32768 and clipped to
//   -32768..32767.
// - Each output sample is, channel by channel, the sum of the current frame of every playing
//   voice and of the tone, in 32-bit integers, clipped to -32768..32767. Every voice plays at
//   full level (the game never changes a voice's volume). A voice moves on one frame per
//   output frame and stops after its last one.
// - The tone (the system beep's stand-in) is a square wave: its k-th frame is +kToneLevel on
//   both channels when floor(2 * k * frequency / kMixRate) is even, -kToneLevel when odd.
// How many frames are mixed per call changes nothing in the samples.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kMixRate = 44100;
// The longest sound the mixer takes, in frames at kMixRate: about 25 minutes.
constexpr uint32_t kMaxMixFrames = 1u << 26;

// What fills a sound that is made while it plays (a long sound decoded as it is heard): the
// mixer asks it for the frames up to `frames` before it reads them.
class MixSoundSource {
public:
    virtual void FillTo(uint32_t frames) = 0;

protected:
    ~MixSoundSource() = default;
};

// A sound ready to mix: `frames` stereo frames at kMixRate, left then right. With a source,
// only the first `ready` are there yet.
struct MixSound {
    MixSound() = default;
    MixSound(const MixSound&) = delete;
    MixSound& operator=(const MixSound&) = delete;
    ~MixSound() { delete[] samples; }

    int16_t* samples = nullptr;
    uint32_t frames = 0;
    uint32_t ready = 0;
    MixSoundSource* source = nullptr;  // null: all frames are there
};

// Makes a sound from `bytes` bytes of PCM: 1 or 2 channels, 8-bit unsigned or 16-bit signed
// little-endian samples, `rate` frames a second. Null when the format is none of those, no
// whole frame is there, the result would be longer than kMaxMixFrames or there is no room.
MixSound* NewMixSound(const uint8_t* pcm, uint32_t bytes, int channels, int bits, uint32_t rate);
// The room for a sound of `frames` frames, all silent; null where there is none.
MixSound* NewSilentMixSound(uint32_t frames);
// Frames `from` to `to` of PCM at kMixRate into the sound's samples, as NewMixSound makes them.
void ConvertFrames(const uint8_t* pcm, int channels, int bits, uint32_t from, uint32_t to, MixSound& sound);

class Mixer {
public:
    static constexpr int kVoices = 256;
    static constexpr int32_t kToneLevel = 8192;

    // A voice that plays `sound`, which must outlive it; -1 when every voice is taken.
    int AddVoice(const MixSound* sound);
    void RemoveVoice(int voice);
    // From the first frame, once; a voice still playing starts again.
    void Play(int voice);
    bool Playing(int voice) const;
    // Frames mixed since the voice's latest start.
    uint32_t Position(int voice) const;

    // The tone of `frequency` Hz for `frames` frames, from its first frame, in place of any
    // tone still sounding.
    void PlayTone(uint32_t frequency, uint32_t frames);

    // The next `frames` frames of the mix into `out` (2 * frames samples).
    void Mix(int16_t* out, int frames);

private:
    struct Voice {
        const MixSound* sound = nullptr;  // null: the voice is free
        uint32_t position = 0;
        bool playing = false;
    };
    void MixBlock(int16_t* out, int frames);

    Voice voices_[kVoices];
    int voicesInUse_ = 0;  // voices from here on are all free
    uint32_t toneFrequency_ = 0;
    uint32_t toneFrames_ = 0;
    uint32_t tonePosition_ = 0;
};

}  // namespace platform
