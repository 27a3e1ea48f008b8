// The colour aid (perumia --colour-aid), for players who tell red from green poorly: the green
// sweets are drawn striped, and both kinds in tints that stay far apart in lightness and in
// every common colour vision. It changes how the sweets are drawn and nothing else: what the
// game reads, does and logs is the same with it and without it.
#pragma once

#include <cstdint>

// Chosen before the game starts, or during it (the page's toggle); off unless asked for.
void SetColourAid(bool on);
bool ColourAid();

// The sweets' tints with the aid: a light yellow green and a dark brown.
constexpr uint32_t kAidGreenTint = 0xFFA0FF60;
constexpr uint32_t kAidBrownTint = 0xFF703818;
