// The sound device, shaped like the little of DirectSound 8 the sound bank uses: a device, one
// buffer of decoded PCM per loaded sound, and voices that share a buffer's data with their own
// position and state. Underneath is the game's own mixer (mixer/mixer.h, where the arithmetic
// is stated); the back end plays what it mixes: the window through its sound card's callback,
// the headless runner in step with its virtual clock, the page through the browser's queue.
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

// Held by an output that mixes on a thread of its own (a sound card's callback) for as long as
// it mixes; the game thread takes it for every change to what plays, which never allocates
// and never waits for more than one block's mix.
class SoundLock {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~SoundLock() = default;
};

// A device whose mix is pulled by its output with RenderSound, 16-bit stereo at kMixRate
// (44100 Hz). `lock` (may be null: the output mixes on the game's own thread) must outlive the
// device. It becomes the device Beep sounds through.
SoundDevice* NewSoundDevice(SoundLock* lock);
// The next `frames` frames of the mix into `out` (2 * frames samples). The output calls it
// holding its lock.
void RenderSound(SoundDevice* device, int16_t* out, int frames);
SoundLock* SoundDeviceLock(const SoundDevice* device);
// Every buffer and voice of the device must be released first, and the output stopped.
void CloseSoundDevice(SoundDevice* device);

// A buffer of `bytes` bytes of PCM copied from `data`, in `format`, converted to the mix's
// format at once (only whole frames are heard). Null when the device refuses the format or has
// no room.
SoundBuffer* CreateSoundBuffer(SoundDevice* device, const SoundFormat& format,
                               const uint8_t* data, uint32_t bytes);
// PCM that a buffer gets while it plays: a long sound decoded as it is heard, so that the game
// need not wait for all of it. Each call decodes on into `pcm` from byte `have` (never past the
// buffer's size), at least up to byte `want` unless the sound ends first, and returns how many
// bytes are there now: as many as before once it has ended.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    virtual uint32_t Decode(uint8_t* pcm, uint32_t have, uint32_t want) = 0;
};

// A buffer that plays exactly what CreateSoundBuffer's would of the whole PCM: `bytes` bytes in
// `format`, of which the first `have` are in `pcm` and the rest zero until `stream` decodes
// them. It takes over `pcm` (allocated with new[]) and `stream`, and converts the frames as
// they come: the mix asks for those it reaches; StreamSoundsAhead decodes on meanwhile. Only
// at the mix's rate, on a device whose output mixes on the game's thread (its lock is null),
// and for up to kMaxStreams at a time; null otherwise, with nothing taken over.
constexpr int kMaxStreams = 4;
SoundBuffer* CreateStreamedSoundBuffer(SoundDevice* device, const SoundFormat& format, uint8_t* pcm,
                                       uint32_t bytes, uint32_t have, SoundStream* stream);
// Decodes up to `bytes` bytes more of the device's first buffer still streaming; false when
// none is.
bool StreamSoundsAhead(SoundDevice* device, uint32_t bytes);

// The size the buffer was created with, in bytes of its own format.
uint32_t SoundBufferBytes(const SoundBuffer* buffer);
// Voices must be released before their buffer.
void ReleaseSoundBuffer(SoundBuffer* buffer);

// A voice that plays the buffer's data with its own position and state; null on failure (the
// mixer's voices are all taken).
SoundVoice* DuplicateSoundBuffer(SoundBuffer* buffer);
void ReleaseSoundVoice(SoundVoice* voice);
// Stop, pan to the centre (both channels at full level), rewind, play once. Allocates nothing.
void PlayVoice(SoundVoice* voice);
bool VoicePlaying(const SoundVoice* voice);
// Frames of the mix played so far since the voice's latest start.
uint32_t VoicePosition(const SoundVoice* voice);

}  // namespace platform
