/*
 * Starts the program and drives its frames. RunProgram opens the window, gathers the services in
 * Capp and has Cboot load the data and run one stage. FrameStep then paces everything: it presents
 * the finished frame, waits, opens the next, plays the due cues, polls input and drains the
 * messages. Its false result, on a quit message or Escape, means the caller must unwind. The
 * command line and dropped files both end up in g_dropFiles.
 */
#include "shell/app.h"

#include <cstring>
#include <string>

#include "game/stage.h"
#include "graphics/d3d.h"
#include "graphics/draw.h"
#include "input/input.h"
#include "platform/platform.h"
#include "random/sfmt.h"
#include "sound/sound.h"

Capp* g_app = nullptr;
char g_dropFiles[kDropEntries][kDropEntrySize];

namespace {

constexpr uint32_t kFramePeriodMs = 16;
constexpr int kMaxLoggedCues = 64;

// What happens to a message taken from the queue.
void WindowProc(const platform::Message& message) {
    switch (message.type) {
    case platform::MessageType::Destroy:
        platform::PostQuitMessage();
        break;
    case platform::MessageType::DropFiles: {
        const char* paths[kDropEntries];
        int count = 0;
        for (const std::string& file : message.files) {
            if (count == kDropEntries) {
                break;
            }
            // Borrowed from the message, so the paths must be copied before it goes;
            // StoreDroppedFiles does that.
            paths[count++] = file.c_str();
        }
        StoreDroppedFiles(paths, count);
        break;
    }
    case platform::MessageType::Quit:
    case platform::MessageType::Other:
        break;
    }
}

void CopyEntry(char* entry, const char* text) {
    // strncpy fills the rest of the entry with zeros but leaves a text that is too long
    // unterminated, so the last byte is set by hand.
    std::strncpy(entry, text, kDropEntrySize - 1);
    entry[kDropEntrySize - 1] = '\0';
}

}  // namespace

// Takes over `holder`, which the destructor deletes. Its Init must come first, because Cdraw is
// handed the device here.
Capp::Capp(Cd3d* holder, bool vsyncOn) {
    vsync = vsyncOn;
    lastBoundary = platform::TimeGetTime();
    input = new Cinput();
    // The input service seeded the generator already; this later seed is the one played with.
    g_random.Seed(platform::TimeGetTime());
    d3d = holder;
    sound = new Csound();
    graphics = new Cdraw(d3d->device);
}

Capp::~Capp() {
    delete input;
    input = nullptr;
    delete sound;
    sound = nullptr;
    d3d->ReleaseDevice();
    delete d3d;
    d3d = nullptr;
    graphics->Release();
    delete graphics;
    graphics = nullptr;
}

Cboot::Cboot(Capp* owner) : app(owner) {
    g_app = app;
    app->sound->LoadSound(kCueMusic, "data/bgm");
    app->sound->LoadSound(kCueChange, "data/change");
    app->sound->LoadSound(kCueHit, "data/hit");
    app->graphics->LoadTexture(12, "data/rock.bmp", 128, 128, 0);
    app->graphics->LoadTexture(1, "data/chara.bmp", kOwnSize, kOwnSize, 0xFF800080);
    for (int n = 1; n <= 16; ++n) {
        // n = 1 loads smoke_0001.bmp into slot 20, n = 16 smoke_0016.bmp into slot 35.
        app->graphics->LoadTexture(19 + n, app->input->FormatText("data/backmovie/smoke_%04d.bmp", n), kOwnSize,
                                   kOwnSize, 0);
    }
    app->sound->ResetScheduler(90);
    // The music restarts every four measures for as long as the program runs.
    SoundCue& music = app->sound->cues[kCueMusic];
    music.remaining = -1;
    music.measures = 16;
    music.division = 4;
    music.offset = 0;
}

void Cboot::Run() {
    if (!FrameStep(app)) {
        return;
    }
    Cstage* stage = new Cstage;
    stage->app = app;
    app->scene = stage;
    stage->Setup();
    stage->Run();
    stage->Teardown();
    // Cleared before the delete, so app never points at a freed stage.
    app->scene = nullptr;
    delete stage;
}

void FrameBoundary(Capp* app) {
    platform::Device* device = app->graphics->device;
    if (device) {
        device->EndScene();
        device->Present();
    }
    if (app->vsync) {
        platform::Sleep(1);
    } else {
        const uint32_t elapsed = platform::TimeGetTime() - app->lastBoundary;  // right across the wrap
        // A frame that took 5 ms sleeps 11; one of 16 ms or more still sleeps 1, so every frame
        // yields to the system or the browser's event loop.
        platform::Sleep(elapsed < kFramePeriodMs ? kFramePeriodMs - elapsed : 1);
    }
    // Read after the sleep, so time overslept is not made up in the next frame.
    app->lastBoundary = platform::TimeGetTime();
    // Fetched anew from the holder each frame, so a device changed there is used from this scene
    // on.
    app->graphics->device = app->d3d->device;
    device = app->graphics->device;
    if (device) {
        device->Clear(platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER | platform::CLEAR_STENCIL, 0xFF000000, 1.0f,
                      0);
        device->BeginScene();
    }
}

// True once a Quit is taken; messages behind it stay in the queue.
bool DrainMessages() {
    platform::Message message;
    while (platform::PeekMessage(message)) {
        if (message.type == platform::MessageType::Quit) {
            return true;
        }
        WindowProc(message);
    }
    return false;
}

bool FrameStep(Capp* app) {
    FrameBoundary(app);
    int played[kMaxLoggedCues];
    int playedCount = 0;
    for (int row = app->sound->NextDueCue(); row != 0; row = app->sound->NextDueCue()) {
        app->sound->PlaySoundRow(row);
        // Cues past the 64th still play but are not reported to the observer.
        if (playedCount < kMaxLoggedCues) {
            played[playedCount++] = row;
        }
    }
    if (app->observer) {
        app->observer->AfterCues(played, playedCount);
    }
    app->sound->AdvanceClock();
    app->input->Poll();
    if (DrainMessages()) {
        return false;
    }
    return app->input->held[input_code::kEscape] != 1;
}

void SetCommandLine(int argc, const char* const* argv) {
    // Arguments are joined with single spaces, so a path split into "my" and "file.txt" becomes
    // "my file.txt" again.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    // A quoted path loses its quotes; an unquoted one is kept whole.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
        line = line.substr(1, line.size() - 2);
    }
    CopyEntry(g_dropFiles[0], line.c_str());
}

// Fills from entry 0; entries from `count` on keep their earlier text.
void StoreDroppedFiles(const char* const* paths, int count) {
    for (int i = 0; i < count && i < kDropEntries; ++i) {
        CopyEntry(g_dropFiles[i], paths[i]);
    }
}

int RunProgram(int argc, const char* const* argv, const std::string& workingFolder, FrameObserver* observer) {
    platform::Backend& backend = platform::CurrentBackend();
    if (!backend.AcquireSingleInstance("marune_project")) {
        platform::MessageBox("多重起動ですよ！");  // the game is already running
        return 0;
    }
    if (!workingFolder.empty()) {
        platform::SetWorkingFolder(workingFolder);
    }
    // Must precede SetCommandLine, which fills entry 0.
    std::memset(g_dropFiles, 0, sizeof g_dropFiles);
    SetCommandLine(argc, argv);
    if (!backend.StartVideo()) {
        return -1;
    }
    if (!backend.CreateGameWindow("ぺるみあ", 160, 120, 640, 480)) {
        return -1;
    }
    Cd3d* d3d = new Cd3d;
    d3d->Init(false, false);
    Capp* app = new Capp(d3d, false);
    app->observer = observer;
    backend.ShowGameWindow();
    Cboot* boot = new Cboot(app);
    boot->Run();
    delete boot;
    delete app;
    return 0;
}
