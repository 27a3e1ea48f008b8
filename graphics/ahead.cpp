#include "graphics/ahead.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/system.h"

// Destroying a thread that is still joinable ends the program, and ReadAll uses this object's
// entries until it returns.
PicturesAhead::~PicturesAhead() {
    if (reader_.joinable()) reader_.join();
}

void PicturesAhead::Add(const char* fileName) {
    if (count_ == kMaxFiles || reader_.joinable()) return;
    std::snprintf(files_[count_++].name, sizeof files_[0].name, "%s", fileName);
}

void PicturesAhead::Start() {
    if (reader_.joinable()) return;
    // Where the system runs one thread, every load reads its own file, as without this.
    if (!platform::RunsThreadsAhead()) return;
    try {
        reader_ = std::thread(&PicturesAhead::ReadAll, this);
        started_ = true;
    } catch (const std::system_error&) {
        // No thread: every load reads its file itself, as without this.
    }
}

void PicturesAhead::ReadAll() {
    for (int i = 0; i < count_; ++i) files_[i].loaded = platform::LoadBmp(files_[i].name, files_[i].image);
}

bool PicturesAhead::Take(const char* fileName, platform::Image& out, bool& loaded) {
    if (!started_) return false;
    if (reader_.joinable()) reader_.join();
    for (int i = 0; i < count_; ++i) {
        File& file = files_[i];
        if (file.taken || std::strcmp(file.name, fileName) != 0) continue;
        file.taken = true;
        // A failed read still counts as taken: the caller learns of it here and does not try the
        // file again.
        loaded = file.loaded;
        out = std::move(file.image);
        file.image = platform::Image{};
        return true;
    }
    return false;
}
