// The game in a web page. The page starts main at the player's first click, tap or key press
// (the gesture that lets it play sound), with the game's own options (--record FILE to record
// the game, for the page to offer when it ends); the data files are already in the virtual file
// system, under data/ beside the program as on the desktop.
#include <emscripten.h>

#include <cstdio>

#include "app/app.h"
#include "platform/web/web_backend.h"
#include "shell/game_options.h"
#include "shell/program.h"

EM_JS(void, web_game_ended, (int code), { Module.gameEnded(code); });

// The dropped-file table's entry `index`, for the page to show what reached the game.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_dropped_file(int index) {
    return index >= 0 && index < kDropEntries ? g_dropFiles[index] : "";
}

int main(int argc, char** argv) {
    GameOptions options;
    std::string error;
    // No --log: the page has nowhere to write it.
    if (!ParseGameArgs(argc, argv, false, options, error)) {
        std::fprintf(stderr, "perumia: %s\n", error.c_str());
        web_game_ended(2);
        return 2;
    }
    platform::WebBackend backend;
    const int code = RunGame(options, backend, "/");
    web_game_ended(code);
    return code;
}
