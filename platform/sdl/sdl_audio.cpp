// SDL's audio device pulling the mixer from its callback, with SDL's device lock as the lock
// the game thread takes to start and stop voices.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/audio.h"
#include "platform/mixer/mixer.h"

namespace platform {

namespace {

// Frames per callback: 512 at 44100 Hz is 11.6 ms, less than a frame of the game, so a play
// reaches the card within about a frame; long enough that a busy machine still feeds the card
// in time.
constexpr Uint16 kCallbackFrames = 512;

// SDL holds this lock around every call of the callback.
class SdlSoundOutput final : public SoundLock {
public:
    void Lock() override { SDL_LockAudioDevice(id); }
    void Unlock() override { SDL_UnlockAudioDevice(id); }

    SDL_AudioDeviceID id = 0;
};

void SDLCALL FillFromMixer(void* device, Uint8* stream, int bytes) {
    RenderSound(static_cast<SoundDevice*>(device), reinterpret_cast<int16_t*>(stream), bytes / 4);
}


}  // namespace

SoundDevice* OpenSdlSound() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        const char* named = std::getenv("SDL_AUDIODRIVER");
        std::fprintf(stderr, "perumia: no sound: the sound driver %s did not start (%s); the game plays silent\n",
                     named && *named ? named : "(the system's)", SDL_GetError());
        return nullptr;
    }
    SdlSoundOutput* output = new SdlSoundOutput;
    SoundDevice* device = NewSoundDevice(output);
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = FillFromMixer;
    want.userdata = device;
    SDL_AudioSpec have;
    // No changes allowed: the callback always gets the mix's own format, and SDL converts.
    output->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output->id == 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        std::fprintf(stderr, "perumia: no sound: the sound device did not open (driver %s: %s); the game plays silent\n",
                     driver ? driver : "none", SDL_GetError());
        CloseSoundDevice(device);
        delete output;
        // Left to SDL_Quit at the end: quitting the audio system waits for its ALSA driver's
        // device watcher, which sleeps in steps of 100 ms, and here that wait would fall
        // between the game's first clock reading and its first frame.
        return nullptr;
    }
    SDL_PauseAudioDevice(output->id, 0);
    return device;
}

void CloseSdlSound(SoundDevice* device) {
    if (!device) return;
    SdlSoundOutput* output = static_cast<SdlSoundOutput*>(SoundDeviceLock(device));
    SDL_CloseAudioDevice(output->id);
    CloseSoundDevice(device);
    delete output;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
