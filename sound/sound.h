// The sound service: the beat-quantized cue scheduler and the bank of decoded sounds with
// eight voices each. Game objects request a sound by writing a cue row; the frame step plays
// the rows that fall due.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/audio.h"
#include "platform/platform.h"

// One request row. A requester writes `remaining`, `measures`, `division` and `offset`;
// the row falls due on the grid of `measures`/`division` measures shifted by `offset` steps.
struct SoundCue {
    int32_t played = 0;     // 1 once fired since the latest AdvanceClock
    int32_t remaining = 0;  // plays owed: 0 idle, > 0 counted down, < 0 unlimited
    int32_t measures = 0;   // -1: due at the next scan; else the period in grid steps
    int32_t division = 0;   // grid steps per measure
    int32_t offset = 0;     // grid shift in steps, 0 to measures - 1
};

// The effects' request: one play at the next sixteenth of a measure. A request overwrites the
// row, so two before it falls due still give one play.
inline void RequestNextSixteenth(SoundCue& cue) {
    cue.remaining = 1;
    cue.measures = 1;
    cue.division = 16;
    cue.offset = 0;
}

constexpr int kSoundRows = 1350;
// Rows the game uses.
constexpr int kCueChange = 1;
constexpr int kCueHit = 2;
constexpr int kCueMusic = 10;

// A sound decoded whole from its file, before it goes to the device.
struct DecodedSound {
    DecodedSound() = default;
    DecodedSound(const DecodedSound&) = delete;
    DecodedSound& operator=(const DecodedSound&) = delete;
    ~DecodedSound() { delete[] data; }

    platform::SoundFormat format;
    uint32_t bytes = 0;       // the buffer size; what the file does not fill is zero
    uint32_t decoded = 0;     // bytes that came from the file
    uint8_t* data = nullptr;  // `bytes` bytes
};

// A larger sound file, WAV or Ogg Vorbis, is refused unread: it would hold over six minutes
// of CD-quality samples, and the longest sound of the game, the music, restarts every four
// measures (under 11 s).
constexpr uint64_t kMaxSoundFileBytes = 64u << 20;

// Ogg Vorbis when the next-to-last character of the name is 'g', WAV otherwise.
bool IsOggName(const char* fileName);
// Opens a file named the game's way ("data\\bgm.ogg": backslashes separate folders).
FILE* OpenDataFile(const char* fileName);
// Reads a whole WAV or Ogg Vorbis file; S_OK, or E_FAIL with `out` left empty. The file is
// closed once whatever happens. A pipe or a device is refused: both readers go by the size.
platform::HRESULT DecodeSoundFile(const char* fileName, DecodedSound& out);
// The same, to the very same bytes, sooner: a long Ogg Vorbis stream of one link is decoded in
// up to `parts` pieces at once, each from its first sample on (libvorbisfile seeks to a sample
// exactly, and decodes on from there to the samples a read from the start gives). Anything
// else, and a stream a piece of which does not read cleanly, is decoded straight through.
platform::HRESULT DecodeSoundFileInParts(const char* fileName, DecodedSound& out, int parts);

// The same as DecodeSoundFile, to the very same bytes, but an Ogg Vorbis file that goes on past
// its first `first` bytes of PCM comes back with only those decoded and `stream` set to decode
// the rest (the caller owns it; see platform::CreateStreamedSoundBuffer). Otherwise `stream` is
// null and the sound is whole.
platform::HRESULT OpenSoundStream(const char* fileName, DecodedSound& out, uint32_t first,
                                  platform::SoundStream*& stream);

class SoundsAhead;

class Csound {
public:
    Csound();
    ~Csound();

    void ResetScheduler(int32_t newTempo);
    int32_t NextDueCue();
    void AdvanceClock();

    platform::HRESULT LoadSound(int row, const char* baseName);
    platform::HRESULT LoadSoundFile(const char* fileName, int row);
    platform::HRESULT PlaySoundRow(int row);

    // Scheduler state.
    int32_t tempo = 0;
    uint32_t startTime = 0;
    int32_t prevTime = -1;
    int32_t curTime = 1;
    SoundCue cues[kSoundRows];

    // Bank.
    int32_t voiceCount = 8;
    platform::SoundDevice* device = nullptr;
    platform::SoundBuffer* buffers[kSoundRows] = {};
    platform::SoundVoice** voices[kSoundRows] = {};
    int32_t nextVoice[kSoundRows] = {};

    // Files decoded ahead of their loads, when the program started decoding them (not owned).
    SoundsAhead* ahead = nullptr;

private:
    void EmptyRow(int row);
};
