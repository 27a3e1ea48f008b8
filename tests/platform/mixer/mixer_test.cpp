// The mixer's arithmetic, sample by sample: how a file's PCM becomes a sound, how voices and the
// tone sum and clip, and that a sound at another rate keeps its pitch and level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/mixer/mixer.h"

namespace {

using platform::kMixRate;
using platform::Mixer;
using platform::MixSound;
using platform::NewMixSound;

// Writes each sample low byte first whatever the host's byte order: 300 becomes 2C 01 and -2
// becomes FE FF.
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return out;
}

// The byte buffer is gone when this returns, so the tests rely on the sound keeping samples of its
// own. The caller owns the result, which is null if NewMixSound refuses the format.
std::unique_ptr<MixSound> Sound16(const std::vector<int16_t>& samples, int channels, uint32_t rate = kMixRate) {
    const std::vector<uint8_t> bytes = Bytes16(samples);
    return std::unique_ptr<MixSound>(NewMixSound(bytes.data(), static_cast<uint32_t>(bytes.size()), channels, 16, rate));
}

// A stereo sound holding one value on each channel for `frames` frames.
std::unique_ptr<MixSound> Constant(int16_t left, int16_t right, int frames) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(left);
        samples.push_back(right);
    }
    return Sound16(samples, 2);
}

// A frame is two samples, left then right. The buffer starts at 12345 so that a sample the mixer
// fails to write shows up; the checks for silence therefore prove that zeros are really written.
std::vector<int16_t> Mix(Mixer& mixer, int frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames), 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

// Takes the sum in 32 bits, before it is cut to 16: 30000 + 10000 arrives as 40000 and leaves as
// 32767, where a plain cast would wrap to a negative value.
int16_t Clip(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

TEST(MixSound, EveryFormatBecomesStereo16AtTheMixRate) {
    struct Case {
        const char* what;
        std::vector<uint8_t> pcm;
        int channels, bits;
        std::vector<int16_t> frames;  // left, right, ...
    };
    // Eight-bit samples are unsigned with silence at 128, so 255 becomes 127 * 256 = 32512 and 0
    // becomes -32768. Mono is copied to both channels. Only whole frames count: six bytes of
    // 16-bit stereo hold one frame of four bytes, and the last two are dropped.
    const Case cases[] = {
        {"mono 16", Bytes16({-32768, 0, 32767}), 1, 16, {-32768, -32768, 0, 0, 32767, 32767}},
        {"stereo 16", Bytes16({1, -2, 300, -400}), 2, 16, {1, -2, 300, -400}},
        {"mono 8", {0, 128, 255}, 1, 8, {(0 - 128) * 256, (0 - 128) * 256, 0, 0, (255 - 128) * 256, (255 - 128) * 256}},
        {"stereo 8", {1, 254}, 2, 8, {(1 - 128) * 256, (254 - 128) * 256}},
        // A trailing part of a frame is never heard.
        {"mono 16, odd byte", {0x10, 0x00, 0x20}, 1, 16, {16, 16}},
        {"stereo 16, part of a frame", {5, 0, 6, 0, 7, 0}, 2, 16, {5, 6}},
        {"stereo 8, odd byte", {128, 129, 130}, 2, 8, {0, 256}},
    };
    for (const Case& c : cases) {
        // Passing kMixRate leaves no rate to convert, which is why the samples can be compared
        // exactly.
        std::unique_ptr<MixSound> sound(NewMixSound(c.pcm.data(), static_cast<uint32_t>(c.pcm.size()), c.channels, c.bits, kMixRate));
        ASSERT_NE(sound, nullptr) << c.what;
        ASSERT_EQ(sound->frames, c.frames.size() / 2) << c.what;
        EXPECT_TRUE(std::equal(c.frames.begin(), c.frames.end(), sound->samples)) << c.what;
    }
}

TEST(MixSound, UnplayableFormatsAreRefused) {
    const std::vector<uint8_t> pcm(64, 0x40);
    struct Case {
        const char* what;
        uint32_t bytes;
        int channels, bits;
        uint32_t rate;
    };
    // Each row spoils one thing. The byte count may be fine in itself and still too small for the
    // format: 3 bytes do not fill one 4-byte frame of 16-bit stereo.
    const Case cases[] = {
        {"0 channels", 64, 0, 16, kMixRate},
        {"3 channels", 64, 3, 16, kMixRate},
        {"12 bits", 64, 1, 12, kMixRate},
        {"24 bits", 64, 2, 24, kMixRate},
        {"rate 0", 64, 1, 16, 0},
        {"no whole frame", 3, 2, 16, kMixRate},
        {"no bytes", 0, 1, 8, kMixRate},
        // libsamplerate converts by factors from 1/256 to 256.
        {"rate too low to convert", 64, 1, 16, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewMixSound(pcm.data(), c.bytes, c.channels, c.bits, c.rate), nullptr) << c.what;
    EXPECT_EQ(NewMixSound(nullptr, 64, 1, 16, kMixRate), nullptr);
}

TEST(Mixer, VoicesSumAndTheSumClips) {
    struct Case {
        int16_t a, b;
    };
    // The pairs cover sums inside the range, past either end and exactly on it: 20000 + 12767 is
    // 32767 and must pass unchanged. The right channel uses -a / 2, so the channels clip
    // independently: for 30000 and 10000 the left clips at 32767 while the right is -5000.
    for (const Case& c : {Case{1000, 2000}, Case{30000, 10000}, Case{-30000, -10000}, Case{32767, -32768},
                          Case{-32768, -32768}, Case{20000, 12767}}) {
        std::unique_ptr<MixSound> first = Constant(c.a, static_cast<int16_t>(-c.a / 2), 10);
        std::unique_ptr<MixSound> second = Constant(c.b, c.b, 10);
        // The mixer is handed plain pointers while the unique_ptrs keep ownership. Declared after
        // the sounds, it is destroyed before them.
        Mixer mixer;
        mixer.Play(mixer.AddVoice(first.get()));
        mixer.Play(mixer.AddVoice(second.get()));
        // Two frames more than the sounds hold: samples 20 to 23 lie past their end and must be
        // silent.
        const std::vector<int16_t> out = Mix(mixer, 12);
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(out[2 * i], Clip(c.a + c.b)) << c.a << " + " << c.b;
            ASSERT_EQ(out[2 * i + 1], Clip(-c.a / 2 + c.b)) << c.a << " + " << c.b;
        }
        EXPECT_EQ(out[20], 0);
        EXPECT_EQ(out[23], 0);
    }
    // Eight voices at 5000 sum to 40000, which clips, on both channels.
    std::unique_ptr<MixSound> loud = Constant(5000, -5000, 4);
    Mixer mixer;
    // One sound can feed many voices at once.
    for (int v = 0; v < 8; ++v) mixer.Play(mixer.AddVoice(loud.get()));
    const std::vector<int16_t> out = Mix(mixer, 4);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768}));
}

TEST(Mixer, AVoicePlaysOnceFromItsFirstFrameAndRestartsThere) {
    std::vector<int16_t> ramp;
    // The ramp starts at 7, not 0, so its first frame can be told from silence, and each frame has
    // its own value, which shows exactly where playback stands.
    for (int i = 0; i < 100; ++i) ramp.push_back(static_cast<int16_t>(100 * i + 7));
    std::unique_ptr<MixSound> sound = Sound16(ramp, 1);
    Mixer mixer;
    const int voice = mixer.AddVoice(sound.get());
    EXPECT_FALSE(mixer.Playing(voice));
    EXPECT_EQ(Mix(mixer, 5), std::vector<int16_t>(10, 0));  // added is not playing

    mixer.Play(voice);
    std::vector<int16_t> out = Mix(mixer, 30);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(out[2 * i], ramp[i]) << i;
    EXPECT_EQ(mixer.Position(voice), 30u);
    mixer.Play(voice);  // restarts, it does not add a second copy
    EXPECT_EQ(mixer.Position(voice), 0u);
    // Asks for 20 frames beyond the sound's 100. The voice then stops by itself, and its position
    // stays at the sound's length and does not return to 0.
    out = Mix(mixer, 120);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i + 1], ramp[i]) << i;
    for (int i = 100; i < 120; ++i) ASSERT_EQ(out[2 * i], 0) << i;
    EXPECT_FALSE(mixer.Playing(voice));
    EXPECT_EQ(mixer.Position(voice), 100u);
}

// The same plays at the same frames give the same samples whatever blocks the output asks for.
TEST(Mixer, TheBlockSizeChangesNoSample) {
    std::vector<int16_t> a, b;
    for (int i = 0; i < 3000; ++i) {
        a.push_back(static_cast<int16_t>((i * 37) % 20000 - 10000));
        a.push_back(static_cast<int16_t>((i * 53) % 30000 - 15000));
        // Alternating 25000 and -25000 makes the mix clip often: with the tone's 8192 added it
        // already reaches 33192. A change in how sums are clipped between blocks would thus be
        // seen.
        b.push_back(static_cast<int16_t>(i % 2 ? 25000 : -25000));
    }
    std::unique_ptr<MixSound> stereo = Sound16(a, 2);
    std::unique_ptr<MixSound> mono = Sound16(b, 1);
    struct Play {
        int frame, voice;  // voice 2 is the tone
    };
    // Must stay sorted by frame, since run only moves forward. The list has starts one frame
    // apart, two at the same frame, and restarts of voices still sounding, such as voice 1 at 1500
    // after its start at 300.
    const Play plays[] = {{0, 0}, {300, 1}, {301, 0}, {700, 2}, {1500, 1}, {1500, 0}, {4000, 1}};
    // Plays the whole list on a new mixer and returns 8000 frames. Blocks are shortened so that
    // each play falls on its exact frame: with blocks of 256 the first 300 frames are mixed as 256
    // and 44.
    auto run = [&](int block) {
        Mixer mixer;
        const int voices[2] = {mixer.AddVoice(stereo.get()), mixer.AddVoice(mono.get())};
        std::vector<int16_t> out;
        int frame = 0;
        for (const Play& p : plays) {
            while (frame < p.frame) {
                const int n = std::min(block, p.frame - frame);
                const std::vector<int16_t> part = Mix(mixer, n);
                out.insert(out.end(), part.begin(), part.end());
                frame += n;
            }
            if (p.voice == 2) {
                mixer.PlayTone(3000, 441);
            } else {
                mixer.Play(voices[p.voice]);
            }
        }
        // After the last play, at frame 4000, the remaining 4000 frames are mixed in one call.
        // Voice 1 ends at frame 7000, so the output finishes in silence.
        const std::vector<int16_t> rest = Mix(mixer, 8000 - frame);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    const std::vector<int16_t> whole = run(8000);
    ASSERT_EQ(whole.size(), 16000u);
    // Where only voice 0 plays, the output is its sound.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(whole[2 * i], a[2 * i]) << i;
    for (int block : {1, 7, 256, 257, 1000}) EXPECT_EQ(run(block), whole) << block;
}

TEST(Mixer, TheToneIsASquareWaveAtAQuarterOfFullScale) {
    std::unique_ptr<MixSound> sound = Constant(1000, -30000, 2000);
    Mixer mixer;
    const uint32_t frames = kMixRate * 20 / 1000;
    mixer.PlayTone(1000, frames);
    std::vector<int16_t> out = Mix(mixer, 1000);
    for (uint32_t k = 0; k < frames; ++k) {
        // The quotient counts the half periods gone by at frame k; even ones are high and odd ones
        // low, so the tone begins high. The level 8192 is a quarter of 32768.
        const int16_t level = (2ull * k * 1000 / kMixRate) % 2 == 0 ? 8192 : -8192;
        ASSERT_EQ(out[2 * k], level) << k;
        ASSERT_EQ(out[2 * k + 1], level) << k;
    }
    for (uint32_t k = frames; k < 1000; ++k) ASSERT_EQ(out[2 * k], 0) << k;

    // A new tone starts at its first frame and sums with the voices like one.
    mixer.PlayTone(3000, 100);
    // The second call replaces the first tone; were the two summed, the level would be 16384. With
    // the voice the left channel moves between 9192 and -7192, and the right reaches -38192, which
    // clips to -32768.
    mixer.PlayTone(3000, 100);
    mixer.Play(mixer.AddVoice(sound.get()));
    out = Mix(mixer, 100);
    for (uint32_t k = 0; k < 100; ++k) {
        const int32_t level = (2ull * k * 3000 / kMixRate) % 2 == 0 ? 8192 : -8192;
        ASSERT_EQ(out[2 * k], Clip(1000 + level)) << k;
        ASSERT_EQ(out[2 * k + 1], Clip(-30000 + level)) << k;
    }
}

TEST(Mixer, TheVoiceTableIsFixed) {
    std::unique_ptr<MixSound> sound = Constant(1, 1, 1);
    Mixer mixer;
    std::vector<int> voices;
    for (int i = 0; i < Mixer::kVoices; ++i) voices.push_back(mixer.AddVoice(sound.get()));
    EXPECT_TRUE(std::all_of(voices.begin(), voices.end(), [](int v) { return v >= 0; }));
    EXPECT_EQ(mixer.AddVoice(sound.get()), -1);
    EXPECT_EQ(mixer.AddVoice(nullptr), -1);
    // Removing a voice frees its place, and the next AddVoice hands out the same number again, so
    // an old number must not be used after its removal.
    mixer.RemoveVoice(voices[100]);
    EXPECT_EQ(mixer.AddVoice(sound.get()), voices[100]);
    // Every voice playing at once: 256 times 1.
    for (int v : voices) mixer.Play(v);
    // The expected 256 is one unit from each voice, so it holds only while kVoices is 256.
    EXPECT_EQ(Mix(mixer, 1), (std::vector<int16_t>{256, 256}));
}

// A sine of `hz` at `rate` on the left, silence on the right.
std::unique_ptr<MixSound> Sine(uint32_t rate, double hz, int frames) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        // Half of full scale, so small overshoots from the rate conversion do not clip and disturb
        // the level measured later.
        samples.push_back(static_cast<int16_t>(std::lrint(16384 * std::sin(2 * M_PI * hz * i / rate))));
        samples.push_back(0);
    }
    return Sound16(samples, 2, rate);
}

TEST(MixSound, AnotherRateIsConvertedKeepingPitchAndLevel) {
    for (uint32_t rate : {11025u, 22050u, 32000u, 48000u}) {
        const int frames = static_cast<int>(rate / 2);  // half a second
        std::unique_ptr<MixSound> sound = Sine(rate, 440, frames);
        ASSERT_NE(sound, nullptr) << rate;
        EXPECT_NEAR(sound->frames, static_cast<double>(frames) * kMixRate / rate, 1) << rate;
        // Away from the ends: the level of the sine, the right channel silent, the pitch.
        double power = 0;
        int crossings = 0, loudestRight = 0;
        // Skips 2205 frames at each end, where the conversion has no signal on one side to work
        // from. Starting above 0 also keeps the look back at frame i - 1 inside the sound.
        const uint32_t from = 2205, to = sound->frames - 2205;
        for (uint32_t i = from; i < to; ++i) {
            const double s = sound->samples[2 * i];
            power += s * s;
            loudestRight = std::max(loudestRight, std::abs(sound->samples[2 * i + 1] + 0));
            // Counts changes of sign on the left channel. A sine has two in each cycle, hence the
            // division by 2 and by the seconds measured to get the pitch in hertz.
            crossings += (sound->samples[2 * (i - 1)] < 0) != (s < 0);
        }
        const double rms = std::sqrt(power / (to - from));
        // The root mean square of a sine is its peak over the square root of 2, here about 11585,
        // with about 164 allowed either way.
        EXPECT_NEAR(rms, 16384 / std::sqrt(2.0), 16384 * 0.01) << rate;
        EXPECT_LE(loudestRight, 2) << rate;
        const double seconds = (to - from) / static_cast<double>(kMixRate);
        EXPECT_NEAR(crossings / 2.0 / seconds, 440, 3) << rate;

        // Once made, the sound is what plays: the same samples at every play.
        std::unique_ptr<MixSound> again = Sine(rate, 440, frames);
        ASSERT_EQ(again->frames, sound->frames);
        EXPECT_TRUE(std::equal(sound->samples, sound->samples + 2 * sound->frames, again->samples)) << rate;
        Mixer mixer;
        const int voice = mixer.AddVoice(sound.get());
        for (int play = 0; play < 2; ++play) {
            mixer.Play(voice);
            // The converted samples must come out of the mixer unaltered, and the second round
            // shows that a voice which ran to its end plays again in full.
            const std::vector<int16_t> out = Mix(mixer, static_cast<int>(sound->frames));
            ASSERT_TRUE(std::equal(out.begin(), out.end(), sound->samples)) << rate;
        }
    }
}

}  // namespace
