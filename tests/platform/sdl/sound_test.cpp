// The window's sound device: SDL's audio thread pulls the mixer while the game thread starts
// and restarts voices under the device's lock (SDL's dummy driver stands in for a card).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/audio.h"
#include "platform/sdl/sdl_audio.h"

namespace {

TEST(SdlSound, TheAudioThreadPlaysWhatTheGameThreadStarts) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SoundDevice* device = platform::OpenSdlSound();
    ASSERT_NE(device, nullptr) << SDL_GetError();
    // Half a second of a mono 16-bit tone.
    std::vector<int16_t> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 100 * 200 - 10000);
    const platform::SoundFormat format{1, 44100, 16, 2, 88200};
    platform::SoundBuffer* buffer = platform::CreateSoundBuffer(device, format, reinterpret_cast<const uint8_t*>(samples.data()),
                                                                static_cast<uint32_t>(2 * samples.size()));
    ASSERT_NE(buffer, nullptr);
    platform::SoundVoice* voices[8];
    for (platform::SoundVoice*& voice : voices) voice = platform::DuplicateSoundBuffer(buffer);

    // Every start while the thread mixes, as the frames of a game make them.
    for (int play = 0; play < 20000; ++play) platform::PlayVoice(voices[play % 8]);
    // The thread mixes on: the last voice started plays to its end.
    platform::SoundVoice* last = voices[(20000 - 1) % 8];
    for (int waited = 0; waited < 10000 && platform::VoicePlaying(last); waited += 10) SDL_Delay(10);
    EXPECT_FALSE(platform::VoicePlaying(last)) << "the audio thread does not mix";
    EXPECT_EQ(platform::VoicePosition(last), samples.size());

    for (platform::SoundVoice* voice : voices) platform::ReleaseSoundVoice(voice);
    platform::ReleaseSoundBuffer(buffer);
    platform::CloseSdlSound(device);
}

}  // namespace
