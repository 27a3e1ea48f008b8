// The game's icon: a 32 x 32 BMP with a 16-colour palette, made by the data generator and
// built into the window's executable, which sets it on the window.
#pragma once

extern const unsigned char kGameIconBmp[];
extern const unsigned int kGameIconBmpSize;
