// Loading the game's three sounds (a four-measure Ogg Vorbis music loop and two short WAV
// effects), decoding the music in parts at once, the same music at 48 kHz (converted to the
// mix's rate as it loads), one play of a loaded row, which must not allocate, and the mix of one
// 10 ms block with every voice playing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio.h"
#include "platform/headless/headless.h"
#include "platform/mixer/mixer.h"
#include "sound/sound.h"
#include "sound/wav_writer.h"
#include "tools/datagen/ogg_encoder.h"

// Every allocation of the process, counted while a play runs, through malloc as well as
// operator new.
#if !defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
void Count() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Count();
    *out = __libc_memalign(alignment, n);
    return *out ? 0 : 12;  // ENOMEM
}
}
#define PERUMIA_COUNTS_ALLOCATIONS 1
#endif

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A mono 16-bit 44.1 kHz effect of a falling tone.
void WriteEffect(const fs::path& path, int frames, double hz) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(12000 * std::exp(-8 * t) * std::sin(2 * M_PI * hz * t * (1 - t)));
    }
    if (!WriteWav(path.string(), samples, 1, 44100)) std::abort();
}

// Four measures at tempo 90 (10.67 s) of a stereo chord sequence, quality 0.4.
void WriteMusic(const fs::path& path, long rate = 44100) {
    const long frames = rate * 32 / 3;
    const double roots[] = {220.0, 174.61, 261.63, 196.0};
    uint32_t noise = 1;
    std::vector<double> samples(static_cast<size_t>(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        const double t = i / static_cast<double>(rate);
        const double root = roots[static_cast<int>(t / 2.6667) % 4];
        const double beat = std::exp(-6 * std::fmod(t, 0.6667));
        const double tick = std::exp(-40 * std::fmod(t, 0.16667));
        double l = 0, r = 0;
        for (int h = 1; h <= 8; ++h) {
            l += std::sin(2 * M_PI * root * h * t) / h;
            r += std::sin(2 * M_PI * root * 1.25 * h * t + h) / h;
        }
        noise = noise * 1103515245u + 12345u;
        const double hiss = tick * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        samples[2 * i] = 0.2 * beat * l + 0.15 * hiss;
        samples[2 * i + 1] = 0.2 * beat * r - 0.15 * hiss;
    }
    const std::vector<uint8_t> ogg = EncodeOgg(samples, 2, rate);
    if (ogg.empty()) std::abort();
    WriteBytes(path, ogg);
}

// The game's data folder, written once for the whole run.
const fs::path& DataRoot() {
    static const fs::path root = [] {
        const fs::path folder = fs::temp_directory_path() / ("perumia-bench-sound-" + std::to_string(getpid()));
        fs::create_directories(folder / "data");
        WriteMusic(folder / "data" / "bgm.ogg");
        WriteMusic(folder / "data" / "bgm48.ogg", 48000);
        WriteEffect(folder / "data" / "change.wav", 11025, 880);
        WriteEffect(folder / "data" / "hit.wav", 8820, 190);
        return folder;
    }();
    return root;
}

std::string Base(const char* gameName) { return (DataRoot() / "").string() + gameName; }

void BM_LoadGameSounds(benchmark::State& state) {
    const std::string bgm = Base("data\\bgm"), change = Base("data\\change"), hit = Base("data\\hit");
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    auto sound = std::make_unique<Csound>();
    for (auto _ : state) {
        bool ok = sound->LoadSound(kCueMusic, bgm.c_str()) == platform::S_OK;
        ok &= sound->LoadSound(kCueChange, change.c_str()) == platform::S_OK;
        ok &= sound->LoadSound(kCueHit, hit.c_str()) == platform::S_OK;
        if (!ok) state.SkipWithError("a sound did not load");
    }
    state.counters["music_bytes"] = platform::SoundBufferBytes(sound->buffers[kCueMusic]);
}
BENCHMARK(BM_LoadGameSounds)->Unit(benchmark::kMillisecond);

// A modder's music at 48 kHz: decoded, then converted to 44.1 kHz.
void BM_LoadConvertedMusic(benchmark::State& state) {
    const std::string bgm = Base("data\\bgm48");
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    auto sound = std::make_unique<Csound>();
    for (auto _ : state) {
        if (sound->LoadSound(kCueMusic, bgm.c_str()) != platform::S_OK) state.SkipWithError("the music did not load");
    }
}
BENCHMARK(BM_LoadConvertedMusic)->Unit(benchmark::kMillisecond);

// The generated game data, when the benchmark runs in a build folder that holds it.
void BM_LoadDataFolderSounds(benchmark::State& state) {
    if (!fs::exists("data/bgm.ogg")) {
        state.SkipWithError("no data folder here; run from the build folder");
        return;
    }
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    auto sound = std::make_unique<Csound>();
    for (auto _ : state) {
        bool ok = sound->LoadSound(kCueMusic, "data\\bgm") == platform::S_OK;
        ok &= sound->LoadSound(kCueChange, "data\\change") == platform::S_OK;
        ok &= sound->LoadSound(kCueHit, "data\\hit") == platform::S_OK;
        if (!ok) state.SkipWithError("a sound did not load");
    }
}
BENCHMARK(BM_LoadDataFolderSounds)->Unit(benchmark::kMillisecond);

// Decoding the game's music alone, straight through (1 part) and in parts at once, as the
// start decodes it ahead; the wall time, which is what the start waits for.
void BM_DecodeMusicInParts(benchmark::State& state) {
    const std::string bgm = (DataRoot() / "data" / "bgm.ogg").string();
    const int parts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DecodedSound sound;
        const platform::HRESULT hr = parts == 1 ? DecodeSoundFile(bgm.c_str(), sound)
                                                : DecodeSoundFileInParts(bgm.c_str(), sound, parts);
        if (hr != platform::S_OK) state.SkipWithError("the music did not decode");
    }
}
BENCHMARK(BM_DecodeMusicInParts)->ArgName("parts")->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlaySoundRow(benchmark::State& state) {
    const std::string change = Base("data\\change");
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    auto sound = std::make_unique<Csound>();
    if (sound->LoadSound(kCueChange, change.c_str()) != platform::S_OK) {
        state.SkipWithError("the effect did not load");
        return;
    }
    int16_t mix[2 * 64];
    // Warm up with the very pattern measured below, as the first measures of the game do: the
    // first plays must not allocate either.
    long plays = 0;
#if PERUMIA_COUNTS_ALLOCATIONS
    g_allocations = 0;
    g_counting = true;
#endif
    for (; plays < 1024; ++plays) {
        sound->PlaySoundRow(kCueChange);
        if ((plays & 7) == 7) platform::RenderSound(sound->device, mix, 64);
    }
#if PERUMIA_COUNTS_ALLOCATIONS
    g_counting = false;
    state.counters["warmup_allocations"] = static_cast<double>(g_allocations.load());
    g_allocations = 0;
#endif
    plays = 0;
    for (auto _ : state) {
#if PERUMIA_COUNTS_ALLOCATIONS
        g_counting.store(true, std::memory_order_relaxed);
#endif
        sound->PlaySoundRow(kCueChange);
#if PERUMIA_COUNTS_ALLOCATIONS
        g_counting.store(false, std::memory_order_relaxed);
#endif
        ++plays;
        // The voices keep sounding between plays, as in a frame.
        if ((plays & 7) == 0) platform::RenderSound(sound->device, mix, 64);
    }
#if PERUMIA_COUNTS_ALLOCATIONS
    state.counters["allocations_per_play"] = static_cast<double>(g_allocations.load()) / static_cast<double>(plays);
#endif
}
BENCHMARK(BM_PlaySoundRow);

// One 10 ms block of the mix (441 frames) with every voice playing: the game's 24 (three rows
// of eight) or the mixer's whole table. The voices play the music, restarted before any ends.
void BM_MixBlock(benchmark::State& state) {
    DecodedSound music;
    if (DecodeSoundFile((Base("data\\bgm") + ".ogg").c_str(), music) != platform::S_OK) {
        state.SkipWithError("the music did not decode");
        return;
    }
    std::unique_ptr<platform::MixSound> pcm(platform::NewMixSound(music.data, music.bytes, music.format.channels,
                                                                  music.format.bitsPerSample, music.format.samplesPerSec));
    platform::Mixer mixer;
    const int voices = static_cast<int>(state.range(0));
    for (int v = 0; v < voices; ++v) mixer.AddVoice(pcm.get());
    constexpr int kBlock = platform::kMixRate / 100;
    int16_t out[2 * kBlock];
    const long blocksPerPlay = pcm->frames / kBlock - 1;
    long blocks = 0;
    for (auto _ : state) {
        if (blocks++ % blocksPerPlay == 0) {
            for (int v = 0; v < voices; ++v) mixer.Play(v);
        }
        mixer.Mix(out, kBlock);
        benchmark::DoNotOptimize(out);
    }
    state.counters["voices_playing"] = 0;
    for (int v = 0; v < voices; ++v) state.counters["voices_playing"] += mixer.Playing(v);
}
BENCHMARK(BM_MixBlock)->Arg(24)->Arg(platform::Mixer::kVoices)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(DataRoot(), ignored);
    return 0;
}
