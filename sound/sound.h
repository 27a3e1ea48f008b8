// The sound service: the beat-quantized cue scheduler and the bank of decoded sounds with
// eight voices each. Game objects request a sound by writing a cue row; the frame step plays
// the rows that fall due.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {
class SoundDevice;
class SoundBuffer;
}  // namespace platform

struct SoundCue {
    int32_t played = 0;
    int32_t remaining = 0;
    int32_t measures = 0;
    int32_t division = 0;
    int32_t offset = 0;
};

constexpr int kSoundRows = 1350;
// Rows the game uses.
constexpr int kCueChange = 1;
constexpr int kCueHit = 2;
constexpr int kCueMusic = 10;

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
    platform::SoundBuffer** voices[kSoundRows] = {};
    int32_t nextVoice[kSoundRows] = {};
};
