#include "sound/sound.h"

#include "platform/file.h"

#include "sound/ahead.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// What a streamed sound has decoded when its load returns: about a fifth of a second of the
// music.
constexpr uint32_t kStreamFirstBytes = 32u << 10;

}  // namespace

Csound::Csound() {
    ResetScheduler(120);
    voiceCount = 8;
    // No device is no failure: the game runs silent.
    device = platform::CurrentBackend().OpenSoundDevice();
    for (int row = 0; row < kSoundRows; ++row) {
        buffers[row] = nullptr;
        voices[row] = nullptr;
        nextVoice[row] = 0;
    }
}

Csound::~Csound() {
    // Voices go before the buffers they play, buffers before the device.
    for (platform::SoundVoice**& list : voices) {
        if (!list) continue;
        for (int i = 0; i < voiceCount; ++i) platform::ReleaseSoundVoice(list[i]);
        delete[] list;
        list = nullptr;
    }
    for (platform::SoundBuffer*& buffer : buffers) {
        platform::ReleaseSoundBuffer(buffer);
        buffer = nullptr;
    }
    platform::CurrentBackend().CloseSoundDevice(device);
    device = nullptr;
}

void Csound::EmptyRow(int row) {
    if (voices[row]) {
        for (int i = 0; i < voiceCount; ++i) platform::ReleaseSoundVoice(voices[row][i]);
        delete[] voices[row];
        voices[row] = nullptr;
    }
    platform::ReleaseSoundBuffer(buffers[row]);
    buffers[row] = nullptr;
}

HRESULT Csound::LoadSound(int row, const char* baseName) {
    char fileName[512];
    std::snprintf(fileName, sizeof fileName, "%s.wav", baseName);
    if (LoadSoundFile(fileName, row) == S_OK) return S_OK;
    std::snprintf(fileName, sizeof fileName, "%s.ogg", baseName);
    if (LoadSoundFile(fileName, row) == S_OK) return S_OK;
    // Said once for the pair; where there is no device at all, that was said instead.
    if (device) {
        char wavName[512];
        std::snprintf(wavName, sizeof wavName, "%s.wav", baseName);
        platform::SayDataNotLoaded("sound", wavName, "not a sound the game reads, or too large", fileName);
    }
    return E_FAIL;
}

HRESULT Csound::LoadSoundFile(const char* fileName, int row) {
    if (row < 0 || row >= kSoundRows) return E_FAIL;
    // A failure from here on leaves the row empty, even when it held a sound before.
    EmptyRow(row);
    if (!device) return E_FAIL;

    DecodedSound sound;
    HRESULT decoded = E_FAIL;
    platform::SoundStream* stream = nullptr;
    if (!ahead || !ahead->Take(fileName, sound, decoded)) {
        // Where no thread decoded it ahead and the mix runs on this thread (the browser), a
        // long sound is decoded as it is heard: its first part now, the rest as the mix reaches
        // it or between frames, so that the first frame need not wait for the music.
        if (!platform::SoundDeviceLock(device)) {
            decoded = OpenSoundStream(fileName, sound, kStreamFirstBytes, stream);
        } else {
            decoded = DecodeSoundFile(fileName, sound);
        }
    }
    if (decoded != S_OK) return E_FAIL;
    if (stream) {
        buffers[row] = platform::CreateStreamedSoundBuffer(device, sound.format, sound.data, sound.bytes,
                                                           sound.decoded, stream);
        if (buffers[row]) {
            sound.data = nullptr;  // the buffer has it
        } else {
            // A sound the device cannot stream (at another rate): decoded whole after all.
            for (uint32_t had = 0; had != sound.decoded;) {
                had = sound.decoded;
                sound.decoded = stream->Decode(sound.data, sound.decoded, sound.bytes);
            }
            delete stream;
        }
    }
    if (!buffers[row]) buffers[row] = platform::CreateSoundBuffer(device, sound.format, sound.data, sound.bytes);
    if (!buffers[row]) return E_FAIL;
    voices[row] = new platform::SoundVoice*[voiceCount];
    for (int i = 0; i < voiceCount; ++i) voices[row][i] = platform::DuplicateSoundBuffer(buffers[row]);
    return S_OK;
}

HRESULT Csound::PlaySoundRow(int row) {
    if (row < 0 || row >= kSoundRows || !buffers[row]) return E_FAIL;
    // A voice that could not be made stays silent on its turn; the turn still passes.
    platform::PlayVoice(voices[row][nextVoice[row]]);
    nextVoice[row] = (nextVoice[row] + 1) % voiceCount;
    return S_OK;
}
