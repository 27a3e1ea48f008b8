// The controller's axes as the input service reads them: a stick's -32768 to 32767, as the pads
// report it on every back end, scaled to -6 to 6.
#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

// The whole range maps evenly onto -6 to 6, rounded to the nearest (halves away from zero):
// -32768 is -6, 0 is 0, 32767 is 6.
inline int32_t ControllerAxis(int16_t stick) {
    const double t = (static_cast<double>(stick) + 32768.0) / 65535.0;
    return static_cast<int32_t>(std::lround(-6.0 + 12.0 * t));
}

}  // namespace platform
