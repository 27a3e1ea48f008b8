// The game in a web page. The page starts main at the player's first click or key press (the
// gesture that lets it play sound); the data files are already in the virtual file system,
// under data/ beside the program as on the desktop.
#include <emscripten.h>

#include "app/app.h"
#include "platform/web/web_backend.h"
#include "shell/program.h"

EM_JS(void, web_game_ended, (int code), { Module.gameEnded(code); });

// The dropped-file table's entry `index`, for the page to show what reached the game.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_dropped_file(int index) {
    return index >= 0 && index < kDropEntries ? g_dropFiles[index] : "";
}

int main(int argc, char** argv) {
    platform::WebBackend backend;
    platform::InstallBackend(&backend);
    const int code = RunProgram(argc, argv, "/");
    web_game_ended(code);
    return code;
}
