/*
 * Checks how the sound bank loads WAV and Ogg Vorbis files into numbered rows and how those rows
 * sound when played. Each test writes small sound files into a temporary folder, loads them
 * through a Csound or decodes them directly, then compares buffer sizes, voice positions or
 * rendered samples with values worked out by hand. Sound reaches the tests as interleaved 16-bit
 * stereo frames at 44100 Hz, and voices move on when a test renders or advances virtual time, so
 * the results do not depend on the wall clock. A back end must be installed before a Csound is
 * made, because the Csound takes its device from it.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/audio.h"
#include "platform/headless/headless.h"
#include "sound/ahead.h"
#include "sound/fixtures.h"
#include "sound/sound.h"

namespace {

using platform::E_FAIL;
using platform::S_OK;
using soundtest::MakeWav;
using soundtest::Pcm16;
using soundtest::WavRecipe;
using soundtest::WriteFile;
using soundtest::WriteOgg;

// The cast wraps silently, so start + (count - 1) * step must stay within 16 bits for a true ramp:
// Ramp(500, -20000, 83) ends at 21417.
std::vector<int16_t> Ramp(int count, int start, int step) {
    std::vector<int16_t> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<int16_t>(start + i * step));
    return out;
}

// The total the encoder wrote into the stream, read back the way any player would.
long PcmTotal(const std::filesystem::path& path) {
    // A file that does not open gives -1, which can't equal the frame count a test expects. The -1
    // passed to ov_pcm_total asks for the whole stream rather than one logical part of it.
    OggVorbis_File vorbis;
    if (ov_fopen(path.c_str(), &vorbis) != 0) return -1;
    const long total = static_cast<long>(ov_pcm_total(&vorbis, -1));
    ov_clear(&vorbis);
    return total;
}

// Gives each test a fresh folder, back end and Csound. The members are declared so that the Csound
// would go first and the folder last, and TearDown already drops the Csound while the other two
// still exist.
class Bank : public ::testing::Test {
protected:
    // The back end goes in before the Csound is made, since the Csound opens its device while it
    // is constructed. A missing device ends the test here instead of failing later in Render.
    void SetUp() override {
        platform::InstallBackend(&backend);
        sound = std::make_unique<Csound>();
        ASSERT_NE(sound->device, nullptr);
    }
    void TearDown() override { sound.reset(); }

    // Two values per frame, left then right. Rendering also moves the playing voices on by the
    // same number of frames, so each call continues where the last one ended.
    std::vector<int16_t> Render(int frames) {
        std::vector<int16_t> out(2 * static_cast<size_t>(frames));
        platform::RenderSound(sound->device, out.data(), frames);
        return out;
    }
    // Writes a WAV of the given samples as <folder>/data/<name>.wav; returns the game's base name.
    std::string PutWav(const std::string& name, const WavRecipe& recipe) {
        // Putting the same name twice replaces the file, which the tests that loop over cases rely
        // on. The name returned has no extension, because LoadSound adds .wav or .ogg itself.
        WriteFile(dir.path() / "data" / (name + ".wav"), MakeWav(recipe));
        return dir.Base("data\\" + name);
    }

    soundtest::TempDir dir;
    platform::HeadlessBackend backend;
    std::unique_ptr<Csound> sound;
};

// Sets the samples alone and leans on the recipe's defaults: one channel, 16 bits, 44100 Hz. Tests
// that need another format change the recipe afterwards.
WavRecipe Mono16(const std::vector<int16_t>& samples) {
    WavRecipe recipe;
    recipe.samples = Pcm16(samples);
    return recipe;
}

// With no hit.wav in the folder, the load has to fall back to hit.ogg.
TEST_F(Bank, OggOnlyLoadsFromTheSecondName) {
    const auto ogg = dir.path() / "data" / "hit.ogg";
    WriteOgg(ogg, 2, 44100, 10000);
    ASSERT_EQ(PcmTotal(ogg), 10000);
    EXPECT_EQ(sound->LoadSound(kCueHit, dir.Base("data\\hit").c_str()), S_OK);
    ASSERT_NE(sound->buffers[kCueHit], nullptr);
    // 10000 frames of 2 channels at 2 bytes are 40000 bytes; the 8192 spare bytes of an Ogg buffer
    // bring it to 48192.
    EXPECT_EQ(platform::SoundBufferBytes(sound->buffers[kCueHit]), 2u * 10000 * 2 + 8192);
    ASSERT_NE(sound->voices[kCueHit], nullptr);
    for (int i = 0; i < sound->voiceCount; ++i) EXPECT_NE(sound->voices[kCueHit][i], nullptr);
}

TEST_F(Bank, WavIsTakenAndTheOggNeverOpened) {
    const std::string base = PutWav("bgm", Mono16(Ramp(200, 0, 3)));
    const auto ogg = dir.path() / "data" / "bgm.ogg";
    WriteOgg(ogg, 2, 44100, 4000);

    // Non-blocking, so that a read with no event queued returns -1 at once instead of hanging the
    // test. The watch is added after WriteOgg, whose own opening of the file would otherwise be
    // counted.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, ogg.c_str(), IN_OPEN), 0);
    char events[4096];
    EXPECT_EQ(sound->LoadSound(kCueMusic, base.c_str()), S_OK);
    // 200 samples of 2 bytes. Had the Ogg been taken, the size would be 4000 * 4 + 8192 = 24192.
    EXPECT_EQ(platform::SoundBufferBytes(sound->buffers[kCueMusic]), 400u);
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the Ogg Vorbis file was opened";
    // The watch does see an open.
    DecodedSound decoded;
    // Without this, a watch that reported nothing at all would let the check above pass.
    EXPECT_EQ(DecodeSoundFile(ogg.c_str(), decoded), S_OK);
    EXPECT_GT(read(watch, events, sizeof events), 0);
    close(watch);
}

// Decoded ahead on a thread of its own, each sound reaches its row as its own load would bring
// it: the .wav where there is one (the .ogg beside it never opened), else the .ogg, with the same
// buffer and the same samples; a sound not decoded ahead is decoded by its load.
TEST_F(Bank, SoundsDecodedAheadLoadAsTheirOwnLoadsWould) {
    // Three situations at once: "change" has both files, "bgm" has an .ogg alone, and "hit" has a
    // .wav but is never handed to the decoder that works ahead.
    const std::string change = PutWav("change", Mono16(Ramp(300, 5, 7)));
    const auto unused = dir.path() / "data" / "change.ogg";
    WriteOgg(unused, 2, 44100, 4000);
    WriteOgg(dir.path() / "data" / "bgm.ogg", 2, 44100, 20000);
    const std::string music = dir.Base("data\\bgm");
    const std::string hit = PutWav("hit", Mono16(Ramp(100, 9, 3)));
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, unused.c_str(), IN_OPEN), 0);

    // All names are added before Start. The loads below may come before the decoding has finished
    // and must still give the right result.
    SoundsAhead ahead;
    ahead.Add(music.c_str());
    ahead.Add(change.c_str());
    ahead.Start();
    sound->ahead = &ahead;
    EXPECT_EQ(sound->LoadSound(kCueMusic, music.c_str()), S_OK);
    EXPECT_EQ(sound->LoadSound(kCueChange, change.c_str()), S_OK);
    EXPECT_EQ(sound->LoadSound(kCueHit, hit.c_str()), S_OK);
    // The Csound belongs to the fixture and outlives this local object, so the pointer is cleared
    // before it can dangle.
    sound->ahead = nullptr;
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the Ogg Vorbis file beside the WAV was opened";
    close(watch);
    DecodedSound none;
    platform::HRESULT result = S_OK;
    // Taking a sound hands it over once: the load of the music row already had this one. The key
    // is the full file name with its extension, not the base name.
    EXPECT_FALSE(ahead.Take((music + ".ogg").c_str(), none, result)) << "a sound taken twice";

    const std::pair<int, std::string> rows[] = {{kCueMusic, music}, {kCueChange, change}, {kCueHit, hit}};
    std::vector<int16_t> played;
    std::vector<uint32_t> bytes;
    for (const auto& [row, name] : rows) {
        bytes.push_back(platform::SoundBufferBytes(sound->buffers[row]));
        sound->PlaySoundRow(row);
        // 21000 frames cover the 20000 of the longest sound, so no samples of one row are still
        // sounding when the next is played and mixed in.
        const std::vector<int16_t> out = Render(21000);
        played.insert(played.end(), out.begin(), out.end());
    }
    // 300 samples of 2 bytes, so the row came from the .wav and not from the .ogg beside it.
    EXPECT_EQ(bytes[1], 600u);
    // The same files loaded again, each by its own load.
    sound.reset();
    // The old Csound was dropped first because a plain assignment would build the new one while
    // the old one was still alive. The new one has no decoder set, so each load does its own
    // decoding.
    sound = std::make_unique<Csound>();
    std::vector<int16_t> loaded;
    for (size_t i = 0; i < 3; ++i) {
        const auto& [row, name] = rows[i];
        ASSERT_EQ(sound->LoadSound(row, name.c_str()), S_OK);
        EXPECT_EQ(platform::SoundBufferBytes(sound->buffers[row]), bytes[i]) << name;
        sound->PlaySoundRow(row);
        const std::vector<int16_t> out = Render(21000);
        loaded.insert(loaded.end(), out.begin(), out.end());
    }
    EXPECT_TRUE(played == loaded) << "the sounds decoded ahead play other samples";
    // Two silent runs would also be equal. The ramps peak at 5 + 299 * 7 = 2098 and 9 + 99 * 3 =
    // 306, so a sample above 4000 shows that the Ogg music was heard too.
    EXPECT_GT(*std::max_element(played.begin(), played.end()), 4000);
}

// A row that failed to load and a row that was never loaded both refuse to play, without a crash
// on their null voices.
TEST_F(Bank, NeitherFileLeavesTheRowEmpty) {
    EXPECT_EQ(sound->LoadSound(kCueChange, dir.Base("data\\change").c_str()), E_FAIL);
    EXPECT_EQ(sound->buffers[kCueChange], nullptr);
    EXPECT_EQ(sound->voices[kCueChange], nullptr);
    EXPECT_EQ(sound->PlaySoundRow(kCueChange), E_FAIL);
    EXPECT_EQ(sound->PlaySoundRow(0), E_FAIL);
}

// The sound lasts 44100 frames and the test renders about 900, so no voice ends by itself and each
// position tells when its voice was started.
TEST_F(Bank, NinePlaysTakeVoicesZeroToSevenThenZero) {
    const std::string base = PutWav("change", Mono16(std::vector<int16_t>(44100, 1000)));
    ASSERT_EQ(sound->LoadSound(kCueChange, base.c_str()), S_OK);
    for (int play = 0; play < 9; ++play) {
        EXPECT_EQ(sound->nextVoice[kCueChange], play % 8);
        EXPECT_EQ(sound->PlaySoundRow(kCueChange), S_OK);
        Render(100);
    }
    EXPECT_EQ(sound->nextVoice[kCueChange], 1);
    platform::SoundVoice** voices = sound->voices[kCueChange];
    // Voice 0 was restarted by the ninth play; voice j has played since the (j+1)-th.
    EXPECT_EQ(platform::VoicePosition(voices[0]), 100u);
    // Voice j is started by play j + 1 and then hears the renders of plays j + 1 to 9, which is 9
    // - j of them: voice 1 stands at 800 and voice 7 at 200.
    for (int j = 1; j < 8; ++j) {
        EXPECT_TRUE(platform::VoicePlaying(voices[j])) << j;
        EXPECT_EQ(platform::VoicePosition(voices[j]), static_cast<uint32_t>(100 * (9 - j))) << j;
    }
    // Nine voices of 1000 would sum to 9000; eight are sounding.
    EXPECT_EQ(Render(1)[0], 8000);
}

TEST_F(Bank, OggBufferIsTwiceSamplesTimesChannelsPlusSpare) {
    struct Case {
        int channels;
        long rate, frames;
        uint32_t pcm;  // bytes of the decoded samples
        uint16_t align;
        uint32_t avgBytesPerSec;
    };
    // The figures follow from channels * 2 bytes: 3000 mono frames are 6000 bytes, and 7000 stereo
    // frames are 28000 bytes at 44100 * 4 = 176400 bytes a second. The last case is the shortest
    // stream that still holds sound, a single frame of 4 bytes.
    for (const Case& c : {Case{1, 22050, 3000, 6000, 2, 44100}, Case{2, 44100, 7000, 28000, 4, 176400},
                          Case{2, 11025, 1, 4, 4, 44100}}) {
        const auto path = dir.path() / ("tone" + std::to_string(c.channels) + "_" + std::to_string(c.rate) + ".ogg");
        WriteOgg(path, c.channels, c.rate, c.frames);
        const long total = PcmTotal(path);
        ASSERT_EQ(total, c.frames);
        DecodedSound decoded;
        ASSERT_EQ(DecodeSoundFile(path.c_str(), decoded), S_OK);
        const uint32_t pcm = c.pcm;
        EXPECT_EQ(decoded.bytes, pcm + 8192);
        EXPECT_EQ(decoded.decoded, pcm);
        EXPECT_EQ(decoded.format.channels, c.channels);
        EXPECT_EQ(decoded.format.samplesPerSec, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(decoded.format.bitsPerSample, 16);
        EXPECT_EQ(decoded.format.blockAlign, c.align);
        EXPECT_EQ(decoded.format.avgBytesPerSec, c.avgBytesPerSec);
        // The spare bytes after the decoded samples must be zero, or playing to the end of the
        // buffer would add noise.
        EXPECT_TRUE(std::all_of(decoded.data + pcm, decoded.data + decoded.bytes, [](uint8_t b) { return b == 0; }));
        // A single frame may well decode to zero, so only the longer streams are checked for
        // sound.
        if (c.frames > 100) {
            EXPECT_FALSE(std::all_of(decoded.data, decoded.data + pcm, [](uint8_t b) { return b == 0; }));
        }

        EXPECT_EQ(sound->LoadSoundFile(path.c_str(), 5), S_OK);
        EXPECT_EQ(platform::SoundBufferBytes(sound->buffers[5]), pcm + 8192);
    }
}

TEST_F(Bank, PlainWavHoldsExactlyItsSampleBytes) {
    std::vector<uint8_t> samples(1000);
    // Neighbouring bytes differ and the pattern repeats only after 256 of them, so data taken from
    // a slightly wrong offset would not match.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7 + 3);
    WavRecipe recipe;
    recipe.channels = 2;
    recipe.samples = samples;
    const std::string base = PutWav("plain", recipe);
    const std::vector<uint8_t> file = MakeWav(recipe);
    // A plain WAV has 44 bytes before its samples: 12 of RIFF header, 24 of format chunk and 8 of
    // data chunk header. The comparison below starts at that offset.
    ASSERT_EQ(file.size(), 44u + samples.size());

    DecodedSound decoded;
    ASSERT_EQ(DecodeSoundFile((base + ".wav").c_str(), decoded), S_OK);
    ASSERT_EQ(decoded.bytes, 1000u);
    EXPECT_TRUE(std::equal(decoded.data, decoded.data + decoded.bytes, file.begin() + 44));
    EXPECT_EQ(sound->LoadSound(3, base.c_str()), S_OK);
    EXPECT_EQ(platform::SoundBufferBytes(sound->buffers[3]), 1000u);
}

TEST_F(Bank, BlockAlignAndAverageRateAreRecomputed) {
    struct Case {
        uint16_t channels, bits;
        uint32_t rate;
        uint16_t align;
        uint32_t avgBytesPerSec;
    };
    // The expected values come from the other fields: align is channels * bits / 8 and the average
    // rate is the sample rate times align. For 2 channels of 16 bits at 22050 Hz that gives 4 and
    // 88200.
    for (const Case& c : {Case{2, 16, 22050, 4, 88200}, Case{1, 8, 11025, 1, 11025}, Case{1, 16, 48000, 2, 96000},
                          Case{2, 8, 8000, 2, 16000}}) {
        WavRecipe recipe;
        recipe.channels = c.channels;
        recipe.bits = c.bits;
        recipe.rate = c.rate;
        recipe.junk = 0xAB;
        recipe.samples.assign(64, 0x80);
        const std::string base = PutWav("fmt", recipe);
        DecodedSound decoded;
        ASSERT_EQ(DecodeSoundFile((base + ".wav").c_str(), decoded), S_OK);
        EXPECT_EQ(decoded.format.channels, c.channels);
        EXPECT_EQ(decoded.format.bitsPerSample, c.bits);
        EXPECT_EQ(decoded.format.samplesPerSec, c.rate);
        EXPECT_EQ(decoded.format.blockAlign, c.align);
        EXPECT_EQ(decoded.format.avgBytesPerSec, c.avgBytesPerSec);
    }
}

TEST_F(Bank, ChunksBeforeTheDataArePassedOver) {
    WavRecipe recipe = Mono16(Ramp(20, -100, 10));
    // A complete chunk of 12 bytes: its id, a little-endian length of 4, and four bytes of
    // content. It pushes the data chunk away from its usual place.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'x', 'y', 'z', 'w'};
    recipe.between.assign(list, list + sizeof list);
    const std::string base = PutWav("list", recipe);
    DecodedSound decoded;
    ASSERT_EQ(DecodeSoundFile((base + ".wav").c_str(), decoded), S_OK);
    ASSERT_EQ(decoded.bytes, 40u);
    EXPECT_TRUE(std::equal(decoded.data, decoded.data + 40, recipe.samples.begin()));
}

TEST_F(Bank, AnnouncedSizeBeyondTheFileIsCutToWhatItHolds) {
    // One byte too many, far too many, and the largest value a 32-bit size field can hold, which
    // would be -1 if read as signed. All three must come down to the 100 bytes present.
    for (int64_t announced : {int64_t{101}, int64_t{1000000000}, int64_t{0xFFFFFFFF}}) {
        WavRecipe recipe;
        recipe.bits = 8;
        recipe.samples.assign(100, 0x90);
        recipe.announced = announced;
        const std::string base = PutWav("liar", recipe);
        DecodedSound decoded;
        ASSERT_EQ(DecodeSoundFile((base + ".wav").c_str(), decoded), S_OK) << announced;
        EXPECT_EQ(decoded.bytes, 100u);
        EXPECT_TRUE(std::all_of(decoded.data, decoded.data + 100, [](uint8_t b) { return b == 0x90; }));
        EXPECT_EQ(sound->LoadSound(4, base.c_str()), S_OK);
        EXPECT_EQ(platform::SoundBufferBytes(sound->buffers[4]), 100u);
    }
}

TEST_F(Bank, DamagedOrUnplayableFilesFail) {
    const std::vector<uint8_t> good = MakeWav(Mono16(Ramp(50, 0, 1)));
    // Takes the recipe by value, so each change starts from an undamaged copy and one case can't
    // affect the next.
    auto with = [](WavRecipe recipe, auto change) {
        change(recipe);
        return MakeWav(recipe);
    };
    const WavRecipe base = Mono16(Ramp(50, 0, 1));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first 36 bytes end with the format chunk. The eight added are as long as a data chunk
    // header and hold both letters, but never a 't' directly followed by an 'a'.
    std::vector<uint8_t> noPair(good.begin(), good.begin() + 36);
    noPair.insert(noPair.end(), {'d', 'a', 'x', 'x', 0, 't', 't', 1});
    // The cuts fall at chosen places: 20 bytes stop where the format fields would begin, 36 just
    // after them, and 42 in the middle of the data size, whose four bytes start at 40.
    const Case cases[] = {
        {"empty file", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"header ends before the scan", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
        {"no 'ta' pair", noPair},
        {"size cut short", std::vector<uint8_t>(good.begin(), good.begin() + 42)},
        {"0 channels", with(base, [](WavRecipe& s) { s.channels = 0; })},
        {"3 channels", with(base, [](WavRecipe& s) { s.channels = 3; })},
        {"rate 0", with(base, [](WavRecipe& s) { s.rate = 0; })},
        {"12 bits", with(base, [](WavRecipe& s) { s.bits = 12; })},
        {"24 bits", with(base, [](WavRecipe& s) { s.bits = 24; })},
    };
    for (const Case& c : cases) {
        WriteFile(dir.path() / "bad.wav", c.bytes);
        DecodedSound decoded;
        EXPECT_EQ(DecodeSoundFile((dir.path() / "bad.wav").c_str(), decoded), E_FAIL) << c.what;
        EXPECT_EQ(decoded.data, nullptr) << c.what;
        // There is no bad.ogg in the folder, so the load has nothing to fall back on and must
        // leave the row empty.
        EXPECT_EQ(sound->LoadSound(6, (dir.path() / "bad").c_str()), E_FAIL) << c.what;
        EXPECT_EQ(sound->buffers[6], nullptr) << c.what;
        EXPECT_EQ(sound->voices[6], nullptr) << c.what;
    }

    // Not an Ogg Vorbis stream at all, and a stream without a sample.
    WriteFile(dir.path() / "junk.ogg", std::vector<uint8_t>(good.begin(), good.end()));
    // Unlike the junk file this is a well-formed stream, with no frames in it. Neither name has a
    // .wav, so both loads get as far as the .ogg.
    WriteOgg(dir.path() / "silent.ogg", 1, 22050, 0);
    for (const char* name : {"junk", "silent"}) {
        EXPECT_EQ(sound->LoadSound(6, (dir.path() / name).c_str()), E_FAIL) << name;
        EXPECT_EQ(sound->buffers[6], nullptr) << name;
    }

    // A data chunk of no bytes decodes, but no buffer holds nothing.
    const std::string empty = PutWav("empty", WavRecipe{});
    DecodedSound decoded;
    EXPECT_EQ(DecodeSoundFile((empty + ".wav").c_str(), decoded), S_OK);
    EXPECT_EQ(decoded.bytes, 0u);
    EXPECT_EQ(sound->LoadSound(6, empty.c_str()), E_FAIL);
}

// A sound file as large as any the game takes is read; one byte more and it is refused
// unread, whatever it holds (the files are sparse: their ends are holes).
TEST_F(Bank, AFileLargerThanAnySoundIsRefused) {
    WavRecipe recipe;
    recipe.samples.assign(1000, 0x42);
    const auto wav = dir.path() / "long.wav";
    const auto ogg = dir.path() / "long.ogg";
    WriteFile(wav, MakeWav(recipe));
    WriteOgg(ogg, 1, 22050, 4410);
    for (const auto& path : {wav, ogg}) {
        // Here truncate lengthens the file. Both files were well formed before, so their size is
        // the one reason left to refuse them.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxSoundFileBytes + 1)), 0);
        DecodedSound decoded;
        EXPECT_EQ(DecodeSoundFile(path.c_str(), decoded), E_FAIL) << path;
        EXPECT_EQ(decoded.data, nullptr) << path;
    }
    // One byte shorter is exactly the limit. The data chunk still announces 1000 bytes, so the
    // hole behind it is not taken for samples.
    ASSERT_EQ(truncate(wav.c_str(), static_cast<off_t>(kMaxSoundFileBytes)), 0);
    DecodedSound decoded;
    ASSERT_EQ(DecodeSoundFile(wav.c_str(), decoded), S_OK);
    EXPECT_EQ(decoded.bytes, 1000u);
    EXPECT_TRUE(std::all_of(decoded.data, decoded.data + 1000, [](uint8_t b) { return b == 0x42; }));
}

// Three plays use voices 0 to 2 and leave the turn at 3. The failed load frees the buffer and
// voices but not the turn, so after a good reload the next play takes voice 3 and voice 0 stays
// quiet.
TEST_F(Bank, FailedReloadEmptiesTheRowButKeepsTheVoiceTurn) {
    const std::string good = PutWav("hit", Mono16(std::vector<int16_t>(4410, 500)));
    WriteFile(dir.path() / "data" / "broken.wav", {'R', 'I', 'F', 'F'});
    ASSERT_EQ(sound->LoadSound(kCueHit, good.c_str()), S_OK);
    for (int i = 0; i < 3; ++i) sound->PlaySoundRow(kCueHit);
    EXPECT_EQ(sound->LoadSound(kCueHit, dir.Base("data\\broken").c_str()), E_FAIL);
    EXPECT_EQ(sound->buffers[kCueHit], nullptr);
    EXPECT_EQ(sound->voices[kCueHit], nullptr);
    EXPECT_EQ(sound->PlaySoundRow(kCueHit), E_FAIL);
    ASSERT_EQ(sound->LoadSound(kCueHit, good.c_str()), S_OK);
    EXPECT_EQ(sound->nextVoice[kCueHit], 3);
    sound->PlaySoundRow(kCueHit);
    EXPECT_TRUE(platform::VoicePlaying(sound->voices[kCueHit][3]));
    EXPECT_FALSE(platform::VoicePlaying(sound->voices[kCueHit][0]));
}

// Stands for a machine without sound: a Csound made on it has a null device.
class SilentBackend : public platform::HeadlessBackend {
public:
    platform::SoundDevice* OpenSoundDevice() override { return nullptr; }
};

// Both files exist and are well formed, so the missing device alone makes the load fail.
TEST(BankWithoutDevice, EveryLoadAndPlayFails) {
    soundtest::TempDir dir;
    WriteFile(dir.path() / "data" / "hit.wav", MakeWav(Mono16(Ramp(50, 0, 1))));
    WriteOgg(dir.path() / "data" / "hit.ogg", 1, 22050, 1000);
    SilentBackend backend;
    platform::InstallBackend(&backend);
    auto sound = std::make_unique<Csound>();
    EXPECT_EQ(sound->device, nullptr);
    EXPECT_EQ(sound->LoadSound(kCueHit, dir.Base("data\\hit").c_str()), E_FAIL);
    EXPECT_EQ(sound->buffers[kCueHit], nullptr);
    EXPECT_EQ(sound->PlaySoundRow(kCueHit), E_FAIL);
    sound.reset();
    platform::Beep(880, 50);  // silent without a device
}

TEST_F(Bank, MonoPlaysAtFullLevelOnBothChannels) {
    // The ramp runs from -20000 to 21417, so a level that was halved, or clipped below that, would
    // show.
    const std::vector<int16_t> samples = Ramp(500, -20000, 83);
    ASSERT_EQ(sound->LoadSound(1, PutWav("mono", Mono16(samples)).c_str()), S_OK);
    sound->PlaySoundRow(1);
    const std::vector<int16_t> out = Render(600);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(out[2 * i], samples[i]) << i;
        ASSERT_EQ(out[2 * i + 1], samples[i]) << i;
    }
    // The first 1000 values are the 500 frames of sound in two channels; the 100 frames after the
    // end must be silent.
    EXPECT_TRUE(std::all_of(out.begin() + 1000, out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(Bank, StereoAndEightBitPlayAsTheyAre) {
    std::vector<int16_t> stereo;
    // The channels move in opposite directions and at different speeds, so swapped or merged
    // channels can't pass.
    for (int i = 0; i < 300; ++i) {
        stereo.push_back(static_cast<int16_t>(i * 50));
        stereo.push_back(static_cast<int16_t>(-i * 70));
    }
    WavRecipe wide;
    wide.channels = 2;
    wide.samples = Pcm16(stereo);
    ASSERT_EQ(sound->LoadSound(1, PutWav("stereo", wide).c_str()), S_OK);
    WavRecipe byte;
    byte.bits = 8;
    for (int i = 0; i < 256; ++i) byte.samples.push_back(static_cast<uint8_t>(i));
    ASSERT_EQ(sound->LoadSound(2, PutWav("byte", byte).c_str()), S_OK);

    sound->PlaySoundRow(1);
    // Renders the whole 300 frames, so that nothing of the first sound is left to mix into the
    // second.
    std::vector<int16_t> out = Render(300);
    EXPECT_EQ(out, stereo);

    sound->PlaySoundRow(2);
    out = Render(256);
    for (int i = 0; i < 256; ++i) {
        // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0
        // and 255 becomes 32512.
        ASSERT_EQ(out[2 * i], (i - 128) * 256) << i;
        ASSERT_EQ(out[2 * i + 1], (i - 128) * 256) << i;
    }
}

TEST_F(Bank, VoicesShareTheDataAndPlayOnTheirOwn) {
    const std::vector<int16_t> samples = Ramp(400, 1000, 20);
    ASSERT_EQ(sound->LoadSound(1, PutWav("twice", Mono16(samples)).c_str()), S_OK);
    sound->PlaySoundRow(1);
    Render(100);
    sound->PlaySoundRow(1);
    const std::vector<int16_t> out = Render(300);
    // The first voice is 100 frames ahead of the second: frame 0 is 1000 + 3000 = 4000. The
    // largest sum, 6980 + 8980 = 15960, stays clear of clipping.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(out[2 * i], samples[i] + samples[i + 100]) << i;
}

// A modder's 48 kHz effect plays for as long as it lasts, at the mix's 44.1 kHz: converted once,
// when it loads, and the buffer still counts the file's bytes.
TEST_F(Bank, AnotherRatePlaysConvertedToTheMixRate) {
    std::vector<int16_t> tone;
    for (int i = 0; i < 4800; ++i) tone.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.05)));
    WavRecipe recipe = Mono16(tone);
    recipe.rate = 48000;
    ASSERT_EQ(sound->LoadSound(kCueChange, PutWav("change48", recipe).c_str()), S_OK);
    // 4800 samples of 2 bytes as in the file, not the 8820 bytes they would take at 44100 Hz.
    EXPECT_EQ(platform::SoundBufferBytes(sound->buffers[kCueChange]), 9600u);
    sound->PlaySoundRow(kCueChange);
    platform::SoundVoice* voice = sound->voices[kCueChange][0];
    // 4800 samples at 48 kHz last a tenth of a second, 4410 frames of the mix. The voice must
    // therefore still play after 4400 frames and have stopped by 4500; unconverted, it would run
    // on to 4800.
    Render(4400);
    EXPECT_TRUE(platform::VoicePlaying(voice));
    Render(100);
    EXPECT_FALSE(platform::VoicePlaying(voice));
    EXPECT_NEAR(platform::VoicePosition(voice), 4410, 1);
}

// Converted to the mix's rate at load and mixed, the same plays still give the same bytes.
std::vector<int16_t> RenderOggRun(const std::filesystem::path& ogg) {
    // Each run has its own back end and Csound, so no voice or position carries over from the run
    // before.
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    auto sound = std::make_unique<Csound>();
    EXPECT_EQ(sound->LoadSoundFile(ogg.c_str(), kCueMusic), S_OK);
    sound->PlaySoundRow(kCueMusic);
    std::vector<int16_t> out(2 * 4000);
    platform::RenderSound(sound->device, out.data(), 4000);
    // 8000 frames at 22050 Hz become about 16000 in the mix, so the first voice is still sounding
    // at frame 4000 and the last 1000 frames are a mix of two converted voices.
    sound->PlaySoundRow(kCueMusic);
    std::vector<int16_t> more(2 * 1000);
    platform::RenderSound(sound->device, more.data(), 1000);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

TEST(BankConverted, SameRunSameSamples) {
    soundtest::TempDir dir;
    const auto ogg = dir.path() / "bgm.ogg";
    WriteOgg(ogg, 1, 22050, 8000);
    const std::vector<int16_t> first = RenderOggRun(ogg);
    const std::vector<int16_t> second = RenderOggRun(ogg);
    EXPECT_EQ(first, second);
    const int16_t loudest = *std::max_element(first.begin(), first.end());
    // Two silent runs would be equal as well, so the sound must also be heard.
    EXPECT_GT(loudest, 4000);
}

TEST_F(Bank, BeepSoundsASquareWaveOnTheLatestDevice) {
    // Beep is given no device, yet it must sound on the one the fixture's Csound opened. 20 ms are
    // 882 frames.
    platform::Beep(1000, 20);
    const std::vector<int16_t> out = Render(882);
    int high = 0;
    for (int i = 0; i < 882; ++i) {
        // +8192 in the even half periods, -8192 in the odd ones.
        const int16_t level = (2 * i * 1000 / 44100) % 2 == 0 ? 8192 : -8192;
        // A half period is 22.05 frames, so its edges do not fall at even distances: frame 22
        // gives 44000 / 44100 = 0 and is high, frame 23 gives 46000 / 44100 = 1 and is low.
        ASSERT_EQ(out[2 * i], level) << i;
        ASSERT_EQ(out[2 * i + 1], level) << i;
        high += level > 0;
    }
    // Twenty whole periods are high for half of the 882 frames. The margin of 25 is about one half
    // period.
    EXPECT_NEAR(high, 441, 25);
    const std::vector<int16_t> after = Render(100);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
}

}  // namespace

namespace {

// The headless back end mixes exactly the samples that each span of virtual time covers.
TEST(BankHeadless, VirtualTimeRendersThePlayedSamples) {
    soundtest::TempDir dir;
    std::vector<int16_t> samples;
    // The first sample is -10000, so a sound that starts one frame early or late is noticed.
    for (int i = 0; i < 882; ++i) samples.push_back(static_cast<int16_t>((i % 50) * 400 - 10000));
    WriteFile(dir.path() / "data" / "hit.wav", MakeWav(Mono16(samples)));
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    auto sound = std::make_unique<Csound>();
    ASSERT_EQ(sound->LoadSound(kCueHit, dir.Base("data\\hit").c_str()), S_OK);
    // Capturing starts before time moves, so the silence ahead of the sound is recorded too.
    backend.CaptureAudio(true);
    backend.AdvanceTime(5);
    sound->PlaySoundRow(kCueHit);
    backend.AdvanceTime(25);
    const std::vector<int16_t>& audio = backend.audio();
    // 5 ms are 220.5 frames, of which 220 are mixed, and 30 ms in all are 1323. The half frame has
    // to be carried over: rounding each span down by itself would give 220 + 1102 = 1322.
    ASSERT_EQ(audio.size(), 2u * 1323);
    for (int i = 0; i < 220; ++i) ASSERT_EQ(audio[2 * i], 0) << i;
    for (int i = 0; i < 882; ++i) {
        ASSERT_EQ(audio[2 * (220 + i)], samples[i]) << i;
        ASSERT_EQ(audio[2 * (220 + i) + 1], samples[i]) << i;
    }
    // The sound starts at frame 220 and lasts 882 frames, so frame 1102 is the first one after it.
    EXPECT_EQ(audio[2 * 1102], 0);
}

}  // namespace
