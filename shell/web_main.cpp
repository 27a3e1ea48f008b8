// The game in a web page. The page loads this program afresh for every game it plays and starts
// main at once, with the game's own options (--record FILE to record the game, for the page to
// offer when it ends); the first game waits in its single-instance check for the player's
// click, tap or key press (the gesture that lets the page play sound); --colour-aid when the
// page's toggle is on, which may also be pressed while the game waits for that gesture. The data files are
// already in the virtual file system, under data/ beside the program as on the desktop.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "game/colour_aid.h"
#include "input/input.h"
#include "platform/keys.h"
#include "platform/shift_jis.h"
#include "platform/web/web_backend.h"
#include "shell/game_options.h"
#include "shell/program.h"
#include "shell/sweet_picture.h"

EM_JS(void, web_game_ended, (int code), { Module.gameEnded(code); });

namespace {

// The keys the game plays with, for the page's legend: what each row's keys do and the touch
// control that plays as them, both by their keys in the page's table of texts (which words
// them in the player's language), and the keys.
struct LegendRow {
    const char* does;
    const char* touch;
    int count;
    uint8_t keys[4];
};

constexpr LegendRow kLegend[] = {
    {"walk", "stick", 4, {key::kUp, key::kDown, key::kLeft, key::kRight}},
    {"reverse", "z", 1, {key::kZ}},
    {"give-up", "give-up", 1, {key::kO}},
    {"end", "end", 1, {key::kEscape}},
};

// A key's name from the game's key-name table (code page 932) in UTF-8, for the page.
void AppendName(std::string& out, const char* name) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        uint32_t c = 0;
        if (platform::IsShiftJisLead(*p) && p[1] && platform::ShiftJisPair(p[0], p[1], c)) {
            ++p;
        } else if (!platform::ShiftJisByte(*p, c)) {
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

}  // namespace

// The dropped-file table's entry `index`, for the page to show what reached the game.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_dropped_file(int index) {
    return index >= 0 && index < kDropEntries ? g_dropFiles[index] : "";
}

// The legend, one row a line: what the keys do, the touch control, then each key's name as
// the key-name table the game reads has it; the fields apart by tabs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_key_legend() {
    static char names[kKeyNameCount][kKeyNameSize];
    static std::string legend;
    ReadKeyNames((std::string("/") + kKeyNamePath).c_str(), names);
    legend.clear();
    for (const LegendRow& row : kLegend) {
        legend += row.does;
        legend += '\t';
        legend += row.touch;
        for (int i = 0; i < row.count; ++i) {
            legend += '\t';
            AppendName(legend, names[row.keys[i]]);
        }
        legend += '\n';
    }
    return legend.c_str();
}

// A sweet for the legend as the game draws it (brown or green, with the colour aid or without),
// kSweetPictureSide pixels square in RGBA bytes, the black around it clear, for the page;
// made before the game starts, with a device of its own. Null when it cannot be drawn.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_sweet_picture(int brown, int colourAid) {
    static uint32_t argb[kSweetPictureSide * kSweetPictureSide];
    static uint8_t rgba[sizeof argb];
    if (!DrawSweetPicture(brown != 0, colourAid != 0, argb)) return nullptr;
    for (size_t i = 0; i < sizeof argb / sizeof argb[0]; ++i) {
        rgba[4 * i] = uint8_t(argb[i] >> 16);
        rgba[4 * i + 1] = uint8_t(argb[i] >> 8);
        rgba[4 * i + 2] = uint8_t(argb[i]);
        rgba[4 * i + 3] = (argb[i] & 0xFFFFFF) != 0 ? 0xFF : 0;  // the frame's black shows the page
    }
    return rgba;
}

extern "C" EMSCRIPTEN_KEEPALIVE int web_sweet_picture_side() { return kSweetPictureSide; }

// The page's colour-aid toggle, pressed while the game waits to start: from the next frame on.
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_colour_aid(int on) { SetColourAid(on != 0); }

int main(int argc, char** argv) {
    GameOptions options;
    std::string error;
    // No --log: the page has nowhere to write it.
    if (!ParseGameArgs(argc, argv, false, options, error)) {
        std::fprintf(stderr, "perumia: %s\n", error.c_str());
        web_game_ended(2);
        return 2;
    }
    if (options.help) {
        std::fputs(kGameUsage, stdout);
        web_game_ended(0);
        return 0;
    }
    platform::WebBackend backend;
    const int code = RunGame(options, backend, "/");
    web_game_ended(code);
    return code;
}
