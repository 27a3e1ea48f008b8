// A machine without the game's face: run with a fontconfig configuration that hides it, the
// fonts fall back to the system's monospace face and the text still draws.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/device/device.h"
#include "platform/font.h"

TEST(WithoutTheGameFace, TheSystemMonospaceFaceDraws) {
    platform::Font* font = platform::CreateFont(18, platform::ANSI_CHARSET, "asd");
    ASSERT_NE(font, nullptr);
    EXPECT_STRNE(platform::FontFamily(font), "DejaVu Sans Mono")
        << "this test needs FONTCONFIG_FILE set to tests/noface/fonts.conf";
    EXPECT_EQ(platform::FontCellHeight(font), 18);

    platform::Surface surface;
    surface.width = 200;
    surface.height = 40;
    surface.color.assign(200 * 40, 0xFF000000u);
    platform::DrawText(font, surface, "Allow : 10", platform::TextRect{8, 8, 648, 480}, 0, 0xFFFFFFFF);
    int ink = 0;
    for (uint32_t pixel : surface.color) {
        ink += pixel != 0xFF000000u;
    }
    EXPECT_GT(ink, 20);
    platform::DestroyFont(font);
}
