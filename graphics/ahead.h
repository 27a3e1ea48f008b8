// Pictures read ahead: the start-up scene's picture files read and decoded on a thread of their
// own while the program opens its window. Each texture load then takes its file's picture
// instead of reading it again: the same pixels, from the same load, only sooner.
#pragma once

#include <thread>

#include "platform/picture.h"

class PicturesAhead {
public:
    static constexpr int kMaxFiles = 32;

    PicturesAhead() = default;
    ~PicturesAhead();  // waits for the reading, then frees what no load took
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;

    // A picture file to read, named as LoadTexture takes it; up to kMaxFiles, before Start.
    void Add(const char* fileName);
    // Reads every file added, in order. Where no thread can be started (the browser build),
    // nothing is read ahead.
    void Start();

    // The picture of `fileName` and whether it loaded, waiting for the reading to end; false
    // when that file was not read ahead (or was taken already), and the caller reads it itself.
    bool Take(const char* fileName, platform::Image& out, bool& loaded);

private:
    struct File {
        char name[512] = {};
        bool loaded = false;
        bool taken = false;
        platform::Image image;
    };
    void ReadAll();

    File files_[kMaxFiles];
    int count_ = 0;
    bool started_ = false;
    std::thread reader_;
};
