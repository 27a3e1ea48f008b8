// The mix, a block at a time, queued on one OpenAL source. The page has one thread, the game's,
// and the browser plays what is queued while the game sleeps or draws; a queue of kBlocks
// blocks rides out a frame that comes up to about 50 ms late. A play is heard after what is
// already queued: 45 to 70 ms.
#include "platform/web/web_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>

#include "platform/audio.h"
#include "platform/mixer/mixer.h"

namespace platform {

namespace {

constexpr int kBlockFrames = 512;  // 11.6 ms
constexpr int kBlocks = 6;

struct WebSound {
    SoundDevice* mix = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    ALuint buffers[kBlocks] = {};
    ALuint free[kBlocks] = {};  // buffers not queued
    int freeCount = 0;
    int16_t block[2 * kBlockFrames] = {};
};

WebSound* g_sound = nullptr;

}  // namespace

SoundDevice* OpenWebSound() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    // A context at the mix's rate plays the blocks as they are: the browser converts its whole
    // output at once, with no seam between two blocks.
    const ALCint attributes[] = {ALC_FREQUENCY, kMixRate, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    alcMakeContextCurrent(context);
    WebSound* sound = new WebSound;
    sound->device = device;
    sound->context = context;
    alGenSources(1, &sound->source);
    alGenBuffers(kBlocks, sound->buffers);
    // A stereo source straight to the outputs: no panner, no distance.
    alSourcei(sound->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(sound->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kBlocks; ++i) sound->free[i] = sound->buffers[i];
    sound->freeCount = kBlocks;
    sound->mix = NewSoundDevice(nullptr);
    g_sound = sound;
    PumpWebSound();
    return sound->mix;
}

void PumpWebSound() {
    WebSound* sound = g_sound;
    if (!sound) return;
    // Emscripten's OpenAL counts the blocks played when it brings the source up to the audio
    // clock, every 25 ms on a timer or when asked for the play position: asked here, the count
    // is the present one.
    ALint position = 0;
    alGetSourcei(sound->source, AL_SAMPLE_OFFSET, &position);
    ALint processed = 0;
    alGetSourcei(sound->source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        alSourceUnqueueBuffers(sound->source, 1, &sound->free[sound->freeCount]);
        ++sound->freeCount;
    }
    while (sound->freeCount > 0) {
        const ALuint buffer = sound->free[--sound->freeCount];
        RenderSound(sound->mix, sound->block, kBlockFrames);
        alBufferData(buffer, AL_FORMAT_STEREO16, sound->block, sizeof sound->block, kMixRate);
        alSourceQueueBuffers(sound->source, 1, &buffer);
    }
    // A queue that ran dry stopped its source.
    ALint state = AL_STOPPED;
    alGetSourcei(sound->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(sound->source);
}

void CloseWebSound(SoundDevice* device) {
    WebSound* sound = g_sound;
    if (!sound || sound->mix != device) return;
    g_sound = nullptr;
    alSourceStop(sound->source);
    alSourcei(sound->source, AL_BUFFER, 0);
    alDeleteSources(1, &sound->source);
    alDeleteBuffers(kBlocks, sound->buffers);
    CloseSoundDevice(sound->mix);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(sound->context);
    alcCloseDevice(sound->device);
    delete sound;
}

}  // namespace platform
