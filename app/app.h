// The application root and the frame cycle: the services every scene draws, sounds and reads
// input through, and the step that ends one frame and begins the next. The game builds on
// these; nothing here knows the game.
#pragma once

#include <cstdint>

class Cd3d;
class Cdraw;
class Csound;
class Cinput;

// Watches the frame cycle: the game hands each frame on with its scene to those who watch it
// (game/observer.h).
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // Called in every FrameStep once its due cues have played; `cues` are the rows played.
    virtual void AfterCues(const int* cues, int cueCount) = 0;
};

class Capp {
public:
    Capp(Cd3d* d3d, bool vsync);
    ~Capp();  // the teardown: input, sound, device holder, graphics, in that order

    Cd3d* d3d = nullptr;
    Cdraw* graphics = nullptr;
    Csound* sound = nullptr;
    Cinput* input = nullptr;
    uint32_t lastBoundary = 0;
    bool vsync = false;

    FrameObserver* observer = nullptr;
};

extern Capp* g_app;

// The files dropped on the window (entry 0 also holds the command line), kept as the game's
// table of 256 entries of 260 bytes.
constexpr int kDropEntries = 256;
constexpr int kDropEntrySize = 260;
extern char g_dropFiles[kDropEntries][kDropEntrySize];

// Stores dropped paths from entry 0 upward, at most 256.
void StoreDroppedFiles(const char* const* paths, int count);

void FrameBoundary(Capp* app);
bool DrainMessages();
// Ends the frame and begins the next: presents, paces, plays the due cues, polls the input and
// drains the window messages. False when the run must end.
bool FrameStep(Capp* app);
