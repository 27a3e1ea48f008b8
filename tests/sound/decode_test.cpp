// Ogg Vorbis files the decoder cannot cope with: links it cannot set up, and a decoder that
// reports an error part way through.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <ogg/ogg.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/audio.h"
#include "platform/headless/headless.h"
#include "sound/fixtures.h"
#include "sound/sound.h"
#include "tools/datagen/ogg_encoder.h"

namespace {

// What the next calls of ov_read give: the decoder's own answer (kRead) or an error. The last
// entry holds for ever when `lastForEver` is set; with no script every call is the decoder's.
constexpr long kRead = 1;
struct ReadScript {
    std::vector<long> results;
    bool lastForEver = false;
};
ReadScript g_script;
int g_calls = 0;
uint32_t g_bytesRead = 0;  // what the decoder's own answers gave

}  // namespace

// Stands in for libvorbisfile's ov_read in this program, to put errors where a damaged file
// would; everything else goes to the real one.
extern "C" long ov_read(OggVorbis_File* vf, char* buffer, int length, int bigendianp, int word,
                        int sgned, int* bitstream) {
    using Read = long (*)(OggVorbis_File*, char*, int, int, int, int, int*);
    static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "ov_read"));
    const size_t call = static_cast<size_t>(g_calls++);
    long result = kRead;
    if (call < g_script.results.size()) {
        result = g_script.results[call];
    } else if (g_script.lastForEver && !g_script.results.empty()) {
        result = g_script.results.back();
    }
    if (result != kRead) return result;
    const long got = real(vf, buffer, length, bigendianp, word, sgned, bitstream);
    if (got > 0) g_bytesRead += static_cast<uint32_t>(got);
    return got;
}

namespace {

using platform::E_FAIL;
using platform::S_OK;

std::filesystem::path CorpusOgg(const char* name) {
    const char* build = std::getenv("PERUMIA_BUILD_DIR");
    return std::filesystem::path(build ? build : ".") / "fuzz" / "corpus" / "ogg" / name;
}

class Decode : public ::testing::Test {
protected:
    void SetUp() override {
        g_script = {};
        platform::InstallBackend(&backend);
        sound = std::make_unique<Csound>();
        ASSERT_NE(sound->device, nullptr);
    }
    void TearDown() override {
        sound.reset();
        g_script = {};
    }

    soundtest::TempDir dir;
    platform::HeadlessBackend backend;
    std::unique_ptr<Csound> sound;
};

// The corpus tool's shapes that stopped the game at start: a codebook whose lengths make no
// whole Huffman tree (one bit flipped) in the first link or in the second, and such a link
// hidden inside an audio packet of a good one, once where libvorbisfile's search for links
// finds it and once where that search would never end. Each is refused as the music and as an
// effect; the row stays empty and the rest of the bank plays on.
TEST_F(Decode, BadLinksAndHiddenPagesAreRefused) {
    struct Row {
        int row;
        const char* name;
    };
    for (const char* fixture : {"broken_codebook.ogg", "broken_second_link.ogg", "hidden_bad_link.ogg",
                                "hidden_bad_link_endless_search.ogg"}) {
        ASSERT_TRUE(std::filesystem::exists(CorpusOgg(fixture))) << CorpusOgg(fixture);
        for (const Row& r : {Row{kCueMusic, "bgm"}, Row{kCueHit, "hit"}}) {
            const auto path = dir.path() / "data" / (std::string(r.name) + ".ogg");
            std::filesystem::create_directories(path.parent_path());
            std::filesystem::copy_file(CorpusOgg(fixture), path,
                                       std::filesystem::copy_options::overwrite_existing);
            DecodedSound decoded;
            EXPECT_EQ(DecodeSoundFile(path.c_str(), decoded), E_FAIL) << fixture;
            EXPECT_EQ(decoded.data, nullptr) << fixture;
            EXPECT_EQ(decoded.bytes, 0u) << fixture;
            EXPECT_EQ(sound->LoadSound(r.row, dir.Base(std::string("data\\") + r.name).c_str()), E_FAIL)
                << fixture << " as " << r.name;
            EXPECT_EQ(sound->buffers[r.row], nullptr) << fixture;
            EXPECT_EQ(sound->voices[r.row], nullptr) << fixture;
            EXPECT_EQ(sound->PlaySoundRow(r.row), E_FAIL) << fixture;
        }
    }
    soundtest::WriteOgg(dir.path() / "data" / "change.ogg", 2, 44100, 4410);
    ASSERT_EQ(sound->LoadSound(kCueChange, dir.Base("data\\change").c_str()), S_OK);
    ASSERT_EQ(sound->PlaySoundRow(kCueChange), S_OK);
    std::vector<int16_t> out(2 * 2048);
    platform::RenderSound(sound->device, out.data(), 2048);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; }));
}

// The serial numbers of the pages a reader meets from the front, each page taken whole.
std::set<int> SerialsFromTheFront(const std::filesystem::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    std::set<int> serials;
    if (!file) return serials;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    for (;;) {
        char* buffer = ogg_sync_buffer(&sync, 4096);
        const size_t got = std::fread(buffer, 1, 4096, file);
        ogg_sync_wrote(&sync, static_cast<long>(got));
        ogg_page page;
        while (ogg_sync_pageout(&sync, &page) == 1) serials.insert(ogg_page_serialno(&page));
        if (got == 0) break;
    }
    ogg_sync_clear(&sync);
    std::fclose(file);
    return serials;
}

// The fixtures keep their shapes: the headers read and only the decoder's set-up fails, and
// the hidden link is one that libvorbisfile's search finds but reading from the front does not.
// (The one whose search never ends is left out: libvorbisfile cannot open it.)
TEST(DecodeFixtures, TheBadLinksAreWhereOnlyTheSetUpMeetsThem) {
    struct Shape {
        const char* fixture;
        long links;
        int badLink;
        size_t serialsFromTheFront;
    } shapes[] = {{"broken_codebook.ogg", 1, 0, 1},
                  {"broken_second_link.ogg", 2, 1, 2},
                  {"hidden_bad_link.ogg", 3, 1, 2}};
    for (const Shape& s : shapes) {
        const auto path = CorpusOgg(s.fixture);
        OggVorbis_File vorbis;
        ASSERT_EQ(ov_fopen(path.c_str(), &vorbis), 0) << s.fixture;
        ASSERT_EQ(ov_streams(&vorbis), s.links) << s.fixture;
        for (int link = 0; link < s.links; ++link) {
            vorbis_dsp_state scratch;
            const bool setUp = vorbis_synthesis_init(&scratch, ov_info(&vorbis, link)) == 0;
            if (setUp) vorbis_dsp_clear(&scratch);
            EXPECT_EQ(setUp, link != s.badLink) << s.fixture << " link " << link;
        }
        ov_clear(&vorbis);
        EXPECT_EQ(SerialsFromTheFront(path).size(), s.serialsFromTheFront) << s.fixture;
    }
}

// The length of the page at `at`, its header and its body.
size_t PageLength(const std::vector<uint8_t>& file, size_t at) {
    size_t length = 27 + file[at + 26];
    for (size_t i = 0; i < file[at + 26]; ++i) length += file[at + 27 + i];
    return length;
}

// Sets the checksum of the page at `at` after its bytes were changed.
void FixChecksum(std::vector<uint8_t>& file, size_t at) {
    const size_t header = 27 + file[at + 26];
    ogg_page page{file.data() + at, static_cast<long>(header), file.data() + at + header,
                  static_cast<long>(PageLength(file, at) - header)};
    ogg_page_checksum_set(&page);
}

// Only a whole page (its checksum right) inside another page's body is refused: the capture
// pattern alone, as any packet may hold by chance, is not. The check reads a file through a
// window of a few of the longest pages: in a long file, the last page lies far past the first.
TEST_F(Decode, APageInsideAnotherIsRefused) {
    const auto ogg = dir.path() / "tone.ogg";
    soundtest::WriteOgg(ogg, 1, 22050, 20000);
    std::vector<uint8_t> tone;
    {
        FILE* file = std::fopen(ogg.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        for (int c; (c = std::fgetc(file)) != EOF;) tone.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    // Noise hardly compresses: twelve seconds of it fill eight of the longest pages.
    std::vector<double> noise(2 * 44100 * 12);
    uint32_t seed = 1;
    for (double& sample : noise) sample = static_cast<double>((seed = seed * 1664525u + 1013904223u) >> 8) / (1 << 23) - 1.0;
    const std::vector<uint8_t> noisy = EncodeOgg(noise, 2, 44100, 1.0f);
    ASSERT_GT(noisy.size(), 8u * 65307);
    for (const std::vector<uint8_t>& good : {tone, noisy}) {
        // The first page (the identification header) is 58 bytes, whole on its own; the last
        // page's body is audio.
        const size_t first = 27 + good[26] + good[27];
        ASSERT_EQ(first, 58u);
        size_t last = good.size();
        while (last > 0 && std::memcmp(good.data() + last, "OggS", 4) != 0) --last;
        const size_t body = last + 27 + good[last + 26];
        ASSERT_GT(good.size() - body, first + 8);

        struct Case {
            const char* what;
            size_t bytes;  // of the first page, copied into the last page's body
            platform::HRESULT result;
        } cases[] = {{"the capture pattern and a header", 27, S_OK}, {"a whole page", 58, E_FAIL}};
        for (const Case& c : cases) {
            std::vector<uint8_t> file = good;
            std::copy(good.begin(), good.begin() + static_cast<long>(c.bytes), file.begin() + static_cast<long>(body + 4));
            FixChecksum(file, last);
            soundtest::WriteFile(ogg, file);
            DecodedSound decoded;
            EXPECT_EQ(DecodeSoundFile(ogg.c_str(), decoded), c.result) << c.what << ", " << good.size() << " bytes";
            EXPECT_EQ(decoded.data != nullptr, c.result == S_OK) << c.what << ", " << good.size() << " bytes";
        }
    }
}

// Every sample of a file, read with libvorbisfile alone from the first call to the end.
std::vector<uint8_t> ReadToTheEnd(const std::filesystem::path& path) {
    std::vector<uint8_t> pcm;
    OggVorbis_File vorbis;
    if (ov_fopen(path.c_str(), &vorbis) != 0) return pcm;
    char block[4096];
    int stream = 0;
    for (long got; (got = ov_read(&vorbis, block, sizeof block, 0, 2, 1, &stream)) != 0;) {
        if (got < 0) {
            pcm.clear();
            break;
        }
        pcm.insert(pcm.end(), block, block + got);
    }
    ov_clear(&vorbis);
    return pcm;
}

// The checks before reading refuse no good file and change no sample: the game's music, the
// corpus's single-link files and streams encoded at several qualities, rates and channel counts
// decode to exactly what libvorbisfile gives read straight through, then silence.
TEST(DecodeSamples, GoodFilesGiveTheDecodersOwnSamples) {
    soundtest::TempDir dir;
    const char* build = std::getenv("PERUMIA_BUILD_DIR");
    const std::filesystem::path base = build ? build : ".";
    std::vector<std::filesystem::path> files = {base / "data" / "bgm.ogg", CorpusOgg("mono.ogg"),
                                                CorpusOgg("stereo.ogg")};
    // clang-format off
    struct Encoding {
        float quality;
        long rate;
        int channels;
    } encodings[] = {{-0.1f, 8000, 1}, {0.0f, 11025, 2}, {0.3f, 22050, 1}, {0.5f, 32000, 2},
                     {0.7f, 44100, 2}, {1.0f, 48000, 1}, {0.4f, 96000, 2}};
    // clang-format on
    for (const Encoding& e : encodings) {
        const long frames = e.rate * 3 / 2;
        std::vector<double> samples(static_cast<size_t>(frames) * e.channels);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i / e.channels) / e.rate;
            samples[i] = 0.3 * std::sin(2.0 * M_PI * (220.0 + 330.0 * (i % e.channels)) * t) +
                         0.1 * std::sin(2.0 * M_PI * 3100.0 * t * t);
        }
        char name[64];
        std::snprintf(name, sizeof name, "q%.1f_%ld_%d.ogg", e.quality, e.rate, e.channels);
        files.push_back(dir.path() / name);
        const std::vector<uint8_t> ogg = EncodeOgg(samples, e.channels, e.rate, e.quality);
        ASSERT_FALSE(ogg.empty()) << files.back();
        soundtest::WriteFile(files.back(), ogg);
    }
    // Two links one after the other: the second stream again under a serial number of its own.
    {
        std::vector<uint8_t> chained = EncodeOgg(std::vector<double>(2 * 30000, 0.2), 2, 44100, 0.4f);
        std::vector<uint8_t> second = EncodeOgg(std::vector<double>(2 * 20000, -0.1), 2, 44100, 0.4f);
        for (size_t at = 0; at + 27 <= second.size(); at += PageLength(second, at)) {
            ++second[at + 14];  // the serial number's low byte
            FixChecksum(second, at);
        }
        chained.insert(chained.end(), second.begin(), second.end());
        files.push_back(dir.path() / "two_links.ogg");
        soundtest::WriteFile(files.back(), chained);
        OggVorbis_File vorbis;
        ASSERT_EQ(ov_fopen(files.back().c_str(), &vorbis), 0);
        EXPECT_EQ(ov_streams(&vorbis), 2);
        ov_clear(&vorbis);
    }
    for (const auto& file : files) {
        const std::vector<uint8_t> expected = ReadToTheEnd(file);
        ASSERT_FALSE(expected.empty()) << file;
        DecodedSound decoded;
        ASSERT_EQ(DecodeSoundFile(file.c_str(), decoded), S_OK) << file;
        EXPECT_GE(decoded.bytes, expected.size()) << file;
        ASSERT_EQ(decoded.decoded, expected.size()) << file;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.data)) << file;
        EXPECT_TRUE(std::all_of(decoded.data + decoded.decoded, decoded.data + decoded.bytes,
                                [](uint8_t b) { return b == 0; }))
            << file;
        // Decoded in pieces at once, the same bytes (the long files are split, the others and
        // the two links read straight through).
        for (int parts : {2, 3, 4}) {
            DecodedSound inParts;
            ASSERT_EQ(DecodeSoundFileInParts(file.c_str(), inParts, parts), S_OK) << file << " in " << parts;
            ASSERT_EQ(inParts.bytes, decoded.bytes) << file << " in " << parts;
            ASSERT_EQ(inParts.decoded, decoded.decoded) << file << " in " << parts;
            EXPECT_EQ(std::memcmp(inParts.data, decoded.data, decoded.bytes), 0) << file << " in " << parts;
        }
    }
}

// A stream with a damaged page in its middle (a hole there), and one cut short, decode in
// pieces to what they decode to straight through.
TEST(DecodeSamples, DamagedStreamsInPiecesGiveWhatTheyGiveStraightThrough) {
    soundtest::TempDir dir;
    std::vector<uint8_t> ogg = EncodeOgg(std::vector<double>(2 * 300000, 0.25), 2, 44100, 0.4f);
    size_t middle = 0;
    for (size_t at = 0; at + 27 <= ogg.size(); at += PageLength(ogg, at)) {
        if (at < ogg.size() / 2) middle = at;
    }
    std::vector<uint8_t> damaged = ogg;
    damaged[middle + PageLength(damaged, middle) - 5] ^= 0x5A;  // in the body: the checksum fails
    const std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + static_cast<long>(ogg.size() * 3 / 4));
    for (const auto& [name, bytes] : {std::pair{"damaged.ogg", damaged}, std::pair{"cut.ogg", cut}}) {
        const auto path = dir.path() / name;
        soundtest::WriteFile(path, bytes);
        DecodedSound straight, inParts;
        ASSERT_EQ(DecodeSoundFile(path.c_str(), straight), S_OK) << name;
        ASSERT_EQ(DecodeSoundFileInParts(path.c_str(), inParts, 4), S_OK) << name;
        EXPECT_LT(straight.decoded, 2u * 2 * 300000) << name << ": nothing was lost";
        ASSERT_EQ(inParts.bytes, straight.bytes) << name;
        ASSERT_EQ(inParts.decoded, straight.decoded) << name;
        EXPECT_EQ(std::memcmp(inParts.data, straight.data, straight.bytes), 0) << name;
    }
}

// Only a hole in the stream (a lost or damaged page) is read past, 64 in a row at most; any
// other error from the decoder ends the read at once, because asking again after one is what
// crashed it. What was read before stays; a stream that gave nothing fails to load.
TEST_F(Decode, OnlyHolesAreReadPast) {
    const auto ogg = dir.path() / "tone.ogg";
    soundtest::WriteOgg(ogg, 2, 44100, 30000);
    DecodedSound clean;
    ASSERT_EQ(DecodeSoundFile(ogg.c_str(), clean), S_OK);
    ASSERT_GT(clean.decoded, 5u * 4096u);

    struct Case {
        const char* what;
        ReadScript script;
        platform::HRESULT result;
        int calls;       // -1: to the end of the stream
        bool whole;      // every sample decoded, the same as without the errors
    } cases[] = {
        {"bad link at the first read", {{OV_EBADLINK}}, E_FAIL, 1, false},
        {"fault at the first read", {{OV_EFAULT}}, E_FAIL, 1, false},
        {"bad link after two reads", {{kRead, kRead, OV_EBADLINK}}, S_OK, 3, false},
        {"read error after one read", {{kRead, OV_EREAD}}, S_OK, 2, false},
        {"bad packet after three reads", {{kRead, kRead, kRead, OV_EBADPACKET}}, S_OK, 4, false},
        {"three holes, then the rest", {{kRead, OV_HOLE, OV_HOLE, OV_HOLE}}, S_OK, -1, true},
        {"64 holes in a row, then the rest", {std::vector<long>(64, OV_HOLE)}, S_OK, -1, true},
        {"holes for ever from the start", {{OV_HOLE}, true}, E_FAIL, 65, false},
        {"holes for ever after a read", {{kRead, OV_HOLE}, true}, S_OK, 66, false},
    };
    for (const Case& c : cases) {
        g_script = c.script;
        g_calls = 0;
        g_bytesRead = 0;
        DecodedSound decoded;
        EXPECT_EQ(DecodeSoundFile(ogg.c_str(), decoded), c.result) << c.what;
        const int calls = g_calls;
        g_script = {};
        if (c.calls >= 0) {
            EXPECT_EQ(calls, c.calls) << c.what;
        }
        if (c.result != S_OK) {
            EXPECT_EQ(decoded.data, nullptr) << c.what;
            EXPECT_EQ(decoded.bytes, 0u) << c.what;
            continue;
        }
        ASSERT_EQ(decoded.bytes, clean.bytes) << c.what;
        if (c.whole) {
            EXPECT_EQ(decoded.decoded, clean.decoded) << c.what;
        } else {
            EXPECT_EQ(decoded.decoded, g_bytesRead) << c.what;
            EXPECT_LT(decoded.decoded, clean.decoded) << c.what;
        }
        // What was read is the stream's start; the rest of the buffer is silence.
        EXPECT_TRUE(std::equal(decoded.data, decoded.data + decoded.decoded, clean.data)) << c.what;
        EXPECT_TRUE(std::all_of(decoded.data + decoded.decoded, decoded.data + decoded.bytes,
                                [](uint8_t b) { return b == 0; }))
            << c.what;
    }
}

// The mix of `buffer` from its start to `frames` frames, pulled in blocks of uneven length;
// with `ahead`, parts of the streamed sounds are decoded between some of them, as the page does
// between frames.
std::vector<int16_t> MixOf(platform::SoundDevice* device, platform::SoundBuffer* buffer, uint32_t frames, bool ahead) {
    platform::SoundVoice* voice = platform::DuplicateSoundBuffer(buffer);
    EXPECT_NE(voice, nullptr);
    platform::PlayVoice(voice);
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    const uint32_t blocks[] = {1, 441, 512, 7, 4096, 300, 2048};
    for (uint32_t at = 0, i = 0; at < frames; ++i) {
        const uint32_t n = std::min(blocks[i % 7], frames - at);
        platform::RenderSound(device, out.data() + 2 * static_cast<size_t>(at), static_cast<int>(n));
        at += n;
        if (ahead && i % 3 == 0) platform::StreamSoundsAhead(device, 5000);
    }
    platform::ReleaseSoundVoice(voice);
    return out;
}

// A sound decoded as it is heard (the browser's load, where no thread decodes ahead) plays
// exactly the samples of the same file decoded whole, whether the mix or the decoding ahead
// reaches each part first: the game's music, files at the mix's rate in stereo and mono, one
// with a damaged page and one cut short. Where the rate is another, the device will not stream
// it and the load decodes it whole.
TEST(DecodeSamples, StreamedSoundsPlayTheSamplesOfTheWholeFile) {
    soundtest::TempDir dir;
    const char* build = std::getenv("PERUMIA_BUILD_DIR");
    const std::filesystem::path base = build ? build : ".";
    std::vector<std::pair<std::filesystem::path, bool>> files = {{base / "data" / "bgm.ogg", true},
                                                                 {CorpusOgg("stereo.ogg"), true}};
    std::vector<uint8_t> ogg = EncodeOgg(std::vector<double>(2 * 200000, 0.25), 2, 44100, 0.4f);
    size_t middle = 0;
    for (size_t at = 0; at + 27 <= ogg.size(); at += PageLength(ogg, at)) {
        if (at < ogg.size() / 2) middle = at;
    }
    std::vector<uint8_t> damaged = ogg;
    damaged[middle + PageLength(damaged, middle) - 5] ^= 0x5A;
    const std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + static_cast<long>(ogg.size() * 3 / 4));
    std::vector<double> tone(150000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 44100);
    const std::vector<uint8_t> mono = EncodeOgg(tone, 1, 44100, 0.5f);
    const std::vector<uint8_t> otherRate = EncodeOgg(std::vector<double>(2 * 96000, 0.2), 2, 48000, 0.4f);
    for (const auto& [name, bytes, streams] :
         {std::tuple{"damaged.ogg", damaged, true}, std::tuple{"cut.ogg", cut, true},
          std::tuple{"mono.ogg", mono, true}, std::tuple{"48k.ogg", otherRate, false}}) {
        soundtest::WriteFile(dir.path() / name, bytes);
        files.emplace_back(dir.path() / name, streams);
    }
    for (const auto& [file, streams] : files) {
        DecodedSound whole;
        ASSERT_EQ(DecodeSoundFile(file.c_str(), whole), S_OK) << file;
        platform::SoundDevice* wholeDevice = platform::NewSoundDevice(nullptr);
        platform::SoundBuffer* wholeBuffer =
            platform::CreateSoundBuffer(wholeDevice, whole.format, whole.data, whole.bytes);
        ASSERT_NE(wholeBuffer, nullptr) << file;
        const uint32_t frames = whole.bytes / whole.format.blockAlign + 1000;  // and on past its end
        const std::vector<int16_t> expected = MixOf(wholeDevice, wholeBuffer, frames, false);
        for (bool ahead : {false, true}) {
            DecodedSound sound;
            platform::SoundStream* stream = nullptr;
            ASSERT_EQ(OpenSoundStream(file.c_str(), sound, 4096, stream), S_OK) << file;
            ASSERT_NE(stream, nullptr) << file;
            EXPECT_EQ(sound.bytes, whole.bytes) << file;
            EXPECT_GE(sound.decoded, 4096u) << file;  // the decoder's own pieces, up to 4096 bytes past
            EXPECT_LT(sound.decoded, whole.decoded) << file;
            platform::SoundDevice* device = platform::NewSoundDevice(nullptr);
            platform::SoundBuffer* buffer = platform::CreateStreamedSoundBuffer(
                device, sound.format, sound.data, sound.bytes, sound.decoded, stream);
            if (!streams) {
                EXPECT_EQ(buffer, nullptr) << file;
                delete stream;
                platform::CloseSoundDevice(device);
                break;
            }
            ASSERT_NE(buffer, nullptr) << file;
            sound.data = nullptr;
            EXPECT_EQ(platform::SoundBufferBytes(buffer), whole.bytes) << file;
            EXPECT_TRUE(MixOf(device, buffer, frames, ahead) == expected) << file << (ahead ? ", decoded ahead" : "");
            EXPECT_FALSE(platform::StreamSoundsAhead(device, 5000)) << file << ": all decoded once played";
            platform::ReleaseSoundBuffer(buffer);
            platform::CloseSoundDevice(device);
        }
        platform::ReleaseSoundBuffer(wholeBuffer);
        platform::CloseSoundDevice(wholeDevice);
    }
    // A device whose output mixes on a thread of its own (it has a lock) is never streamed to.
    struct NoLock : platform::SoundLock {
        void Lock() override {}
        void Unlock() override {}
    } lock;
    DecodedSound sound;
    platform::SoundStream* stream = nullptr;
    ASSERT_EQ(OpenSoundStream(files[0].first.c_str(), sound, 4096, stream), S_OK);
    platform::SoundDevice* locked = platform::NewSoundDevice(&lock);
    EXPECT_EQ(platform::CreateStreamedSoundBuffer(locked, sound.format, sound.data, sound.bytes, sound.decoded, stream),
              nullptr);
    delete stream;
    platform::CloseSoundDevice(locked);
}

// The first part of a stream fails as the whole file would: a stream whose first read is an
// error fails to load; a short file comes whole, with no stream.
TEST_F(Decode, AStreamStartsAsTheWholeFileDoes) {
    const auto ogg = dir.path() / "tone.ogg";
    soundtest::WriteOgg(ogg, 2, 44100, 30000);
    DecodedSound whole;
    ASSERT_EQ(DecodeSoundFile(ogg.c_str(), whole), S_OK);
    g_script = {{OV_EBADLINK}};
    g_calls = 0;
    DecodedSound failed;
    platform::SoundStream* stream = nullptr;
    EXPECT_EQ(OpenSoundStream(ogg.c_str(), failed, 4096, stream), E_FAIL);
    g_script = {};
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(failed.data, nullptr);
    DecodedSound shortOne;
    ASSERT_EQ(OpenSoundStream(ogg.c_str(), shortOne, whole.bytes, stream), S_OK);
    EXPECT_EQ(stream, nullptr);
    ASSERT_EQ(shortOne.decoded, whole.decoded);
    EXPECT_EQ(std::memcmp(shortOne.data, whole.data, whole.bytes), 0);
}

}  // namespace
