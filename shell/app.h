// The application root, the start-up scene and the frame cycle.
#pragma once

#include <cstdint>
#include <string>

class Cd3d;
class Cdraw;
class Csound;
class Cinput;
class Cstage;

// Watches the frame cycle from outside the game: the headless runner's replay log.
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

    // The game scene while it exists, for observers; the game itself never reads it.
    Cstage* scene = nullptr;
    FrameObserver* observer = nullptr;
};

extern Capp* g_app;

constexpr int kDropEntries = 256;
constexpr int kDropEntrySize = 260;
extern char g_dropFiles[kDropEntries][kDropEntrySize];

class Cboot {
public:
    explicit Cboot(Capp* app);  // loads the assets
    void Run();                 // the first frame, then the game scene

    Capp* app;
};

void FrameBoundary(Capp* app);
bool DrainMessages();
bool FrameStep(Capp* app);

// Fills entry 0 of the dropped-file table from the arguments after the program name.
void SetCommandLine(int argc, const char* const* argv);
// Stores dropped paths from entry 0 upward, at most 256.
void StoreDroppedFiles(const char* const* paths, int count);

// The whole program after the back end is installed; returns the exit code. The program
// works in `workingFolder` (the executable's folder), or where it stands when that is empty.
// An observer, when given, watches every frame of the run.
int RunProgram(int argc, const char* const* argv, const std::string& workingFolder,
               FrameObserver* observer = nullptr);
