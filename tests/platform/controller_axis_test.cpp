// The controller's axes as every back end hands them to the input service: the stick's whole
// range onto -6 to 6.
#include <gtest/gtest.h>

#include "platform/controller_axis.h"

namespace {

TEST(ControllerAxis, EdgesCentreAndEveryRoundingPoint) {
    struct Case {
        int16_t stick;
        int32_t axis;
    };
    // clang-format off
    const Case cases[] = {
        {-32768, -6}, {0, 0}, {32767, 6}, {-1, 0}, {1, 0},
        // The last stick value of each step and the first of the next, from left to right.
        {-30038, -6}, {-30037, -5},
        {-24577, -5}, {-24576, -4},
        {-19115, -4}, {-19114, -3},
        {-13654, -3}, {-13653, -2},
        {-8193, -2},  {-8192, -1},
        {-2732, -1},  {-2731, 0},
        {2730, 0},    {2731, 1},
        {8191, 1},    {8192, 2},
        {13652, 2},   {13653, 3},
        {19113, 3},   {19114, 4},
        {24575, 4},   {24576, 5},
        {30036, 5},   {30037, 6},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(platform::ControllerAxis(c.stick), c.axis) << c.stick;
}

}  // namespace
