// Seed inputs for the fuzz targets of the game's readers: small, valid files of every kind the
// readers accept, and a few near-misses beside them (a size that overstates the file, an
// unknown chunk, an over-long key name, a bad script line, a damaged replay, Ogg Vorbis links
// the decoder cannot set up). Everything is computed, so the seeds are the same on every build.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "sound/wav_writer.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/ogg_encoder.h"

namespace datagen {
namespace {

namespace fs = std::filesystem;
using Writer = std::function<void(const fs::path&, const Bytes&)>;

// Every byte of a literal, zeros included, without the final one.
template <size_t N>
Bytes FromText(const char (&text)[N]) {
    return Bytes(text, text + N - 1);
}

// WAV: the 36 bytes the reader takes by their offsets, any chunks, then "data" and its size.
struct WavSeed {
    uint32_t channels = 1;
    uint32_t rate = 22050;
    uint32_t bits = 16;
    uint32_t frames = 32;
    Bytes extraChunk;            // put between "fmt " and "data"
    int64_t claimedBytes = -1;   // the size written after "data"; -1: the true size
    bool dataChunk = true;
};

WavSeed Pcm(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t frames) {
    WavSeed seed;
    seed.channels = channels;
    seed.rate = rate;
    seed.bits = bits;
    seed.frames = frames;
    return seed;
}

// Replaces the four bytes at `at` with `v`, little-endian.
void Set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// The plain file, then the seed's changes to it.
Bytes MakeWav(const WavSeed& seed) {
    const uint32_t dataBytes = seed.frames * seed.channels * seed.bits / 8;
    Bytes out;
    AppendWavHeader(out, uint16_t(seed.channels), seed.rate, uint16_t(seed.bits), dataBytes);
    for (uint32_t i = 0; i < dataBytes; ++i) out.push_back(uint8_t(i * 37 + 11));
    out.insert(out.begin() + kWavDataChunk, seed.extraChunk.begin(), seed.extraChunk.end());
    const size_t dataChunk = kWavDataChunk + seed.extraChunk.size();
    Set32(out, 4, uint32_t(out.size() - 8));
    if (seed.claimedBytes >= 0) Set32(out, dataChunk + 4, uint32_t(seed.claimedBytes));
    if (!seed.dataChunk) out.resize(dataChunk);
    return out;
}

std::vector<double> Tone(int frames, int channels, double hz) {
    std::vector<double> samples(size_t(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[size_t(f) * channels + c] = 0.5 * std::sin(6.283185307179586 * hz * (c + 1) * f / 44100.0);
    return samples;
}

// BMP with any of the header forms and depths the reader takes. `pixel` gives a palette
// index (depth 8 or less) or 0xAARRGGBB for the picture's (x, y) from the top.
struct BmpSeed {
    uint32_t headerSize = 40;
    int width = 4;
    int height = 4;
    bool topDown = false;
    uint32_t bits = 24;
    uint32_t compression = 0;   // 3: bit fields, 32 bits only
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    uint32_t colorsUsed = 0;
    std::function<uint32_t(int, int)> pixel;
};

Bytes MakeBmp(const BmpSeed& seed) {
    const uint32_t entry = seed.headerSize == 12 ? 3 : 4;
    const bool separateMasks = seed.compression == 3 && seed.headerSize == 40;
    const uint32_t offset = 14 + seed.headerSize + (separateMasks ? 12 : 0) +
                            uint32_t(seed.palette.size()) * entry;
    const uint32_t row = (uint32_t(seed.width) * seed.bits + 31) / 32 * 4;
    const uint32_t imageBytes = row * uint32_t(seed.height);
    Bytes out;
    PutText(out, "BM");
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, seed.headerSize);
    if (seed.headerSize == 12) {
        Put16(out, uint32_t(seed.width));
        Put16(out, uint32_t(seed.height));
        Put16(out, 1);
        Put16(out, seed.bits);
    } else {
        Put32(out, uint32_t(seed.width));
        Put32(out, uint32_t(seed.topDown ? -seed.height : seed.height));
        Put16(out, 1);
        Put16(out, seed.bits);
        Put32(out, seed.compression);
        Put32(out, imageBytes);
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, seed.colorsUsed);
        Put32(out, 0);
        if (seed.compression == 3) {
            Put32(out, 0x00FF0000);
            Put32(out, 0x0000FF00);
            Put32(out, 0x000000FF);
        }
        // The longer headers: the alpha mask, then zeros (colour space and the rest).
        for (uint32_t at = 40 + (seed.compression == 3 && !separateMasks ? 12 : 0); at < seed.headerSize; at += 4)
            Put32(out, at == 52 && seed.compression == 3 ? 0xFF000000u : 0);
    }
    for (uint32_t c : seed.palette) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        if (entry == 4) out.push_back(0);
    }
    for (int r = 0; r < seed.height; ++r) {
        const int y = seed.topDown ? r : seed.height - 1 - r;
        Bytes line(row, 0);
        for (int x = 0; x < seed.width; ++x) {
            const uint32_t v = seed.pixel(x, y);
            if (seed.bits <= 8) {
                const uint32_t bit = uint32_t(x) * seed.bits;
                line[bit / 8] |= uint8_t(v << (8 - seed.bits - bit % 8));
            } else {
                for (uint32_t b = 0; b < seed.bits / 8; ++b) line[size_t(x) * (seed.bits / 8) + b] = uint8_t(v >> (8 * b));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Purple 0x800080 is the game's see-through colour: every picture seed holds some.
constexpr uint32_t kKey = 0xFF800080u;

uint32_t Checker(int x, int y) {
    if ((x + y) % 3 == 0) return kKey;
    return 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 30) << 8 | 0x40;
}

void WriteWavSeeds(const fs::path& dir, const Writer& write) {
    write(dir / "mono8.wav", MakeWav(Pcm(1, 11025, 8, 64)));
    write(dir / "stereo16.wav", MakeWav(Pcm(2, 44100, 16, 32)));
    write(dir / "stereo8.wav", MakeWav(Pcm(2, 8000, 8, 9)));
    WavSeed list = Pcm(1, 22050, 16, 16);
    list.extraChunk = FromText("LIST\x0c\x00\x00\x00INFOISFT\x00\x00\x00\x00");
    write(dir / "list_chunk.wav", MakeWav(list));
    WavSeed overstated = Pcm(1, 22050, 16, 10);
    overstated.claimedBytes = 0xFFFFFFF0;
    write(dir / "overstated_size.wav", MakeWav(overstated));
    WavSeed noData = Pcm(2, 44100, 16, 0);
    noData.dataChunk = false;
    write(dir / "no_data.wav", MakeWav(noData));
    write(dir / "empty_data.wav", MakeWav(Pcm(1, 44100, 16, 0)));
    write(dir / "three_channels.wav", MakeWav(Pcm(3, 44100, 16, 4)));
    write(dir / "change.wav", MakeChangeEffect());
}

// One logical Ogg stream taken apart into its packets and put together again, so that a
// packet can be changed and the pages (and their checksums) made anew around it.
struct OggPacketBytes {
    Bytes bytes;
    int64_t granule = -1;
};

// The packets of a file holding one stream. A page gives the granule position of its last
// packet only: the others' are worked out from the block sizes, so any paging keeps them right.
std::vector<OggPacketBytes> OggPackets(const Bytes& file) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(file.size()));
    std::copy(file.begin(), file.end(), buffer);
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_stream_state stream;
    bool started = false;
    std::vector<OggPacketBytes> packets;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) ogg_stream_init(&stream, ogg_page_serialno(&page));
        started = true;
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.push_back({Bytes(packet.packet, packet.packet + packet.bytes), packet.granulepos});
    }
    if (started) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    if (packets.size() < 4) Fail("an Ogg Vorbis seed without audio");

    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    long previous = 0;
    int64_t granule = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet p{};
        p.packet = packets[i].bytes.data();
        p.bytes = long(packets[i].bytes.size());
        p.b_o_s = i == 0;
        if (i < 3) {
            if (vorbis_synthesis_headerin(&info, &comment, &p) != 0) Fail("a bad Ogg Vorbis seed header");
            packets[i].granule = 0;
            continue;
        }
        // Each block overlaps half of the one before: a quarter of each size is new.
        const long size = vorbis_packet_blocksize(&info, &p);
        if (previous != 0) granule += previous / 4 + size / 4;
        previous = size;
        if (packets[i].granule < 0) packets[i].granule = granule;
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return packets;
}

// Pages for `packets` as the encoder lays them out (the first header alone, the other two
// together, then the audio). With `lastAlone` the last packet gets a page of its own, which
// holds up to 65024 bytes.
Bytes OggPages(uint32_t serial, const std::vector<OggPacketBytes>& packets, bool lastAlone) {
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(serial));
    Bytes out;
    ogg_page page;
    auto putPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    for (size_t i = 0; i < packets.size(); ++i) {
        ogg_packet p{};
        p.packet = const_cast<uint8_t*>(packets[i].bytes.data());
        p.bytes = long(packets[i].bytes.size());
        p.b_o_s = i == 0;
        p.e_o_s = i + 1 == packets.size();
        p.granulepos = packets[i].granule;
        p.packetno = int64_t(i);
        const bool alone = lastAlone && p.e_o_s;
        if (alone)
            while (ogg_stream_flush(&stream, &page) != 0) putPage();
        ogg_stream_packetin(&stream, &p);
        if (i == 2) {
            while (ogg_stream_flush(&stream, &page) != 0) putPage();
        } else if (alone) {
            while (ogg_stream_flush_fill(&stream, &page, 65536) != 0) putPage();
        } else if (i > 2) {
            while (ogg_stream_pageout(&stream, &page) != 0) putPage();
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) putPage();
    ogg_stream_clear(&stream);
    return out;
}

// Bit `at` of a packet, the way Vorbis packs them: from the lowest bit of each byte up.
uint32_t PacketBits(const Bytes& packet, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++at) {
        if (at / 8 >= packet.size()) Fail("an Ogg Vorbis setup header cut short");
        value |= uint32_t(packet[at / 8] >> (at % 8) & 1) << i;
    }
    return value;
}

// The stream with one bit of its first codebook's first code length flipped: the header still
// reads, but the lengths no longer make a whole Huffman tree, and setting the decoder up fails.
std::vector<OggPacketBytes> WithBrokenCodebook(std::vector<OggPacketBytes> packets) {
    Bytes& setup = packets[2].bytes;
    // "\x05vorbis", the book count less one, then the first book: its sync pattern, dimensions,
    // entries, the ordered flag, the sparse flag, and the lengths less one in 5 bits each.
    constexpr size_t kBook = 64;
    if (PacketBits(setup, kBook, 24) != 0x564342 || PacketBits(setup, kBook + 40, 24) < 2 ||
        PacketBits(setup, kBook + 64, 2) != 0)
        Fail("the seed's first codebook is not a plain list of lengths");
    constexpr size_t kFirstLength = kBook + 66;
    setup[kFirstLength / 8] ^= uint8_t(1u << (kFirstLength % 8));
    return packets;
}

// A good stream whose last audio packet carries, after its own bits, a whole second stream
// whose codebook is broken, then `filler` zero bytes and a third good stream. Read from front
// to back the file holds the first stream and the third; libvorbisfile's search for links
// lands inside that packet (the page holding it is most of the file) and counts the hidden
// stream as a link of its own. With 1024 bytes of filler the third stream starts more than
// 64 KiB past the big page's start, so the search back for the hidden stream's last page
// starts inside that page and finds it; without, it starts before the page, never finds one,
// and libvorbisfile 1.3.7 searches on for ever.
Bytes WithHiddenBadLink(const Bytes& good, const Bytes& bad, const Bytes& after, size_t filler) {
    std::vector<OggPacketBytes> packets = OggPackets(good);
    const Bytes hidden = OggPages(0x6C696E6B, WithBrokenCodebook(OggPackets(bad)), false);
    Bytes& last = packets.back().bytes;
    constexpr size_t kPacketLimit = 65024;  // 255 lacing values on one page
    if (last.size() + hidden.size() > kPacketLimit) Fail("the hidden stream does not fit in a page");
    last.resize(kPacketLimit - hidden.size(), 0);
    last.insert(last.end(), hidden.begin(), hidden.end());
    Bytes out = OggPages(0x70726D61, packets, true);
    out.resize(out.size() + filler, 0);
    const Bytes third = OggPages(0x74687264, OggPackets(after), false);
    out.insert(out.end(), third.begin(), third.end());
    return out;
}

void WriteOggSeeds(const fs::path& dir, const Writer& write) {
    write(dir / "mono.ogg", EncodeOgg(Tone(2205, 1, 440.0), 1, 44100));
    write(dir / "stereo.ogg", EncodeOgg(Tone(4410, 2, 330.0), 2, 44100));
    write(dir / "tiny.ogg", EncodeOgg(Tone(64, 1, 1000.0), 1, 44100));
    // Two streams one after the other: the reader sees a chained file.
    Bytes chained = EncodeOgg(Tone(1024, 1, 220.0), 1, 44100);
    const Bytes second = EncodeOgg(Tone(1024, 2, 550.0), 2, 44100);
    chained.insert(chained.end(), second.begin(), second.end());
    write(dir / "chained.ogg", chained);
    // Links the decoder cannot set up: at the start, after a good one, and hidden in a good
    // one's packet where only a seek finds it (once where the search for links ends).
    const Bytes stereo = EncodeOgg(Tone(4410, 2, 330.0), 2, 44100);
    const std::vector<OggPacketBytes> broken = WithBrokenCodebook(OggPackets(stereo));
    write(dir / "broken_codebook.ogg", OggPages(0x70726D61, broken, false));
    Bytes afterGood = EncodeOgg(Tone(2205, 1, 440.0), 1, 44100);
    const Bytes brokenLink = OggPages(0x6C696E6B, broken, false);
    afterGood.insert(afterGood.end(), brokenLink.begin(), brokenLink.end());
    write(dir / "broken_second_link.ogg", afterGood);
    for (size_t filler : {size_t(1024), size_t(0)})
        write(dir / (filler ? "hidden_bad_link.ogg" : "hidden_bad_link_endless_search.ogg"),
              WithHiddenBadLink(EncodeOgg(Tone(2205, 1, 440.0), 1, 44100), stereo,
                                EncodeOgg(Tone(1024, 2, 550.0), 2, 44100), filler));
}

void WriteBmpSeeds(const fs::path& dir, const Writer& write) {
    const std::vector<uint32_t> palette = {0x000000, 0x800080, 0xFFFFFF, 0x20C040, 0x806020, 0x4060FF};
    auto indexed = [&](uint32_t colours) {
        return [colours](int x, int y) { return uint32_t(x * 7 + y * 3) % colours; };
    };
    BmpSeed mono{40, 16, 8, false, 1, 0, {0x800080, 0xFFFFFF}, 2, indexed(2)};
    write(dir / "bits1.bmp", MakeBmp(mono));
    BmpSeed nibbles{40, 13, 5, false, 4, 0, palette, 6, indexed(6)};
    write(dir / "bits4_odd_width.bmp", MakeBmp(nibbles));
    BmpSeed bytes{40, 7, 3, true, 8, 0, palette, 0, indexed(6)};
    bytes.palette.resize(256, 0x123456);
    write(dir / "bits8_top_down.bmp", MakeBmp(bytes));
    BmpSeed core{12, 5, 4, false, 8, 0, palette, 0, indexed(6)};
    core.palette.resize(256, 0x654321);
    write(dir / "core_header.bmp", MakeBmp(core));
    write(dir / "bits24.bmp", MakeBmp({40, 5, 4, false, 24, 0, {}, 0, Checker}));
    write(dir / "bits24_top_down.bmp", MakeBmp({40, 3, 3, true, 24, 0, {}, 0, Checker}));
    write(dir / "bits24_wide.bmp", MakeBmp({40, 200, 2, false, 24, 0, {}, 0, Checker}));
    write(dir / "bits24_tall.bmp", MakeBmp({40, 3, 200, true, 24, 0, {}, 0, Checker}));
    // 32 bits without bit fields, every fourth byte zero: loads opaque.
    write(dir / "bits32_plain.bmp",
          MakeBmp({40, 4, 4, false, 32, 0, {}, 0, [](int x, int y) { return Checker(x, y) & 0x00FFFFFFu; }}));
    auto translucent = [](int x, int y) { return (Checker(x, y) & 0x00FFFFFFu) | uint32_t(x * 60) << 24; };
    write(dir / "bits32_fields.bmp", MakeBmp({40, 6, 6, false, 32, 3, {}, 0, translucent}));
    write(dir / "bits32_v4.bmp", MakeBmp({108, 6, 5, false, 32, 3, {}, 0, translucent}));
    write(dir / "bits32_v5.bmp", MakeBmp({124, 3, 7, true, 32, 3, {}, 0, translucent}));
    write(dir / "bits32_v3.bmp", MakeBmp({56, 5, 2, false, 32, 3, {}, 0, translucent}));
}

void WriteKeyNameSeeds(const fs::path& dir, const Writer& write) {
    const Bytes table = MakeKeyNames();
    write(dir / "table.txt", table);
    Bytes lf;
    for (uint8_t c : table)
        if (c != '\r') lf.push_back(c);
    write(dir / "table_lf.txt", lf);
    write(dir / "long_names.txt",
          FromText("a name far longer than the thirty-one bytes an entry keeps\r\nshort\r\n\r\n"
                   "0123456789012345678901234567890123\nlast line without a break"));
    // A break after a byte of 0x80 or above belongs to the name.
    write(dir / "lead_byte_breaks.txt", FromText("\x82\n\x82\xa0\r\nkey\x83\r\n\xff\rend\r\r\n"));
    write(dir / "empty.txt", {});
}

void WriteScriptSeeds(const fs::path& dir, const Writer& write) {
    write(dir / "keys.txt", FromText("# walk, reverse, release\n1 RIGHT\n30 RIGHT Z\n31 RIGHT\n60\n"
                                     "90 UP LEFT 0x2C 200\n120 ESCAPE\n"));
    write(dir / "quit.txt", FromText("1 Z\n  \t\n600 quit   # done\n"));
    write(dir / "drop.txt", FromText("10 drop data/hit.wav other/file.bmp\r\n11 drop x\r\n12 O DOWN\r\n"));
    write(dir / "numbers.txt", FromText("0x10 0x01\n017 255\n2147483647 1\n"));
    write(dir / "bad_key.txt", FromText("1 Z\n2 SPACE\n"));
    write(dir / "bad_frame.txt", FromText("# first frame is 1\n0 Z\n"));
    write(dir / "bad_quit.txt", FromText("5 quit now\n"));
    write(dir / "pad.txt", FromText("1 pad up south\n20 pad stick -32768 32767 left\n21 pad\n22 RIGHT\n"));
    write(dir / "bad_pad.txt", FromText("3 pad stick 40000 0\n"));
}

// A replay file around `body` (its lines after the first), with the end line that fits it.
Bytes SealedReplay(const std::string& body) {
    const std::string text = "perumia-replay 1\n" + body;
    int lines = 0;
    for (char c : body) lines += c == '\n';
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    char end[64];
    std::snprintf(end, sizeof end, "end %d %08lx\n", lines - 1, crc);
    const std::string whole = text + end;
    return Bytes(whole.begin(), whole.end());
}

void WriteReplaySeeds(const fs::path& dir, const Writer& write) {
    // A short game: walk up, reverse a belt, lose the focus for a frame, give up, Escape.
    std::string play = "777777 0 C0 0 0 0 0 0\n";
    for (int frame = 1; frame <= 40; ++frame) {
        // clang-format off
        const std::string keys = frame == 5 ? "K+c8" : frame == 12 ? "K-c8+2c" : frame == 13 ? "K-2c"
                                 : frame == 20 ? "U" : frame == 30 ? "K+18" : frame == 31 ? "K-18"
                                 : frame == 40 ? "K+01" : "K";
        // clang-format on
        // A fresh press reads the clock for its stamp.
        play += "0 16 0 0 " + keys + (keys.find('+') != std::string::npos ? " 0" : "") + " .\n";
    }
    write(dir / "play.txt", SealedReplay(play));
    write(dir / "wrap.txt", SealedReplay("4294967280 0 C0 0 0 0 0 0\n0 16 0 0 K .\n1 15 0 0 K+cd 0 .\n"
                                         "0 17 0 0 K D Q\n"));
    write(dir / "controller.txt", SealedReplay("5 0 C1 0 0 0 0 0\n0 16 0 0 K Jx-6y6+0+f .\n"
                                               "3 13 0 0 K j .\n0 16 0 0 K Jx0-0 Q\n"));
    write(dir / "pads.txt", SealedReplay("5 0 C0 0 0 0 0 0\n0 16 0 0 K P+u+sx-32768y9000 .\n1 15 0 0 K .\n"
                                         "1 15 0 0 K P-ux0 .\n"));
    write(dir / "drop.txt", SealedReplay("9 C0\n16 K F:data/hit.wav:my%20file%3a1%25.bmp:%e3%81%ba: M .\n\n"));
    std::string crlf;
    for (unsigned char c : SealedReplay("1 C0\n16 K+c8 .\n16 K Q\n")) {
        if (c == '\n') crlf += '\r';
        crlf += static_cast<char>(c);
    }
    write(dir / "crlf.txt", Bytes(crlf.begin(), crlf.end()));
    Bytes damaged = SealedReplay("1 C0\n16 K+c8 .\n16 K Q\n");
    damaged[20] = '7';
    write(dir / "bad_checksum.txt", damaged);
    Bytes cut = SealedReplay(play);
    cut.resize(cut.size() / 2);
    write(dir / "cut_short.txt", cut);
    write(dir / "bad_key.txt", SealedReplay("1 C0\n16 K+c8 .\n16 K+c8 Q\n"));
    write(dir / "version2.txt", FromText("perumia-replay 2\n1\nend 0 00000000\n"));
}

}  // namespace

void MakeCorpus(const fs::path& dir, const Writer& write) {
    WriteWavSeeds(dir / "wav", write);
    WriteOggSeeds(dir / "ogg", write);
    WriteBmpSeeds(dir / "bmp", write);
    WriteKeyNameSeeds(dir / "keynames", write);
    WriteScriptSeeds(dir / "script", write);
    WriteReplaySeeds(dir / "replay", write);
}

}  // namespace datagen
