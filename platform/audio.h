// Sound output on OpenAL Soft, shaped like the little of DirectSound 8 the sound bank uses:
// a device, one buffer of decoded PCM per loaded sound, and voices that share a buffer's data
// with their own position and state.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

class SoundDevice;

// The machine's default playback device, or null when none can be opened (no sound card, no
// server): the game then runs silent.
SoundDevice* OpenDefaultSoundDevice();
// A loopback device that mixes only when asked (44100 Hz stereo 16-bit), for the headless
// back end; null when the loopback extension is missing.
SoundDevice* OpenLoopbackSoundDevice(int sampleRate);
// Mixes the next `frames` stereo frames of a loopback device into `out` (2 * frames samples).
void RenderLoopback(SoundDevice* device, int16_t* out, int frames);
void CloseSoundDevice(SoundDevice* device);

// A short square-wave tone through the device the sound service opened last; silent when
// there is none. Stands in for the system beep.
void Beep(uint32_t frequency, uint32_t durationMs);

}  // namespace platform
