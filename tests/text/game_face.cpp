// Every text test draws with the game's own face, so that ink positions and pixels mean the
// same on every machine. Without that face every text test fails with this message instead of
// passing on whatever face the machine prefers. (A fatal failure here would skip the tests,
// and a skipped test does not fail the suite.)
#include <gtest/gtest.h>

#include <string>

#include "platform/font.h"

namespace {

constexpr char kGameFace[] = "DejaVu Sans Mono";

class GameFaceCheck : public ::testing::Environment {
public:
    void SetUp() override {
        platform::Font* font = platform::CreateFont(18, platform::ANSI_CHARSET, "asd");
        const std::string family = font ? platform::FontFamily(font) : "(no typeface at all)";
        platform::DestroyFont(font);
        EXPECT_EQ(family, kGameFace) << "the text tests need the game's face, " << kGameFace
                                     << ", from the Debian package fonts-dejavu-core "
                                        "(bash scripts/setup.sh installs it)";
    }
};

const auto* const g_gameFaceCheck = ::testing::AddGlobalTestEnvironment(new GameFaceCheck);

}  // namespace
