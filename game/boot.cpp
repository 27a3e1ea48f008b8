/*
 * Brings the game up, runs it and takes it down again. PlayGame creates the device and the app,
 * then Cboot, whose constructor sets g_app and loads the assets and whose Run steps one frame
 * before handing control to a Cstage. LoadAssetsAhead can be called earlier to start on the same
 * files. SceneWatch is the app's observer and turns each AfterCues call into a FrameSeen for the
 * GameObserver.
 */
#include "game/boot.h"

#include <cstdio>

#include "app/app.h"
#include "game/assets.h"
#include "game/observer.h"
#include "game/snapshot.h"
#include "game/stage.h"
#include "graphics/d3d.h"
#include "graphics/draw.h"
#include "input/input.h"
#include "platform/platform.h"
#include "sound/sound.h"

// Between the frame cycle and the game's observer: each frame's clock and cues, with the
// snapshot of the scene that is running.
class SceneWatch : public FrameObserver {
public:
    SceneWatch(const Capp& app, GameObserver& observer) : app_(app), observer_(observer) {}

    void AfterCues(const int* cues, int cueCount) override {
        FrameSeen frame;
        frame.ms = app_.lastBoundary;
        frame.cues = cues;
        frame.cueCount = cueCount;
        if (scene) {
            // The copy lives in the watch, so the pointer handed out holds until the next frame
            // overwrites it.
            snapshot_ = Snapshot(*scene);
            frame.scene = &snapshot_;
        }
        observer_.AfterFrame(frame);
    }

    const Cstage* scene = nullptr;  // from the scene's setup to its teardown

private:
    const Capp& app_;
    GameObserver& observer_;
    SceneSnapshot snapshot_;
};

Cboot::Cboot(Capp* owner) : app(owner) {
    g_app = app;
    for (const SoundAsset& sound : kSoundAssets) app->sound->LoadSound(sound.row, sound.file);
    for (const TextureAsset& t : kTextureAssets) app->graphics->LoadTexture(t.slot, t.file, t.width, t.height, t.colorKey);
    for (int n = 1; n <= kSmokeFrames; ++n) {
        app->graphics->LoadTexture(kSmokeTexture + n - 1, app->input->FormatText(kSmokeFileFormat, n), kOwnSize,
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
    // A false first step ends the run before a scene exists; PlayGame still tears down.
    if (!FrameStep(app)) {
        return;
    }
    Cstage* stage = new Cstage;
    stage->app = app;
    stage->Setup();
    // Set after Setup and cleared before Teardown, so no snapshot reads a half-built stage.
    if (watch) watch->scene = stage;
    stage->Run();
    if (watch) watch->scene = nullptr;
    stage->Teardown();
    delete stage;
}

AssetsAhead* LoadAssetsAhead() {
    AssetsAhead* ahead = new AssetsAhead;
    for (const SoundAsset& sound : kSoundAssets) ahead->sounds.Add(sound.file);
    ahead->sounds.Start();
    for (const TextureAsset& t : kTextureAssets) ahead->pictures.Add(t.file);
    for (int n = 1; n <= kSmokeFrames; ++n) {
        char name[64];
        // For n = 1 this gives data/backmovie/smoke_0001.bmp, well within the 64 bytes.
        std::snprintf(name, sizeof name, kSmokeFileFormat, n);
        ahead->pictures.Add(name);
    }
    ahead->pictures.Start();
    return ahead;
}

void PlayGame(GameObserver* observer, AssetsAhead* ahead) {
    Cd3d* d3d = new Cd3d;
    d3d->Init(false, false);
    Capp* app = new Capp(d3d, false);
    SceneWatch* watch = observer ? new SceneWatch(*app, *observer) : nullptr;
    app->observer = watch;
    platform::CurrentBackend().ShowGameWindow();
    app->sound->ahead = ahead ? &ahead->sounds : nullptr;
    app->graphics->ahead = ahead ? &ahead->pictures : nullptr;
    Cboot* boot = new Cboot(app);
    // Loading ended with the constructor; both pointers are cleared before the delete so neither
    // dangles.
    app->sound->ahead = nullptr;
    app->graphics->ahead = nullptr;
    delete ahead;
    boot->watch = watch;
    boot->Run();
    delete boot;
    delete app;
    // Freed after app, whose observer field points at it; null without an observer, which delete
    // accepts.
    delete watch;
}
