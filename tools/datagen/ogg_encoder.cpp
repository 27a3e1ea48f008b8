/*
 * Turns interleaved samples into a complete Ogg Vorbis stream in memory. Samples go in chunks
 * through the analysis state, which yields blocks; blocks become packets, packets fill pages, and
 * pages are appended to the output. The three header packets must enter the stream before any
 * audio, and the loop runs until the page marked end of stream is out.
 */
#include "tools/datagen/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

std::vector<uint8_t> EncodeOgg(const std::vector<double>& samples, int channels, long rate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return {};
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "perumia factory");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x70726D61);  // a fixed serial number keeps the bytes stable
    std::vector<uint8_t> out;
    ogg_page page;
    ogg_packet packet;
    auto putPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    {
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        while (ogg_stream_flush(&stream, &page) != 0) putPage();
    }
    // Counts samples per channel; the division drops an incomplete last frame.
    const int frames = int(samples.size()) / channels;
    constexpr int kChunk = 1024;
    bool done = false;
    for (int at = 0; !done;) {
        // With 2500 frames the passes take 1024, 1024 and 452, then 0, which signals the end.
        // Empty input signals it at once.
        const int n = std::min(kChunk, frames - at);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(samples[size_t(at + i) * channels + c]);
            vorbis_analysis_wrote(&dsp, n);
            at += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        }
        // Blocks overlap, so a chunk may yield none or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    putPage();
                    if (ogg_page_eos(&page)) done = true;
                }
            }
        }
    }
    // Clears in reverse order of setup, since the block refers to dsp and dsp to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
