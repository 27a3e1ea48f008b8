// What the browser (and node, for the headless runner) gives the game: the page's packed
// files for a folder and a face, one thread, and no signals to end by.
#include <emscripten.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/system.h"

namespace platform {

std::string ExecutableFolder() {
    // On node, the folder of the runner's script (its files are the machine's own); in the
    // browser, the root of the page's packed files.
    char folder[PATH_MAX] = "/";
    // clang-format off
    EM_ASM({
        if (ENVIRONMENT_IS_NODE) stringToUTF8(__dirname + '/', $0, $1);
    }, folder, sizeof folder);
    // clang-format on
    return folder;
}

// No signal reaches a page; on node the runner is ended as node ends it.
void CatchEndSignals() {}
void EndBySignal(int /*signal*/) {}

bool RunsThreadsAhead() { return false; }

// No font service: the game's face is packed with the data at build time, and there is no
// other face.
bool FindSystemFace(const char* family, uint32_t /*character*/, std::string& path, int& index) {
    index = 0;
    if (!family || std::strcmp(family, kGameFamily) != 0) return false;
    path = kPackedFace;
    return true;
}

}  // namespace platform
