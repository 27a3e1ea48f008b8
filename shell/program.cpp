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
    if (!workingFolder.empty()) {
        platform::SetWorkingFolder(workingFolder);
    }
    std::memset(g_dropFiles, 0, sizeof g_dropFiles);
    SetCommandLine(argc, argv);
    if (!backend.StartVideo()) {
        return -1;
    }
    if (!backend.CreateGameWindow("ぺるみあ", 160, 120, 640, 480)) {
        return -1;
    }
    // The running copy is the one whose window is open, as a window is what a second copy
    // finds: a start that cannot open one never holds the lock against the next. The window
    // is still hidden, so a refused copy shows nothing but its message.
    if (!backend.AcquireSingleInstance("marune_project")) {
        platform::MessageBox("多重起動ですよ！");  // the game is already running
        return 0;
    }
    PlayGame(observer);
    return 0;
}
