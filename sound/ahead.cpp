#include "sound/ahead.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/system.h"

void SoundsAhead::Add(const char* baseName) {
    if (count_ < kMaxFiles && !decoder_.joinable()) baseNames_[count_++] = baseName;
}

void SoundsAhead::Start() {
    if (decoder_.joinable()) return;
    // Where the system runs one thread, every load reads its own file, as without this.
    if (!platform::RunsThreadsAhead()) return;
    try {
        decoder_ = std::thread(&SoundsAhead::DecodeAll, this);
    } catch (const std::system_error&) {
        // No thread: every load decodes its file itself, as without this.
    }
}

SoundsAhead::~SoundsAhead() {
    if (decoder_.joinable()) decoder_.join();
}

void SoundsAhead::DecodeAll() {
    // The music is the longest wait of the start: decoded in as many parts as there are
    // cores, up to four.
    const int parts = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    for (int i = 0; i < count_; ++i) {
        for (const char* extension : {".wav", ".ogg"}) {
            // A name can use two entries, so four names found only as .ogg fill all eight; later
            // names are left to their own loads.
            if (fileCount_ == kMaxFiles) return;
            File& file = files_[fileCount_++];
            std::snprintf(file.name, sizeof file.name, "%s%s", baseNames_[i], extension);
            file.result = DecodeSoundFileInParts(file.name, file.sound, parts);
            // A failed .wav keeps its entry, so Take can report the failure without the file being
            // tried again.
            if (file.result == platform::S_OK) break;
        }
    }
}

bool SoundsAhead::Take(const char* fileName, DecodedSound& out, platform::HRESULT& result) {
    if (decoder_.joinable()) decoder_.join();
    for (int i = 0; i < fileCount_; ++i) {
        File& file = files_[i];
        if (file.taken || std::strcmp(file.name, fileName) != 0) continue;
        file.taken = true;
        result = file.result;
        delete[] out.data;
        out.format = file.sound.format;
        out.bytes = file.sound.bytes;
        out.decoded = file.sound.decoded;
        out.data = file.sound.data;
        // Ownership moves to `out`; without the null both destructors would delete the same
        // samples.
        file.sound.data = nullptr;
        return true;
    }
    return false;
}
