// Sounds decoded ahead: the start-up scene's sound files read and decoded on a thread of their
// own while the program opens its window, so that the first frame need not wait for the music's
// decoding. Each load then takes its file's decoded sound instead of reading it again; the game
// gets the very same sound from the same load, only sooner.
#pragma once

#include <thread>

#include "sound/sound.h"

class SoundsAhead {
public:
    static constexpr int kMaxFiles = 8;

    SoundsAhead() = default;
    ~SoundsAhead();  // waits for the decoding, then frees what no load took
    SoundsAhead(const SoundsAhead&) = delete;
    SoundsAhead& operator=(const SoundsAhead&) = delete;

    // A sound to decode, by its base name as LoadSound takes it (the name must outlive the
    // object); up to kMaxFiles, before Start.
    void Add(const char* baseName);
    // Decodes every sound added, in order, as LoadSound looks for it: its .wav file, then,
    // unless that decodes, its .ogg file. Where no thread can be started (the browser build),
    // nothing is decoded ahead.
    void Start();

    // The decoded file `fileName` with its result, waiting for the decoding to end; false when
    // that file was not decoded ahead (or was taken already), and the caller decodes it itself.
    bool Take(const char* fileName, DecodedSound& out, platform::HRESULT& result);

private:
    struct File {
        char name[512] = {};
        platform::HRESULT result = platform::E_FAIL;
        DecodedSound sound;
        bool taken = false;
    };
    void DecodeAll();

    const char* baseNames_[kMaxFiles] = {};
    int count_ = 0;
    File files_[kMaxFiles];
    int fileCount_ = 0;
    std::thread decoder_;
};
