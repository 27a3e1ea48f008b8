// The mix of the voices and the tone, block by block, in the arithmetic mixer.h states.
#include "platform/mixer/mixer.h"

#include <algorithm>
#include <cstring>

namespace platform {

// The voice takes the lowest free slot, stopped at the start. Only the pointer is kept, so the
// sound must stay alive until RemoveVoice.
int Mixer::AddVoice(const MixSound* sound) {
    if (!sound) return -1;
    for (int i = 0; i < kVoices; ++i) {
        if (voices_[i].sound) continue;
        voices_[i] = Voice{sound, 0, false};
        voicesInUse_ = std::max(voicesInUse_, i + 1);
        return i;
    }
    return -1;
}

// voicesInUse_ is one past the highest taken slot: with slots 0 and 2 taken, removing 2 drops it
// from 3 to 1, while removing 0 leaves it at 3.
void Mixer::RemoveVoice(int voice) {
    if (voice < 0 || voice >= kVoices) return;
    voices_[voice] = Voice{};
    while (voicesInUse_ > 0 && !voices_[voicesInUse_ - 1].sound) --voicesInUse_;
}

void Mixer::Play(int voice) {
    if (voice < 0 || voice >= kVoices || !voices_[voice].sound) return;
    voices_[voice].position = 0;
    voices_[voice].playing = voices_[voice].sound->frames > 0;
}

bool Mixer::Playing(int voice) const { return voice >= 0 && voice < kVoices && voices_[voice].playing; }

uint32_t Mixer::Position(int voice) const {
    return voice >= 0 && voice < kVoices ? voices_[voice].position : 0;
}

void Mixer::PlayTone(uint32_t frequency, uint32_t frames) {
    toneFrequency_ = frequency;
    toneFrames_ = frames;
    tonePosition_ = 0;
}

void Mixer::Mix(int16_t* out, int frames) {
    // The sums of one block live on the stack: a callback's block is cut into these.
    constexpr int kBlock = 256;
    while (frames > 0) {
        const int n = std::min(frames, kBlock);
        MixBlock(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void Mixer::MixBlock(int16_t* out, int frames) {
    // Holds kBlock stereo frames of Mix; the two sizes must change together.
    int32_t sum[2 * 256];
    const int samples = 2 * frames;
    std::memset(sum, 0, sizeof(int32_t) * samples);
    for (int v = 0; v < voicesInUse_; ++v) {
        Voice& voice = voices_[v];
        if (!voice.playing) continue;
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(frames), voice.sound->frames - voice.position);
        // A sound with a source may be filled only in part, so the frames about to be read are
        // made ready first.
        if (voice.sound->source && voice.position + n > voice.sound->ready) voice.sound->source->FillTo(voice.position + n);
        const int16_t* from = voice.sound->samples + 2 * static_cast<size_t>(voice.position);
        for (uint32_t i = 0; i < 2 * n; ++i) sum[i] += from[i];
        voice.position += n;
        if (voice.position == voice.sound->frames) voice.playing = false;
    }
    const uint32_t tone = std::min<uint32_t>(static_cast<uint32_t>(frames), toneFrames_ - tonePosition_);
    for (uint32_t i = 0; i < tone; ++i) {
        // Counts half periods from the tone's start, so the wave runs on unbroken across blocks.
        // At a frequency of kMixRate / 100, frames 0 to 49 give 0 (high) and 50 to 99 give 1
        // (low). 64 bits keep the product from overflowing.
        const uint64_t halves = 2ull * (tonePosition_ + i) * toneFrequency_ / kMixRate;
        const int32_t level = (halves & 1) ? -kToneLevel : kToneLevel;
        sum[2 * i] += level;
        sum[2 * i + 1] += level;
    }
    tonePosition_ += tone;
    // Clamped only once everything is added: 30000 + 10000 - 20000 comes out as 20000, where
    // clamping at each step would give 12767.
    for (int i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
}

}  // namespace platform
