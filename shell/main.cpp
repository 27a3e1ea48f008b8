// The game in its window.
#include "platform/sdl_backend.h"
#include "shell/app.h"

#ifdef PERUMIA_HAS_ICON
#include "tools/datagen/game_icon.h"
#endif

int main(int argc, char** argv) {
#ifdef PERUMIA_HAS_ICON
    platform::SdlBackend backend(kGameIconBmp, kGameIconBmpSize);
#else
    platform::SdlBackend backend(nullptr, 0);
#endif
    platform::InstallBackend(&backend);
    return RunProgram(argc, argv, platform::ExecutableFolder());
}
