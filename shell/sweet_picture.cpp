/*
 * Draws one sweet with the game's own drawing code on a temporary device, then copies the top left
 * corner of its back buffer to the caller. The inner block ends the life of `draw` before the
 * device it was given is deleted.
 */
#include "shell/sweet_picture.h"

#include <new>

#include "game/assets.h"
#include "game/colour_aid.h"
#include "game/factory.h"
#include "graphics/d3d.h"
#include "graphics/draw.h"

bool DrawSweetPicture(bool brown, bool colourAid, uint32_t* argb) {
    // A device of its own, the game's size, for the few pictures a legend takes: it is made
    // and gone before the game's.
    platform::Device* device = new (std::nothrow) platform::Device(GamePresentParameters(false, false));
    if (device == nullptr) return false;
    {
        Cdraw draw(device);
        for (const TextureAsset& t : kTextureAssets) {
            if (t.slot == kRockTexture || t.slot == kStripedRockTexture)
                draw.LoadTexture(t.slot, t.file, t.width, t.height, t.colorKey);
        }
        device->Clear(7, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        // The colour aid is a setting shared with the game, so it is put back once the sweet is
        // drawn.
        const bool wasOn = ColourAid();
        SetColourAid(colourAid);
        DrawSweet(draw, brown, kSweetPicturePlace, kSweetPicturePlace, 32, 32, 64);
        SetColourAid(wasOn);
        device->EndScene();
        const platform::Surface& back = *device->GetBackBuffer();
        // The two buffers differ in row length: pixel x 3, y 2 goes to index 2 * 40 + 3 = 83, but
        // is read from 2 * back.width + 3.
        for (int y = 0; y < kSweetPictureSide; ++y)
            for (int x = 0; x < kSweetPictureSide; ++x)
                argb[y * kSweetPictureSide + x] = back.color[size_t(y) * back.width + x];
    }
    delete device;
    return true;
}
