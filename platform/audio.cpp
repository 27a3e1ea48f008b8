#include "platform/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// Emscripten's OpenAL (on Web Audio) has none of OpenAL Soft's extensions, nor their header;
// the names below let the same code ask for them and find them missing.
#define AL_DIRECT_CHANNELS_SOFT 0x1033
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean (*LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <climits>
#include <cmath>
#include <cstring>

namespace platform {

class SoundDevice {
public:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool directChannels = false;  // voices ask for AL_SOFT_direct_channels
    int rate = 44100;
    ALuint beepBuffer = 0;
    ALuint beepSource = 0;
    bool hasBeep = false;
};

class SoundBuffer {
public:
    SoundDevice* device = nullptr;
    ALuint name = 0;
    uint32_t bytes = 0;
};

class SoundVoice {
public:
    SoundBuffer* buffer = nullptr;
    ALuint source = 0;
};

namespace {

// OpenAL speaks to one current context; the game has one device, tests may have several.
ALCcontext* g_currentContext = nullptr;
SoundDevice* g_lastOpened = nullptr;

LPALCLOOPBACKOPENDEVICESOFT g_loopbackOpen = nullptr;
LPALCISRENDERFORMATSUPPORTEDSOFT g_renderFormatSupported = nullptr;
LPALCRENDERSAMPLESSOFT g_renderSamples = nullptr;

// Voices play on direct channels where the extension is there to ask for them.
void PlayDirect(const SoundDevice* device, ALuint source) {
    if (device->directChannels) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
}

void MakeCurrent(SoundDevice* device) {
    if (g_currentContext != device->context) {
        alcMakeContextCurrent(device->context);
        g_currentContext = device->context;
    }
}

SoundDevice* FinishOpen(ALCdevice* alDevice, const ALCint* attributes, bool loopback, int rate,
                        bool stereoPlaysDirect) {
    ALCcontext* context = alcCreateContext(alDevice, attributes);
    if (!context) {
        alcCloseDevice(alDevice);
        return nullptr;
    }
    SoundDevice* device = new SoundDevice;
    device->device = alDevice;
    device->context = context;
    device->loopback = loopback;
    device->rate = rate;
    MakeCurrent(device);
    // Every buffer is uploaded as stereo and played on direct channels; without the extension
    // a centred voice would not come out at full level, unless this OpenAL plays stereo
    // buffers straight to the outputs by itself.
    device->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") != AL_FALSE;
    if (!device->directChannels && !stereoPlaysDirect) {
        CloseSoundDevice(device);
        return nullptr;
    }
    if (!loopback) {
        ALCint frequency = 0;
        alcGetIntegerv(alDevice, ALC_FREQUENCY, 1, &frequency);
        if (frequency > 0) device->rate = frequency;
    }
    g_lastOpened = device;
    return device;
}

}  // namespace

SoundDevice* OpenDefaultSoundDevice(bool stereoPlaysDirect) {
    ALCdevice* alDevice = alcOpenDevice(nullptr);
    if (!alDevice) return nullptr;
    return FinishOpen(alDevice, nullptr, false, 44100, stereoPlaysDirect);
}

SoundDevice* OpenLoopbackSoundDevice(int sampleRate) {
    if (sampleRate <= 0 || !alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    if (!g_loopbackOpen) {
        g_loopbackOpen = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        g_renderFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        g_renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    }
    if (!g_loopbackOpen || !g_renderFormatSupported || !g_renderSamples) return nullptr;
    ALCdevice* alDevice = g_loopbackOpen(nullptr);
    if (!alDevice) return nullptr;
    // The mix is taken as floats and rounded to 16 bits in RenderLoopback: OpenAL Soft dithers
    // its own 16-bit output, which would put a step of noise on samples that should be exact.
    // No limiter and no HRTF, so the same plays always give the same samples.
    if (!g_renderFormatSupported(alDevice, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(alDevice);
        return nullptr;
    }
    // clang-format off
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
        ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
        ALC_FREQUENCY, sampleRate,
        ALC_HRTF_SOFT, ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
        0,
    };
    // clang-format on
    return FinishOpen(alDevice, attributes, true, sampleRate, false);
}

void RenderLoopback(SoundDevice* device, int16_t* out, int frames) {
    if (!device || !device->loopback || frames <= 0) return;
    constexpr int kChunk = 1024;
    float mix[2 * kChunk];
    while (frames > 0) {
        const int n = frames < kChunk ? frames : kChunk;
        g_renderSamples(device->device, mix, n);
        for (int i = 0; i < 2 * n; ++i) {
            float v = mix[i] * 32768.0f;
            if (v > 32767.0f) v = 32767.0f;
            if (v < -32768.0f) v = -32768.0f;
            out[i] = static_cast<int16_t>(std::lrint(v));
        }
        out += 2 * n;
        frames -= n;
    }
}

void CloseSoundDevice(SoundDevice* device) {
    if (!device) return;
    MakeCurrent(device);
    if (device->hasBeep) {
        alDeleteSources(1, &device->beepSource);
        alDeleteBuffers(1, &device->beepBuffer);
    }
    alcMakeContextCurrent(nullptr);
    g_currentContext = nullptr;
    alcDestroyContext(device->context);
    alcCloseDevice(device->device);
    if (g_lastOpened == device) g_lastOpened = nullptr;
    delete device;
}

SoundBuffer* CreateSoundBuffer(SoundDevice* device, const SoundFormat& format,
                               const uint8_t* data, uint32_t bytes) {
    if (!device) return nullptr;
    if (format.channels < 1 || format.channels > 2) return nullptr;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return nullptr;
    if (format.samplesPerSec == 0 || format.samplesPerSec > INT_MAX) return nullptr;
    if (bytes > kMaxSoundBufferBytes) return nullptr;
    const uint32_t sampleBytes = format.bitsPerSample / 8;
    const uint32_t frameBytes = sampleBytes * format.channels;
    const uint32_t frames = bytes / frameBytes;  // a trailing part of a frame is never heard
    if (frames == 0 || 2ull * sampleBytes * frames > INT_MAX) return nullptr;

    // Both channels at full level for a centred mono sound, as on DirectSound: the mono data
    // goes up as two equal channels and plays on direct channels (OpenAL would pan a mono
    // source at the centre about 3 dB down on each side).
    const uint32_t stereoBytes = 2 * sampleBytes * frames;
    uint8_t* stereo = nullptr;
    const uint8_t* upload = data;
    if (format.channels == 1) {
        stereo = new uint8_t[stereoBytes];
        for (uint32_t i = 0; i < frames; ++i) {
            std::memcpy(stereo + (2 * i) * sampleBytes, data + i * sampleBytes, sampleBytes);
            std::memcpy(stereo + (2 * i + 1) * sampleBytes, data + i * sampleBytes, sampleBytes);
        }
        upload = stereo;
    }

    MakeCurrent(device);
    alGetError();
    ALuint name = 0;
    alGenBuffers(1, &name);
    bool ok = alGetError() == AL_NO_ERROR;
    if (ok) {
        alBufferData(name, format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16,
                     upload, static_cast<ALsizei>(stereoBytes),
                     static_cast<ALsizei>(format.samplesPerSec));
        ok = alGetError() == AL_NO_ERROR;
        if (!ok) alDeleteBuffers(1, &name);
    }
    delete[] stereo;
    if (!ok) return nullptr;

    SoundBuffer* buffer = new SoundBuffer;
    buffer->device = device;
    buffer->name = name;
    buffer->bytes = bytes;
    return buffer;
}

uint32_t SoundBufferBytes(const SoundBuffer* buffer) { return buffer ? buffer->bytes : 0; }

void ReleaseSoundBuffer(SoundBuffer* buffer) {
    if (!buffer) return;
    MakeCurrent(buffer->device);
    alDeleteBuffers(1, &buffer->name);
    delete buffer;
}

SoundVoice* DuplicateSoundBuffer(SoundBuffer* buffer) {
    if (!buffer) return nullptr;
    MakeCurrent(buffer->device);
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    PlayDirect(buffer->device, source);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer->name));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return nullptr;
    }
    SoundVoice* voice = new SoundVoice;
    voice->buffer = buffer;
    voice->source = source;
    return voice;
}

void ReleaseSoundVoice(SoundVoice* voice) {
    if (!voice) return;
    MakeCurrent(voice->buffer->device);
    alSourceStop(voice->source);
    alDeleteSources(1, &voice->source);
    delete voice;
}

void PlayVoice(SoundVoice* voice) {
    if (!voice) return;
    MakeCurrent(voice->buffer->device);
    alSourceStop(voice->source);
    alSource3f(voice->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourceRewind(voice->source);
    alSourcePlay(voice->source);
}

bool VoicePlaying(const SoundVoice* voice) {
    if (!voice) return false;
    MakeCurrent(voice->buffer->device);
    ALint state = AL_STOPPED;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

uint32_t VoicePosition(const SoundVoice* voice) {
    if (!voice) return 0;
    MakeCurrent(voice->buffer->device);
    ALint offset = 0;
    alGetSourcei(voice->source, AL_SAMPLE_OFFSET, &offset);
    return offset > 0 ? static_cast<uint32_t>(offset) : 0;
}

void Beep(uint32_t frequency, uint32_t durationMs) {
    SoundDevice* device = g_lastOpened;
    // The system beep takes 37 to 32767 Hz; outside that it stays silent.
    if (!device || frequency < 37 || frequency > 32767 || durationMs == 0) return;
    if (durationMs > 2000) durationMs = 2000;
    MakeCurrent(device);
    alGetError();
    if (!device->hasBeep) {
        alGenBuffers(1, &device->beepBuffer);
        alGenSources(1, &device->beepSource);
        if (alGetError() != AL_NO_ERROR) return;
        PlayDirect(device, device->beepSource);
        alSourcei(device->beepSource, AL_SOURCE_RELATIVE, AL_TRUE);
        device->hasBeep = true;
    }
    const uint32_t frames = static_cast<uint32_t>(device->rate) * durationMs / 1000;
    if (frames == 0) return;
    int16_t* tone = new int16_t[2 * frames];
    for (uint32_t i = 0; i < frames; ++i) {
        // The half period the frame falls in decides the sign of the square wave.
        const uint64_t halves = 2ull * i * frequency / static_cast<uint32_t>(device->rate);
        const int16_t v = (halves & 1) ? -8192 : 8192;
        tone[2 * i] = v;
        tone[2 * i + 1] = v;
    }
    alSourceStop(device->beepSource);
    alSourcei(device->beepSource, AL_BUFFER, 0);
    alBufferData(device->beepBuffer, AL_FORMAT_STEREO16, tone,
                 static_cast<ALsizei>(4 * frames), device->rate);
    delete[] tone;
    alSourcei(device->beepSource, AL_BUFFER, static_cast<ALint>(device->beepBuffer));
    alSourcePlay(device->beepSource);
}

}  // namespace platform
