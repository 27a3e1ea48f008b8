// The sound device over the game's mixer: buffers hold the mixer's sounds, voices its voice
// slots, and every change to what plays is made under the output's lock.
#include "platform/audio.h"

#include "platform/mixer/mixer.h"

namespace platform {

class SoundDevice {
public:
    Mixer mixer;
    SoundLock* lock = nullptr;
};

class SoundBuffer {
public:
    SoundDevice* device = nullptr;
    MixSound* sound = nullptr;
    uint32_t bytes = 0;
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

uint32_t SoundBufferBytes(const SoundBuffer* buffer) { return buffer ? buffer->bytes : 0; }

void ReleaseSoundBuffer(SoundBuffer* buffer) {
    if (!buffer) return;
    // No voice plays it any more: the output no longer reads it.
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
