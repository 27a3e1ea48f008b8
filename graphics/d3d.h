// The device holder: creates the one device for the 640 x 480 game window, and shows its
// frames through the back end.
#pragma once

#include "platform/device/device.h"

// The 640 x 480 back buffer with its depth buffer; vsync waits for the vertical blank.
platform::PresentParameters GamePresentParameters(bool vsync, bool fullScreen);

class Cd3d {
public:
    // Fills the presentation parameters and creates the device: a window of its own unless
    // fullScreen, presenting on the vertical blank when vsync, otherwise at once.
    platform::HRESULT Init(bool vsync, bool fullScreen);
    ~Cd3d();
    // Releases the device (the teardown's step for this holder).
    void ReleaseDevice();

    platform::Device* device = nullptr;
    platform::PresentParameters present;
};

// The frame's end: hands the device's finished back buffer to the back end to show.
void PresentFrame(const platform::Device& device);
