// Ogg Vorbis files the decoder cannot cope with: links it cannot set up, and a decoder that
// reports an error part way through.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include <ogg/ogg.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/audio.h"
#include "platform/headless/headless.h"
#include "sound/fixtures.h"
#include "sound/sound.h"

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

// The corpus tool's two shapes that crashed the game at start: a codebook whose lengths make
// no whole Huffman tree (one bit flipped), and such a link hidden inside an audio packet of a
// good one. Each is refused as the music and as an effect; the row stays empty and the rest
// of the bank plays on.
TEST_F(Decode, LinksTheDecoderCannotSetUpAreRefused) {
    struct Row {
        int row;
        const char* name;
    };
    for (const char* fixture : {"broken_codebook.ogg", "hidden_bad_link.ogg"}) {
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
    platform::RenderLoopback(sound->device, out.data(), 2048);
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
TEST(DecodeFixtures, TheBadLinksAreWhereOnlyTheSetUpMeetsThem) {
    struct Shape {
        const char* fixture;
        long links;
        int badLink;
        size_t serialsFromTheFront;
    } shapes[] = {{"broken_codebook.ogg", 1, 0, 1}, {"hidden_bad_link.ogg", 3, 1, 2}};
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

}  // namespace
