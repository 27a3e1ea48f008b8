// A sweet as the game draws it, alone on the frame's black: for the page's legend, which shows
// the two kinds as the player meets them.
#pragma once

#include <cstdint>

constexpr int kSweetPictureSide = 40;
// Where the sweet lies in the picture, as the game places it: its picture's middle is drawn
// 2 pixels up and left of that, its shadow on it.
constexpr double kSweetPicturePlace = 22.0;

// Fills `argb` (kSweetPictureSide squared pixels, 0xAARRGGBB, row by row) with a full-grown
// sweet of the kind `brown`, with the colour aid or without it, from the data folder in the
// working folder. False when the device cannot be made.
bool DrawSweetPicture(bool brown, bool colourAid, uint32_t* argb);
