// The start-up scene, and the whole game from it on.
#pragma once

class Capp;
class FrameObserver;
class SoundsAhead;

class Cboot {
public:
    explicit Cboot(Capp* app);  // loads the assets
    void Run();                 // the first frame, then the game scene

    Capp* app;
};

// The start-up scene's sounds, decoded from now on while the program goes on starting.
SoundsAhead* DecodeSoundsAhead();

// The game in the window the program has opened and not yet shown: the device and the
// services, then the window shown, the start-up scene and the game scene, and the teardown.
// An observer, when given, watches every frame. The start-up scene's loads take the sounds
// decoded ahead, when given, which are freed once it has loaded.
void PlayGame(FrameObserver* observer, SoundsAhead* ahead = nullptr);
