// The sound device over the game's mixer: buffers hold the mixer's sounds, voices its voice
// slots, and every change to what plays is made under the output's lock.
#include "platform/audio.h"

#include <algorithm>

#include "platform/mixer/mixer.h"

namespace platform {

namespace {

// A buffer's PCM as it streams in, and its sound's frames converted as far as it goes.
class Streamed final : public MixSoundSource {
public:
    Streamed(MixSound* sound, const SoundFormat& format, uint8_t* pcm, uint32_t bytes, uint32_t have,
             SoundStream* stream)
        : sound_(sound), format_(format), pcm_(pcm), bytes_(bytes), have_(have), stream_(stream) {
        sound_->source = this;
        Convert();
    }
    ~Streamed() {
        delete stream_;
        delete[] pcm_;
    }
    Streamed(const Streamed&) = delete;
    Streamed& operator=(const Streamed&) = delete;

    void FillTo(uint32_t frames) override { DecodeTo(frames * format_.blockAlign); }
    // Decodes on to byte `want` at least, or to the end.
    void DecodeTo(uint32_t want) {
        if (done()) return;
        want = std::min(want, bytes_);
        while (have_ < want && stream_) {
            const uint32_t had = have_;
            have_ = std::min(stream_->Decode(pcm_, have_, want), bytes_);
            // At its end the rest stays zero, as in a sound decoded whole.
            if (have_ == had) Finish();
        }
        Convert();
    }
    bool done() const { return sound_->source == nullptr; }
    uint32_t have() const { return have_; }

private:
    void Finish() {
        delete stream_;
        stream_ = nullptr;
        have_ = bytes_;
    }
    void Convert() {
        const uint32_t frames = std::min(have_ / format_.blockAlign, sound_->frames);
        ConvertFrames(pcm_, format_.channels, format_.bitsPerSample, sound_->ready, frames, *sound_);
        sound_->ready = frames;
        if (frames == sound_->frames) {
            // All there: the PCM and the decoder are no longer needed.
            sound_->source = nullptr;
            delete stream_;
            stream_ = nullptr;
            delete[] pcm_;
            pcm_ = nullptr;
        }
    }

    MixSound* sound_;
    SoundFormat format_;
    uint8_t* pcm_;
    uint32_t bytes_;
    uint32_t have_;
    SoundStream* stream_;
};

}  // namespace

class SoundDevice {
public:
    Mixer mixer;
    SoundLock* lock = nullptr;
    Streamed* streams[kMaxStreams] = {};
};

class SoundBuffer {
public:
    SoundDevice* device = nullptr;
    MixSound* sound = nullptr;
    uint32_t bytes = 0;
    Streamed* streamed = nullptr;
};

class SoundVoice {
public:
    SoundDevice* device = nullptr;
    int slot = -1;
};

namespace {

SoundDevice* g_lastOpened = nullptr;

// The output's lock for the length of one change; none where the output mixes on this thread.
class Locked {
public:
    explicit Locked(const SoundDevice* device) : lock_(device->lock) {
        if (lock_) lock_->Lock();
    }
    ~Locked() {
        if (lock_) lock_->Unlock();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SoundLock* lock_;
};

}  // namespace

SoundDevice* NewSoundDevice(SoundLock* lock) {
    SoundDevice* device = new SoundDevice;
    device->lock = lock;
    g_lastOpened = device;
    return device;
}

void RenderSound(SoundDevice* device, int16_t* out, int frames) {
    if (device && frames > 0) device->mixer.Mix(out, frames);
}

SoundLock* SoundDeviceLock(const SoundDevice* device) { return device ? device->lock : nullptr; }

void CloseSoundDevice(SoundDevice* device) {
    if (!device) return;
    if (g_lastOpened == device) g_lastOpened = nullptr;
    delete device;
}

SoundBuffer* CreateSoundBuffer(SoundDevice* device, const SoundFormat& format,
                               const uint8_t* data, uint32_t bytes) {
    if (!device || bytes > kMaxSoundBufferBytes) return nullptr;
    // The conversion is the slow part, and touches nothing the output reads: no lock.
    MixSound* sound = NewMixSound(data, bytes, format.channels, format.bitsPerSample, format.samplesPerSec);
    if (!sound) return nullptr;
    SoundBuffer* buffer = new SoundBuffer;
    buffer->device = device;
    buffer->sound = sound;
    buffer->bytes = bytes;
    return buffer;
}

SoundBuffer* CreateStreamedSoundBuffer(SoundDevice* device, const SoundFormat& format, uint8_t* pcm,
                                       uint32_t bytes, uint32_t have, SoundStream* stream) {
    if (!device || device->lock || !pcm || !stream || bytes > kMaxSoundBufferBytes || have > bytes ||
        format.samplesPerSec != static_cast<uint32_t>(kMixRate) || (format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        format.blockAlign != format.channels * format.bitsPerSample / 8)
        return nullptr;
    Streamed** slot = std::find(device->streams, device->streams + kMaxStreams, nullptr);
    const uint32_t frames = bytes / format.blockAlign;  // a trailing part of a frame is never heard
    if (slot == device->streams + kMaxStreams || frames == 0) return nullptr;
    MixSound* sound = NewSilentMixSound(frames);
    if (!sound) return nullptr;
    sound->ready = 0;
    SoundBuffer* buffer = new SoundBuffer;
    buffer->device = device;
    buffer->sound = sound;
    buffer->bytes = bytes;
    buffer->streamed = new Streamed(sound, format, pcm, bytes, have, stream);
    *slot = buffer->streamed;
    return buffer;
}

bool StreamSoundsAhead(SoundDevice* device, uint32_t bytes) {
    if (!device) return false;
    for (Streamed* streamed : device->streams) {
        if (!streamed || streamed->done()) continue;
        streamed->DecodeTo(streamed->have() + bytes);
        return true;
    }
    return false;
}

uint32_t SoundBufferBytes(const SoundBuffer* buffer) { return buffer ? buffer->bytes : 0; }

void ReleaseSoundBuffer(SoundBuffer* buffer) {
    if (!buffer) return;
    // No voice plays it any more: the output no longer reads it.
    if (buffer->streamed) {
        std::replace(buffer->device->streams, buffer->device->streams + kMaxStreams, buffer->streamed,
                     static_cast<Streamed*>(nullptr));
        delete buffer->streamed;
    }
    delete buffer->sound;
    delete buffer;
}

SoundVoice* DuplicateSoundBuffer(SoundBuffer* buffer) {
    if (!buffer) return nullptr;
    int slot;
    {
        Locked locked(buffer->device);
        slot = buffer->device->mixer.AddVoice(buffer->sound);
    }
    if (slot < 0) return nullptr;
    SoundVoice* voice = new SoundVoice;
    voice->device = buffer->device;
    voice->slot = slot;
    return voice;
}

void ReleaseSoundVoice(SoundVoice* voice) {
    if (!voice) return;
    {
        Locked locked(voice->device);
        voice->device->mixer.RemoveVoice(voice->slot);
    }
    delete voice;
}

void PlayVoice(SoundVoice* voice) {
    if (!voice) return;
    Locked locked(voice->device);
    voice->device->mixer.Play(voice->slot);
}

bool VoicePlaying(const SoundVoice* voice) {
    if (!voice) return false;
    Locked locked(voice->device);
    return voice->device->mixer.Playing(voice->slot);
}

uint32_t VoicePosition(const SoundVoice* voice) {
    if (!voice) return 0;
    Locked locked(voice->device);
    return voice->device->mixer.Position(voice->slot);
}

void Beep(uint32_t frequency, uint32_t durationMs) {
    SoundDevice* device = g_lastOpened;
    // The system beep takes 37 to 32767 Hz; outside that it stays silent.
    if (!device || frequency < 37 || frequency > 32767 || durationMs == 0) return;
    if (durationMs > 2000) durationMs = 2000;
    Locked locked(device);
    device->mixer.PlayTone(frequency, static_cast<uint32_t>(kMixRate) * durationMs / 1000);
}

}  // namespace platform
