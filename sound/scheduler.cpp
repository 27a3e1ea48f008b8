#include "sound/sound.h"

namespace {

constexpr int64_t kMeasureUnits = 240000;  // 4 beats x 60000 ms: measures = ms * tempo / this

// Phase of a row's grid at `time` ms since the reset; it drops back at every grid point.
// Taken in 64 bits so the grid stays on the beat long after the 32-bit products would wrap
// (24.85 minutes for the sixteenth-note rows at tempo 90); below that it is the same number.
int64_t Phase(int64_t time, const SoundCue& cue, int32_t tempo, int64_t period) {
    const int64_t shift = (static_cast<int64_t>(cue.measures) - cue.offset) * kMeasureUnits;
    // Wrapping unsigned products keep even absurd requests free of undefined behaviour.
    const uint64_t scaled = static_cast<uint64_t>(time) * static_cast<uint64_t>(static_cast<int64_t>(cue.division)) *
                            static_cast<uint64_t>(static_cast<int64_t>(tempo));
    return (static_cast<int64_t>(scaled) + shift) % period;
}

bool Due(const SoundCue& cue, int32_t prevTime, int32_t curTime, int32_t tempo) {
    if (cue.remaining == 0 || cue.played != 0) return false;
    if (cue.measures == -1) return true;
    const int64_t period = static_cast<int64_t>(cue.measures) * kMeasureUnits;
    if (period == 0) return false;  // measures 0 has no grid
    return Phase(curTime, cue, tempo, period) < Phase(prevTime, cue, tempo, period);
}

}  // namespace

void Csound::ResetScheduler(int32_t newTempo) {
    tempo = newTempo;
    for (SoundCue& cue : cues) cue = SoundCue{};
    curTime = 1;
    prevTime = -1;
    startTime = platform::TimeGetTime();
}

int32_t Csound::NextDueCue() {
    for (int32_t row = 0; row < kSoundRows; ++row) {
        SoundCue& cue = cues[row];
        if (!Due(cue, prevTime, curTime, tempo)) continue;
        if (cue.remaining > 0) --cue.remaining;
        cue.played = 1;
        return row;
    }
    return 0;
}

void Csound::AdvanceClock() {
    for (SoundCue& cue : cues) cue.played = 0;
    prevTime = curTime;
    curTime = static_cast<int32_t>(platform::TimeGetTime() - startTime);
}
