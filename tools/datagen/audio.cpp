// The music and the two effects, synthesised from simple chip-style voices: band-limited
// squares, a triangle bass, and noise drums. Everything is computed in double precision from
// fixed note tables and a fixed noise seed, so every build makes the same samples.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/datagen/datagen.h"
#include "sound/wav_writer.h"
#include "tools/datagen/ogg_encoder.h"

namespace datagen {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
// Tempo 90: a beat is 29400 samples, a sixteenth 7350, four measures 470400.
constexpr int kStep = kRate * 60 / 90 / 4;
constexpr int kSteps = 64;
constexpr int kMusicFrames = kStep * kSteps;

double MidiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Deterministic white noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

// Smooths the step of a naive square at a phase discontinuity (polyBLEP).
double Blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// A square of the given duty at phase t (0..1), band-limited, with its mean removed so a
// narrow pulse adds no offset.
double Square(double t, double dt, double duty) {
    double v = t < duty ? 1.0 : -1.0;
    v += Blep(t, dt);
    double t2 = t - duty;
    if (t2 < 0.0) t2 += 1.0;
    v -= Blep(t2, dt);
    return v - (2.0 * duty - 1.0);
}

double Triangle(double t) { return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t; }

// Attack, decay to a sustain level while the gate is open, then a release to silence.
double Envelope(double time, double gate, double attack, double decay, double sustain,
                double release) {
    auto held = [&](double s) {
        if (s < attack) return s / attack;
        return sustain + (1.0 - sustain) * std::exp(-(s - attack) / decay);
    };
    if (time < gate) return held(time);
    const double after = time - gate;
    if (after >= release) return 0.0;
    return held(gate) * (1.0 - after / release);
}

struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(int frames) : left(frames, 0.0), right(frames, 0.0) {}
    void Add(int frame, double v, double pan) {  // pan -1 left .. +1 right
        if (frame < 0 || frame >= int(left.size())) return;
        left[frame] += v * (1.0 - pan) * 0.5;
        right[frame] += v * (1.0 + pan) * 0.5;
    }
};

struct Note {
    int step;
    int length;  // sixteenths
    int midi;
};

enum class Voice {
    Lead,
    Arp,
    Bass
};

void PlayNote(Stereo& mix, const Note& note, Voice voice) {
    const double hz = MidiHz(note.midi);
    const double dt = hz / kRate;
    const int start = note.step * kStep;
    const double gate = (note.length * kStep - kStep * 0.25) / kRate;
    double attack = 0.004, decay = 0.09, sustain = 0.55, release = 0.05, level = 0.26;
    double pan = -0.1;
    if (voice == Voice::Arp) {
        attack = 0.002, decay = 0.05, sustain = 0.0, release = 0.02, level = 0.06, pan = 0.45;
    } else if (voice == Voice::Bass) {
        attack = 0.003, decay = 0.12, sustain = 0.7, release = 0.04, level = 0.34, pan = 0.0;
    }
    const int frames = int((gate + release) * kRate) + 1;
    double phase = 0.0;
    double low = 0.0;  // one-pole low-pass that takes the edge off the lead
    for (int i = 0; i < frames; ++i) {
        const double time = double(i) / kRate;
        double v;
        if (voice == Voice::Bass) {
            v = Triangle(phase);
            phase += dt;
        } else if (voice == Voice::Arp) {
            v = Square(phase, dt, 0.5);
            phase += dt;
        } else {
            // A gentle vibrato that comes in on held notes.
            const double depth = time > 0.15 ? 0.004 * std::min(1.0, (time - 0.15) / 0.1) : 0.0;
            const double step = dt * (1.0 + depth * std::sin(2.0 * kPi * 5.5 * time));
            v = Square(phase, step, 0.25);
            phase += step;
            low += (v - low) * 0.45;
            v = low;
        }
        if (phase >= 1.0) phase -= 1.0;
        mix.Add(start + i, v * level * Envelope(time, gate, attack, decay, sustain, release), pan);
    }
}

enum class Drum {
    Kick,
    Snare,
    Hat
};

void PlayDrum(Stereo& mix, int step, Drum drum, double level, Noise& noise) {
    const int start = step * kStep;
    if (drum == Drum::Kick) {
        // A sine swept down from 130 Hz to 48 Hz, starting at phase 0 so it starts quietly.
        double phase = 0.0;
        for (int i = 0; i < kRate / 4; ++i) {
            const double t = double(i) / kRate;
            const double hz = 48.0 + 82.0 * std::exp(-t / 0.03);
            phase += hz / kRate;
            const double amp = std::min(1.0, t / 0.001) * std::exp(-t / 0.07);
            mix.Add(start + i, level * amp * std::sin(2.0 * kPi * phase), 0.0);
        }
    } else if (drum == Drum::Snare) {
        double phase = 0.0, prev = 0.0;
        for (int i = 0; i < kRate / 5; ++i) {
            const double t = double(i) / kRate;
            const double n = noise.Next();
            const double bright = n - prev;  // first difference: a brighter rattle
            prev = n;
            phase += 190.0 / kRate;
            const double amp = std::min(1.0, t / 0.001);
            const double v = 0.6 * bright * std::exp(-t / 0.05) +
                             0.5 * std::sin(2.0 * kPi * phase) * std::exp(-t / 0.03);
            mix.Add(start + i, level * amp * v, 0.1);
        }
    } else {
        double prev = 0.0;
        for (int i = 0; i < kRate / 20; ++i) {
            const double t = double(i) / kRate;
            const double n = noise.Next();
            const double v = (n - prev) * 0.5;
            prev = n;
            mix.Add(start + i, level * std::min(1.0, t / 0.0005) * std::exp(-t / 0.012) * v, -0.3);
        }
    }
}

// C, A minor, F, G: one chord a measure, the last leading back to the first.
constexpr int kChordRoots[4] = {36, 33, 41, 43};  // C2, A1, F2, G2
constexpr int kChordTones[4][3] = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7}, {0, 4, 7}};

// clang-format off
constexpr Note kMelody[] = {
    {0, 2, 64},  {2, 2, 67},  {4, 4, 72},  {8, 2, 71},  {10, 2, 69}, {12, 4, 67},
    {16, 2, 69}, {18, 2, 72}, {20, 4, 76}, {24, 2, 74}, {26, 2, 72}, {28, 4, 69},
    {32, 2, 65}, {34, 2, 69}, {36, 2, 72}, {38, 2, 69}, {40, 3, 74}, {43, 1, 72},
    {44, 4, 69}, {48, 3, 71}, {51, 1, 69}, {52, 2, 67}, {54, 2, 65}, {56, 2, 64},
    {58, 2, 62}, {60, 2, 59},
};
// clang-format on

std::vector<double> Interleave(const Stereo& mix) {
    std::vector<double> out(mix.left.size() * 2);
    for (size_t i = 0; i < mix.left.size(); ++i) {
        out[2 * i] = mix.left[i];
        out[2 * i + 1] = mix.right[i];
    }
    return out;
}

// Scales to the given peak and fades the last few milliseconds to exact silence, so a voice
// that stops at its end makes no click.
void Finish(std::vector<double>& samples, int channels, double peak, int fadeFrames) {
    double top = 0.0;
    for (double v : samples) top = std::max(top, std::fabs(v));
    const double gain = top > 0.0 ? peak / top : 1.0;
    const int frames = int(samples.size()) / channels;
    for (int f = 0; f < frames; ++f) {
        const int left = frames - 1 - f;
        const double fade = left < fadeFrames ? double(left) / fadeFrames : 1.0;
        for (int c = 0; c < channels; ++c) samples[size_t(f) * channels + c] *= gain * fade;
    }
}

}  // namespace


namespace {

// 16-bit PCM of samples from -1 to 1.
Bytes EncodeEffect(const std::vector<double>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        pcm[i] = int16_t(std::lround(std::clamp(samples[i], -1.0, 1.0) * 32767.0));
    }
    return EncodeWav(pcm, 1, kRate);
}

}  // namespace

Bytes MakeMusic() {
    Stereo mix(kMusicFrames);
    Noise noise(0x1234567u);
    for (const Note& note : kMelody) PlayNote(mix, note, Voice::Lead);
    for (int measure = 0; measure < 4; ++measure) {
        const int root = kChordRoots[measure];
        const int base = measure * 16;
        // Bass: root and octave in eighths, with a walk up on the last eighth of the measure.
        for (int e = 0; e < 8; ++e) {
            if (measure == 3 && e == 7) break;  // let the end of the loop ring out
            int note = root + (e % 2 == 1 ? 12 : 0);
            if (e == 7) note = root + kChordTones[measure][2];
            PlayNote(mix, {base + 2 * e, 2, note}, Voice::Bass);
        }
        // Arpeggio: the chord's tones around the fifth octave, rising and falling in
        // sixteenths.
        static constexpr int kPattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
        const int arpRoot = 72 + root % 12 - (72 + root % 12 > 76 ? 12 : 0);
        for (int s = 0; s < 16; ++s) {
            if (measure == 3 && s >= 12) break;
            const int i = kPattern[s % 8];
            const int note = arpRoot + (i == 3 ? 12 : kChordTones[measure][i]);
            PlayNote(mix, {base + s, 1, note}, Voice::Arp);
        }
        // Drums: kick on one, the "and" of two and three; snare on two and four; hats on
        // every eighth.
        const bool last = measure == 3;
        PlayDrum(mix, base + 0, Drum::Kick, 0.9, noise);
        PlayDrum(mix, base + 6, Drum::Kick, 0.6, noise);
        PlayDrum(mix, base + 8, Drum::Kick, 0.9, noise);
        PlayDrum(mix, base + 4, Drum::Snare, 0.45, noise);
        PlayDrum(mix, base + 12, Drum::Snare, 0.45, noise);
        if (last) {
            PlayDrum(mix, base + 13, Drum::Snare, 0.3, noise);
            PlayDrum(mix, base + 14, Drum::Snare, 0.22, noise);
        }
        for (int h = 0; h < 16; h += 2) {
            if (last && h >= 14) break;
            PlayDrum(mix, base + h, Drum::Hat, h % 4 == 2 ? 0.35 : 0.2, noise);
        }
    }
    std::vector<double> samples = Interleave(mix);
    Finish(samples, 2, 0.7, kRate / 100);
    Bytes ogg = EncodeOgg(samples, 2, kRate);
    if (ogg.empty()) Fail("vorbis encoder setup");
    return ogg;
}

Bytes MakeChangeEffect() {
    // A quick rising blip, G5 then C6, on a short tick: the belt clicks over.
    const int frames = kRate * 11 / 100;
    std::vector<double> s(frames, 0.0);
    Noise noise(0xBE17u);
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const bool second = t >= 0.04;
        const double hz = second ? MidiHz(84) : MidiHz(79);
        const double local = second ? t - 0.04 : t;
        phase += hz / kRate;
        if (phase >= 1.0) phase -= 1.0;
        const double amp = std::min(1.0, local / 0.002) * std::exp(-local / (second ? 0.03 : 0.02));
        s[i] = 0.5 * amp * Square(phase, hz / kRate, 0.25);
        if (t < 0.003) s[i] += 0.35 * noise.Next() * (1.0 - t / 0.003);
    }
    Finish(s, 1, 0.6, kRate / 200);
    return EncodeEffect(s);
}

Bytes MakeHitEffect() {
    // A soft low thud swept down from 170 Hz, with a short bright click on top.
    const int frames = kRate / 5;
    std::vector<double> s(frames, 0.0);
    Noise noise(0x7417u);
    double phase = 0.0, prev = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double hz = 55.0 + 115.0 * std::exp(-t / 0.025);
        phase += hz / kRate;
        s[i] = std::min(1.0, t / 0.001) * std::exp(-t / 0.05) * std::sin(2.0 * kPi * phase);
        const double n = noise.Next();
        if (t < 0.006) s[i] += 0.45 * (n - prev) * (1.0 - t / 0.006);
        prev = n;
    }
    Finish(s, 1, 0.75, kRate / 100);
    return EncodeEffect(s);
}

}  // namespace datagen
