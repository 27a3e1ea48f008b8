/*
 * Owns the device that Cdraw borrows, and passes its finished back buffer on for display. Init
 * builds it from fixed 640 x 480 parameters, the size Cdraw assumes for target 0, and
 * ReleaseDevice or the destructor frees it.
 */
#include "graphics/d3d.h"

#include <new>

#include "platform/platform.h"

platform::PresentParameters GamePresentParameters(bool vsync, bool fullScreen) {
    platform::PresentParameters present;
    present.backBufferWidth = 640;
    present.backBufferHeight = 480;
    present.backBufferCount = 1;
    present.windowed = !fullScreen;
    present.enableAutoDepthStencil = true;
    present.presentationInterval =
        vsync ? platform::PRESENT_INTERVAL_ONE : platform::PRESENT_INTERVAL_IMMEDIATE;
    return present;
}

platform::HRESULT Cd3d::Init(bool vsync, bool fullScreen) {
    present = GamePresentParameters(vsync, fullScreen);
    // The software device needs neither a hardware nor a reference fallback: one attempt.
    device = new (std::nothrow) platform::Device(present);
    return device ? platform::S_OK : platform::E_FAIL;
}

Cd3d::~Cd3d() { ReleaseDevice(); }

void Cd3d::ReleaseDevice() {
    // Clearing the pointer lets the destructor run after an explicit release, since deleting null
    // does nothing.
    delete device;
    device = nullptr;
}

void PresentFrame(const platform::Device& device) {
    const platform::Surface& back = *device.GetBackBuffer();
    platform::CurrentBackend().Present(back.color.data(), back.width, back.height, back.width);
}
