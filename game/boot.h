// The start-up scene, and the whole game from it on.
#pragma once

class Capp;
class FrameObserver;

class Cboot {
public:
    explicit Cboot(Capp* app);  // loads the assets
    void Run();                 // the first frame, then the game scene

    Capp* app;
};

// The game in the window the program has opened and not yet shown: the device and the
// services, then the window shown, the start-up scene and the game scene, and the teardown.
// An observer, when given, watches every frame.
void PlayGame(FrameObserver* observer);
