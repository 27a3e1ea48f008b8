// The page's sound: the game's mixer streamed through one AudioWorklet node, which plays its
// blocks back to back at the mix's own rate.
#pragma once

namespace platform {

class SoundDevice;

// Null when the browser gives the page no audio context: the game then runs silent.
SoundDevice* OpenWebSound();
// Tops the queue up with the next blocks of the mix; once a frame, on the game's thread.
void PumpWebSound();
// The whole output silent or not; the mix goes on either way.
void SetWebSoundMuted(bool muted);
void CloseWebSound(SoundDevice* device);

}  // namespace platform
