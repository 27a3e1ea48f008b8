// A machine without any sound device: no sound card (ALSA's default device is a card that is
// not there) and no sound server (the runtime folder holds no server's socket). The window's
// back end finds no device to open and the sound service runs silent, every load and play
// failing quietly, as the game expects.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/linux/linux_backend.h"
#include "sound/sound.h"

TEST(NoSoundDevice, TheGameRunsSilent) {
    platform::LinuxBackend backend(nullptr, 0);
    platform::InstallBackend(&backend);
    Csound* sound = new Csound();
    ASSERT_EQ(sound->device, nullptr) << "this test needs a machine without a playback device";
    EXPECT_EQ(sound->LoadSound(kCueMusic, "data/bgm"), platform::E_FAIL);
    EXPECT_EQ(sound->LoadSound(kCueHit, "data/hit"), platform::E_FAIL);
    EXPECT_EQ(sound->PlaySoundRow(kCueHit), platform::E_FAIL);
    platform::Beep(3000, 10);  // nothing to beep through: silent, no crash
    // The scheduler keeps time all the same.
    sound->ResetScheduler(90);
    sound->cues[kCueMusic] = SoundCue{0, -1, 16, 4, 0};
    EXPECT_EQ(sound->NextDueCue(), kCueMusic);
    delete sound;
    platform::InstallBackend(nullptr);
}
