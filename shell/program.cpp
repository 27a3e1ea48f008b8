#include "shell/program.h"

#include <cstring>

#include "app/app.h"
#include "game/boot.h"
#include "platform/platform.h"

void SetCommandLine(int argc, const char* const* argv) {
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
    const char* entry = line.c_str();
    StoreDroppedFiles(&entry, 1);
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
    std::memset(g_dropFiles, 0, sizeof g_dropFiles);
    SetCommandLine(argc, argv);
    // Decoding the music takes longer than opening the window: both at once.
    AssetsAhead* ahead = LoadAssetsAhead();
    if (!backend.StartVideo() || !backend.CreateGameWindow("ぺるみあ", 160, 120, 640, 480)) {
        delete ahead;
        return -1;
    }
    PlayGame(observer, ahead);
    return 0;
}
