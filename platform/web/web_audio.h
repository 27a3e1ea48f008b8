// The page's sound: the game's mixer streamed through Emscripten's OpenAL, used only as a queue
// of PCM blocks that Web Audio plays back to back at the mix's own rate.
#pragma once

namespace platform {

class SoundDevice;

// Null when the browser gives the page no audio context: the game then runs silent.
SoundDevice* OpenWebSound();
// Tops the queue up with the next blocks of the mix; once a frame, on the game's thread.
void PumpWebSound();
void CloseWebSound(SoundDevice* device);

}  // namespace platform
