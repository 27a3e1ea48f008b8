/*
 * Runs one turn of the game loop and owns the services it uses. FrameStep shows the finished frame
 * and opens the next through FrameBoundary, plays the cues due, polls input, then handles window
 * messages. A scene therefore draws between two FrameStep calls, into a target already cleared.
 * Dropped paths go from the message queue into a global table that outlives the message.
 */
#include "app/app.h"

#include <cstring>
#include <string>

#include "graphics/d3d.h"
#include "graphics/draw.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/keys.h"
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
            // These pointers borrow the message's strings, so they must be copied before the
            // message goes; StoreDroppedFiles does that at once.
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

}  // namespace

// Takes ownership of the holder, which the destructor deletes.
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

void FrameBoundary(Capp* app) {
    platform::Device* device = app->graphics->device;
    if (device) {
        device->EndScene();
        PresentFrame(*device);
    }
    if (app->vsync) {
        platform::Sleep(1);
    } else {
        const uint32_t elapsed = platform::TimeGetTime() - app->lastBoundary;  // right across the wrap
        // With 10 ms elapsed this sleeps 6; at 16 or more it still sleeps 1.
        platform::Sleep(elapsed < kFramePeriodMs ? kFramePeriodMs - elapsed : 1);
    }
    app->lastBoundary = platform::TimeGetTime();
    // Fetched again each frame, so a device replaced or cleared in the holder takes effect before
    // the next scene begins.
    app->graphics->device = app->d3d->device;
    device = app->graphics->device;
    if (device) {
        device->Clear(platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER | platform::CLEAR_STENCIL, 0xFF000000, 1.0f,
                      0);
        device->BeginScene();
    }
}

bool DrainMessages() {
    platform::Message message;
    while (platform::PeekMessage(message)) {
        if (message.type == platform::MessageType::Quit) {
            // Messages queued behind the quit stay unread.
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
        // A 65th cue still plays; only the observer's list is cut short.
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
    // Only a held value of exactly 1 ends the run.
    return app->input->held[key::kEscape] != 1;
}

void StoreDroppedFiles(const char* const* paths, int count) {
    for (int i = 0; i < count && i < kDropEntries; ++i) {
        std::strncpy(g_dropFiles[i], paths[i], kDropEntrySize - 1);
        // strncpy adds no terminator when the path fills the 259 bytes it may write.
        g_dropFiles[i][kDropEntrySize - 1] = '\0';
    }
}
