/*
 * Holds one process-wide switch, which DrawSweet reads afresh for each sweet.
 */
#include "game/colour_aid.h"

namespace {
bool g_colourAid = false;
}  // namespace

void SetColourAid(bool on) { g_colourAid = on; }

bool ColourAid() { return g_colourAid; }
