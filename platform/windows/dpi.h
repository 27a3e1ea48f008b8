// The game's window on a scaled Windows display. The game is made for 640 x 480 pixels of a
// desktop at 96 dots an inch; declared aware of scaling (its manifest), it gets the display's
// real pixels, and its window keeps the size and place the game had in the desktop's units:
// at 192 dpi a client area of 1280 x 960 pixels at (320, 240), each game pixel 2 x 2 of them.
// The picture inside is scaled by the largest whole factor that fits and centred on black
// (PlaceFrame), so at 144 dpi (150 %) the window is 960 x 720 with the picture 1 x in its
// middle: never smeared, and never larger on the desktop than the game's window was.
#pragma once

namespace platform {

// The desktop's units: what a program that knows nothing of scaling works in.
constexpr int kUnscaledDpi = 96;

// Desktop units to the display's pixels at `dpi`, rounded to the nearest as Windows rounds.
constexpr int UnitsToPixels(int units, int dpi) {
    const long long scaled = static_cast<long long>(units) * dpi;
    return static_cast<int>((scaled >= 0 ? scaled + kUnscaledDpi / 2 : scaled - kUnscaledDpi / 2) / kUnscaledDpi);
}

}  // namespace platform
