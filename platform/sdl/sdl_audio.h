// The window's sound: the game's mixer played through SDL's audio device, mixed on SDL's audio
// thread block by block as the sound card asks for it.
#pragma once

namespace platform {

class SoundDevice;

// The machine's default playback device, fed 16-bit stereo at 44100 Hz (SDL converts to what
// the card takes); null when there is none (no sound card, no sound server): the game then
// runs silent.
SoundDevice* OpenSdlSound();
// Stops the callback, then frees the device; its buffers and voices must be released first.
void CloseSdlSound(SoundDevice* device);

}  // namespace platform
