// Sound output on OpenAL Soft, shaped like the little of DirectSound 8 the sound bank uses:
// a device, one buffer of decoded PCM per loaded sound, and voices that share a buffer's data
// with their own position and state.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

class SoundDevice;
class SoundBuffer;
class SoundVoice;

// The wave format of a buffer: PCM, 1 or 2 channels of 8 or 16 bits.
struct SoundFormat {
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;       // channels * bitsPerSample / 8
    uint32_t avgBytesPerSec = 0;   // blockAlign * samplesPerSec
};

// The largest buffer the device takes, as on DirectSound.
constexpr uint32_t kMaxSoundBufferBytes = 0x0FFFFFFF;

// The machine's default playback device, or null when none can be opened (no sound card, no
// server): the game then runs silent. `stereoPlaysDirect`: this OpenAL plays a stereo buffer's
// channels straight to the outputs (the browser's does), so the direct-channels extension is
// not needed for full level.
SoundDevice* OpenDefaultSoundDevice(bool stereoPlaysDirect = false);
// A loopback device that mixes only when asked (44100 Hz stereo 16-bit), for the headless
// back end; null when the loopback extension is missing. The same plays give the same samples.
SoundDevice* OpenLoopbackSoundDevice(int sampleRate);
// Mixes the next `frames` stereo frames of a loopback device into `out` (2 * frames samples).
void RenderLoopback(SoundDevice* device, int16_t* out, int frames);
// Every buffer and voice of the device must be released first.
void CloseSoundDevice(SoundDevice* device);

// A buffer of `bytes` bytes of PCM copied from `data`, in `format`; only whole frames are
// heard. Null when the device refuses the format or has no room.
SoundBuffer* CreateSoundBuffer(SoundDevice* device, const SoundFormat& format,
                               const uint8_t* data, uint32_t bytes);
// The size the buffer was created with, in bytes of its own format.
uint32_t SoundBufferBytes(const SoundBuffer* buffer);
// Voices must be released before their buffer.
void ReleaseSoundBuffer(SoundBuffer* buffer);

// A voice that plays the buffer's data with its own position and state; null on failure.
SoundVoice* DuplicateSoundBuffer(SoundBuffer* buffer);
void ReleaseSoundVoice(SoundVoice* voice);
// Stop, pan to the centre (both channels at full level), rewind, play once. Allocates nothing.
void PlayVoice(SoundVoice* voice);
bool VoicePlaying(const SoundVoice* voice);
// Frames of the buffer played so far since the voice's latest start.
uint32_t VoicePosition(const SoundVoice* voice);

}  // namespace platform
