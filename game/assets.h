// The game's pictures and sounds: the texture slots and sound rows they live in, and the list
// the start-up scene loads, in its order. Paths are relative to the game's folder.
#pragma once

#include <cstdint>

#include "graphics/draw.h"
#include "sound/sound.h"

// Texture slots.
constexpr int kCharaTexture = 1;   // the player: six 32 x 32 cells in a row (see Cstigma::frame)
constexpr int kRockTexture = 12;   // a sweet, drawn at a quarter of its 128 x 128 picture
constexpr int kStripedRockTexture = 13;  // the green sweet with the colour aid, the same size
constexpr int kSmokeTexture = 20;  // the background's smoke, frame 1 here up to frame 16 in 35
constexpr int kSmokeFrames = 16;

// Render target holding the belts' stripe pattern.
constexpr int kBeltPatternTarget = 2;

struct TextureAsset {
    int slot;
    const char* file;
    uint32_t width, height;  // kOwnSize: the picture's own
    uint32_t colorKey;       // texels of this colour load transparent; 0: none
};
constexpr TextureAsset kTextureAssets[] = {
    {kRockTexture, "data/rock.bmp", 128, 128, 0},
    {kCharaTexture, "data/chara.bmp", kOwnSize, kOwnSize, 0xFF800080},  // magenta is see-through
    // Drawn only with the colour aid, which the page turns on and off during a game.
    {kStripedRockTexture, "data/rock_striped.bmp", 128, 128, 0},
};
// The smoke frames, numbered from 1, loaded at their own size after the pictures above.
constexpr const char* kSmokeFileFormat = "data/backmovie/smoke_%04d.bmp";

struct SoundAsset {
    int row;
    const char* file;  // without its extension: the .wav file, or else the .ogg one
};
constexpr SoundAsset kSoundAssets[] = {
    {kCueMusic, "data/bgm"},
    {kCueChange, "data/change"},
    {kCueHit, "data/hit"},
};
