#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/file.h"
#include "platform/system.h"
#include "sound/sound.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Fills the format from the three values the file gives; false when the device could not
// play them (only 1 or 2 channels of 8 or 16 bits, at a rate above 0).
bool MakeFormat(uint32_t channels, uint32_t rate, uint32_t bits, platform::SoundFormat& format) {
    if (channels < 1 || channels > 2 || rate == 0 || (bits != 8 && bits != 16)) return false;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = rate;
    format.bitsPerSample = static_cast<uint16_t>(bits);
    // Recomputed, never taken from the file.
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = format.blockAlign * rate;
    return true;
}

// Back to no sound at all, as a failed decoding leaves it.
void Empty(DecodedSound& out) {
    delete[] out.data;
    out.data = nullptr;
    out.bytes = 0;
    out.decoded = 0;
    out.format = {};
}

bool Allocate(uint32_t bytes, DecodedSound& out) {
    out.data = new (std::nothrow) uint8_t[bytes]();
    if (!out.data) return false;
    out.bytes = bytes;
    return true;
}

// The header by its fixed offsets, then a scan for the end of the "data" chunk id, then the
// announced size and the samples. The scan and the samples stop at the end of the file, whose
// `size` is known: an announced size beyond it is cut to what the file holds.
HRESULT DecodeWav(FILE* file, uint64_t size, DecodedSound& out) {
    uint8_t header[36];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return E_FAIL;
    if (!MakeFormat(ReadU16(header + 22), ReadU32(header + 24), ReadU16(header + 34), out.format))
        return E_FAIL;

    uint64_t at = sizeof header;
    bool found = false;
    for (int previous = EOF, current = EOF; !found && at < size && (current = std::fgetc(file)) != EOF; previous = current) {
        ++at;
        found = previous == 't' && current == 'a';
    }
    if (!found) return E_FAIL;

    uint8_t count[4];
    if (std::fread(count, 1, sizeof count, file) != sizeof count) return E_FAIL;
    at += sizeof count;
    uint32_t bytes = ReadU32(count);
    const uint64_t held = size > at ? size - at : 0;
    if (bytes > held) bytes = static_cast<uint32_t>(held);
    if (bytes > platform::kMaxSoundBufferBytes || !Allocate(bytes, out)) return E_FAIL;

    out.decoded = static_cast<uint32_t>(std::fread(out.data, 1, bytes, file));
    return S_OK;
}

// Whether a whole Ogg page starts at `at`: the capture pattern, a header and body inside the
// file, and the checksum right. This is what libogg takes for a page wherever it looks.
size_t PageLengthAt(const uint8_t* file, size_t size, size_t at) {
    if (size - at < 27 || std::memcmp(file + at, "OggS", 4) != 0) return 0;
    const size_t headerLength = 27 + file[at + 26];
    if (size - at < headerLength) return 0;
    size_t length = headerLength;
    for (size_t i = 27; i < headerLength; ++i) length += file[at + i];
    if (size - at < length) return 0;
    uint8_t header[27 + 255];
    std::memcpy(header, file + at, headerLength);
    ogg_page page{header, static_cast<long>(headerLength), const_cast<uint8_t*>(file + at + headerLength),
                  static_cast<long>(length - headerLength)};
    ogg_page_checksum_set(&page);
    return std::memcmp(header + 22, file + at + 22, 4) == 0 ? length : 0;
}

// The longest Ogg page: its 27 header bytes, 255 segment lengths and 255 segments of 255 bytes.
constexpr size_t kMaxPageBytes = 27 + 255 + 255 * 255;
// What the page check reads at a time: a page and every page that may start inside it.
constexpr size_t kPageWindowBytes = 4 * kMaxPageBytes;

// libvorbisfile 1.3.7 finds the links of a file by seeking into the middle and taking the next
// page it meets there, so it also finds a page hidden inside another page's body, which reading
// from the front never meets; then, looking back for that link's last page, it can walk to the
// start of the file and search on for ever. No encoder writes a page inside another: a file
// holding one is refused before libvorbisfile sees it. The file of `size` bytes is read from
// the front through a window, which always holds two pages' length from where the search
// stands, or the rest of the file.
bool NoPageInsideAnother(FILE* file, uint64_t size) {
    std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[kPageWindowBytes]);
    if (!window) return false;
    uint8_t* data = window.get();
    uint64_t base = 0;  // where data[0] stands in the file
    size_t filled = 0;
    for (uint64_t at = 0; at < size;) {
        if (base + filled < std::min<uint64_t>(size, at + 2 * kMaxPageBytes)) {
            const size_t keep = static_cast<size_t>(base + filled - at);
            std::memmove(data, data + (at - base), keep);
            base = at;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kPageWindowBytes - keep, size - (base + keep)));
            if (std::fread(data + keep, 1, want, file) != want) return false;
            filled = keep + want;
        }
        const size_t offset = static_cast<size_t>(at - base);
        const size_t length = PageLengthAt(data, filled, offset);
        if (length == 0) {
            ++at;  // not a page here: libogg looks on byte by byte
            continue;
        }
        for (size_t inside = offset + 1; inside < offset + length; ++inside)
            if (data[inside] == 'O' && PageLengthAt(data, filled, inside) != 0) return false;
        at += length;
    }
    return std::fseek(file, 0, SEEK_SET) == 0;
}

// libvorbis 1.3.7 leaves a link whose codebooks it cannot set up half set up: asked again,
// it takes the link for ready and divides by zero in the residue decoding. So each link's
// decoder is set up once on a scratch state first, and a file with any link that fails is
// refused before a sample is read, whichever link it is.
bool EveryLinkSetsUp(OggVorbis_File& vorbis) {
    for (long link = 0; link < ov_streams(&vorbis); ++link) {
        vorbis_info* info = ov_info(&vorbis, static_cast<int>(link));
        vorbis_dsp_state scratch;
        // On failure libvorbis clears the scratch state itself.
        if (!info || vorbis_synthesis_init(&scratch, info) != 0) return false;
        vorbis_dsp_clear(&scratch);
    }
    return true;
}

// A run of holes longer than this is a fault that never clears.
constexpr int kMaxHolesInARow = 64;

// Opens a file of `size` bytes for decoding whole: the checks before a sample is read, then
// the buffer of 2 x samples x channels bytes plus 8192 bytes of spare room, all zero. True with
// `vorbis` open (it owns the file from then on; ov_clear closes it), false with the file closed.
bool OpenOgg(FILE* file, uint64_t size, OggVorbis_File& vorbis, DecodedSound& out) {
    if (!NoPageInsideAnother(file, size) || ov_open(file, &vorbis, nullptr, 0) < 0) {
        std::fclose(file);
        return false;
    }
    const vorbis_info* info = ov_info(&vorbis, -1);
    const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
    if (info && info->rate > 0 && static_cast<uint64_t>(info->rate) <= 0xFFFFFFFFu && total > 0 &&
        MakeFormat(static_cast<uint32_t>(info->channels), static_cast<uint32_t>(info->rate), 16,
                   out.format) &&
        EveryLinkSetsUp(vorbis)) {
        // The total is what the stream claims: a size past the largest buffer fails here,
        // before anything is allocated.
        const uint64_t bytes = 2ull * static_cast<uint64_t>(total) * out.format.channels + 8192;
        if (bytes <= platform::kMaxSoundBufferBytes && Allocate(static_cast<uint32_t>(bytes), out)) return true;
    }
    ov_clear(&vorbis);
    return false;
}

// What reading a stream came to.
struct ReadEnd {
    bool failed = false;  // the decoder's own error, or holes that never cleared
    bool holes = false;   // a gap in the pages was passed over
};

// Reads a stream to 16-bit signed little-endian PCM into data[decoded] up to `capacity`, in as
// many calls as it takes: each goes on where the one before stopped, to the very bytes one
// call for all of it gives.
struct PcmReader {
    ReadEnd end;
    bool ended = false;  // the stream's end, an error, or the room full
    int holes = 0;       // in a row

    // Reads until byte `want` at least, or the end.
    void Read(OggVorbis_File& vorbis, uint8_t* data, uint32_t capacity, uint32_t& decoded, uint32_t want) {
        char block[4096];
        int stream = 0;
        while (!ended && decoded < want) {
            if (decoded >= capacity) {
                ended = true;
                break;
            }
            const long got = ov_read(&vorbis, block, sizeof block, 0, 2, 1, &stream);
            if (got == 0) {
                ended = true;
                break;
            }
            if (got == OV_HOLE) {
                // A gap in the pages (a lost or damaged one) is passed over.
                end.holes = true;
                if (++holes > kMaxHolesInARow) {
                    end.failed = true;
                    ended = true;
                }
                continue;
            }
            if (got < 0) {
                // Any other error is the decoder's own: asking again is what crashes it.
                end.failed = true;
                ended = true;
                break;
            }
            holes = 0;
            uint32_t n = static_cast<uint32_t>(got);
            if (n > capacity - decoded) n = capacity - decoded;
            std::memcpy(data + decoded, block, n);
            decoded += n;
        }
        if (decoded >= capacity) ended = true;
    }
};

// Decodes to 16-bit signed little-endian PCM into data[decoded] up to `capacity`, until the
// stream ends or the room is full.
ReadEnd ReadPcm(OggVorbis_File& vorbis, uint8_t* data, uint32_t capacity, uint32_t& decoded) {
    PcmReader reader;
    reader.Read(vorbis, data, capacity, decoded, capacity);
    return reader.end;
}

// An Ogg Vorbis file decoded as it is heard, a part at a time.
class OggStream final : public platform::SoundStream {
public:
    OggStream() = default;
    ~OggStream() override { ov_clear(&vorbis); }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    uint32_t Decode(uint8_t* pcm, uint32_t have, uint32_t want) override {
        reader.Read(vorbis, pcm, capacity, have, std::min(want, capacity));
        return have;
    }

    OggVorbis_File vorbis{};
    PcmReader reader;
    uint32_t capacity = 0;
};

// Decoded whole from the first sample on. The decoder owns the file once ov_open succeeds.
HRESULT DecodeOgg(FILE* file, uint64_t size, DecodedSound& out) {
    OggVorbis_File vorbis;
    if (!OpenOgg(file, size, vorbis, out)) return E_FAIL;
    const ReadEnd end = ReadPcm(vorbis, out.data, out.bytes, out.decoded);
    ov_clear(&vorbis);
    // A stream that fails keeps what it gave, unless that is nothing at all.
    return end.failed && out.decoded == 0 ? E_FAIL : S_OK;
}

// Below this many samples a part, splitting gains less than opening the file again costs.
constexpr ogg_int64_t kMinPartSamples = 1 << 15;

// One part of a stream: from sample `from` on, into its place in the buffer, up to `capacity`
// bytes there; whole when it filled them all, or reached the stream's end.
struct Part {
    const char* fileName;
    ogg_int64_t from;
    uint32_t capacity;
    bool last;
    uint8_t* data;
    uint32_t decoded = 0;
    bool clean = false;  // read to its end with no hole and no error

    void Decode(OggVorbis_File* opened) {
        OggVorbis_File own;
        OggVorbis_File* vorbis = opened;
        if (!vorbis) {
            FILE* file = OpenDataFile(fileName);
            if (!file) return;
            if (ov_open(file, &own, nullptr, 0) < 0) {
                std::fclose(file);
                return;
            }
            vorbis = &own;
        }
        if (from == 0 || ov_pcm_seek(vorbis, from) == 0) {
            const ReadEnd end = ReadPcm(*vorbis, data, capacity, decoded);
            clean = !end.failed && !end.holes && (last || decoded == capacity);
        }
        if (!opened) ov_clear(&own);
    }
};

// A sound file opened for decoding, with its size: null (nothing left open) unless it is a
// regular file within the largest sound.
FILE* OpenSoundFile(const char* fileName, uint64_t& size) {
    FILE* file = OpenDataFile(fileName);
    if (!file) return nullptr;
    if (!platform::RegularFileSize(file, size) || size > kMaxSoundFileBytes) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// A stream of one link decoded in `count` parts at once, each but the first on a thread of its
// own. False, with `out` emptied, when any part did not read cleanly: the caller then decodes
// the file straight through.
bool DecodeOggInParts(const char* fileName, DecodedSound& out, int count) {
    uint64_t size = 0;
    FILE* file = OpenSoundFile(fileName, size);
    if (!file) return false;
    OggVorbis_File vorbis;
    if (!OpenOgg(file, size, vorbis, out)) return false;
    const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
    const uint32_t frameBytes = 2u * out.format.channels;
    bool whole = false;
    if (ov_streams(&vorbis) == 1 && ov_seekable(&vorbis) && total >= kMinPartSamples * count) {
        std::vector<Part> parts;
        for (int i = 0; i < count; ++i) {
            const ogg_int64_t from = total * i / count, to = total * (i + 1) / count;
            const uint32_t offset = static_cast<uint32_t>(from) * frameBytes;
            const bool last = i == count - 1;
            const uint32_t capacity = last ? out.bytes - offset : static_cast<uint32_t>(to - from) * frameBytes;
            parts.push_back(Part{fileName, from, capacity, last, out.data + offset});
        }
        std::vector<std::thread> threads;
        try {
            for (size_t i = 1; i < parts.size(); ++i) threads.emplace_back(&Part::Decode, &parts[i], nullptr);
        } catch (const std::system_error&) {
            // Fewer threads than parts: the parts without one are decoded here.
        }
        parts[0].Decode(&vorbis);
        for (size_t i = threads.size() + 1; i < parts.size(); ++i) parts[i].Decode(nullptr);
        for (std::thread& thread : threads) thread.join();
        whole = true;
        for (const Part& part : parts) whole = whole && part.clean;
        if (whole) out.decoded = static_cast<uint32_t>(out.bytes - parts.back().capacity) + parts.back().decoded;
    }
    ov_clear(&vorbis);
    if (!whole) Empty(out);
    return whole;
}

}  // namespace

bool IsOggName(const char* fileName) {
    const size_t length = std::strlen(fileName);
    return length >= 2 && fileName[length - 2] == 'g';
}

FILE* OpenDataFile(const char* fileName) {
    char path[512];
    size_t i = 0;
    for (; fileName[i] != '\0' && i + 1 < sizeof path; ++i)
        path[i] = fileName[i] == '\\' ? '/' : fileName[i];
    path[i] = '\0';
    return platform::OpenRegularFile(path);
}

HRESULT DecodeSoundFileInParts(const char* fileName, DecodedSound& out, int parts) {
    // Parts on threads of their own, where the system runs them.
    if (parts > 1 && platform::RunsThreadsAhead() && IsOggName(fileName) && DecodeOggInParts(fileName, out, parts))
        return S_OK;
    return DecodeSoundFile(fileName, out);
}

HRESULT OpenSoundStream(const char* fileName, DecodedSound& out, uint32_t first, platform::SoundStream*& stream) {
    stream = nullptr;
    if (!IsOggName(fileName)) return DecodeSoundFile(fileName, out);
    uint64_t size = 0;
    FILE* file = OpenSoundFile(fileName, size);
    if (!file) return E_FAIL;
    std::unique_ptr<OggStream> ogg(new OggStream);
    if (!OpenOgg(file, size, ogg->vorbis, out)) {
        // OpenOgg cleared the decoder on failure: nothing for the stream to clear.
        std::memset(&ogg->vorbis, 0, sizeof ogg->vorbis);
        Empty(out);
        return E_FAIL;
    }
    ogg->capacity = out.bytes;
    out.decoded = ogg->Decode(out.data, 0, first);
    if (!ogg->reader.ended) {
        stream = ogg.release();
        return S_OK;
    }
    // All of it came in the first part: decoded whole, as DecodeSoundFile does.
    if (ogg->reader.end.failed && out.decoded == 0) {
        Empty(out);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT DecodeSoundFile(const char* fileName, DecodedSound& out) {
    const bool ogg = IsOggName(fileName);
    uint64_t size = 0;
    FILE* file = OpenSoundFile(fileName, size);
    if (!file) return E_FAIL;  // nothing filled: nothing to empty
    HRESULT hr;
    if (ogg) {
        hr = DecodeOgg(file, size, out);
    } else {
        hr = DecodeWav(file, size, out);
        std::fclose(file);
    }
    if (hr != S_OK) Empty(out);
    return hr;
}
