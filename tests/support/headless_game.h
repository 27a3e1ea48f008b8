// The whole game on the headless back end, for tests: the start-up scene and the game scene
// as the program plays them, fed from a replay script, with an observer watching every frame.
#pragma once

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "game/boot.h"
#include "game/observer.h"
#include "platform/headless/headless.h"

namespace testgame {

// Plays `frames` presented frames (the start-up frame first); script frame n is what the n-th
// frame's input poll reads. `prepare`, when given, sets the back end up further before the
// game starts. The game works in PERUMIA_BUILD_DIR when that is set, else where the test
// stands (the build folder under CTest).
inline void Play(std::vector<platform::ScriptEvent> script, int frames, GameObserver* observer,
                 const std::function<void(platform::HeadlessBackend&)>& prepare = {}) {
    platform::HeadlessBackend backend(1000, 0);
    platform::InstallBackend(&backend);
    backend.SetScript(std::move(script));
    backend.SetFrameLimit(frames);
    if (prepare) prepare(backend);
    if (const char* folder = std::getenv("PERUMIA_BUILD_DIR")) platform::SetWorkingFolder(folder);
    PlayGame(observer);
    platform::InstallBackend(nullptr);
}

}  // namespace testgame
