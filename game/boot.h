// The start-up scene, and the whole game from it on.
#pragma once

#include "graphics/ahead.h"
#include "sound/ahead.h"

class Capp;
class GameObserver;
class SceneWatch;

class Cboot {
public:
    explicit Cboot(Capp* app);  // loads the assets
    void Run();                 // the first frame, then the game scene

    Capp* app;
    SceneWatch* watch = nullptr;  // told of the game scene while it runs, when the game is watched
};

// The start-up scene's sounds and pictures, read and decoded from the moment it is made, on
// threads of their own, while the program goes on starting.
struct AssetsAhead {
    SoundsAhead sounds;
    PicturesAhead pictures;
};
AssetsAhead* LoadAssetsAhead();

// The game in the window the program has opened and not yet shown: the device and the
// services, then the window shown, the start-up scene and the game scene, and the teardown.
// An observer, when given, sees every frame with the scene's snapshot. The start-up scene's loads take the assets
// read ahead, when given, which are freed once it has loaded.
void PlayGame(GameObserver* observer, AssetsAhead* ahead = nullptr);
