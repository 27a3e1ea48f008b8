// Where the frame lands on screens of every size, the scaled copy into the window's pixels,
// and the real back end's present path and fullscreen switch under SDL's dummy video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/linux_backend.h"
#include "platform/sdl/frame_copy.h"

namespace {

using platform::FramePlacement;
using platform::PlaceFrame;

TEST(PlaceFrame, TheLargestWholeFactorThatFitsCentredOnTheOutput) {
    struct Case {
        int outW, outH;
        FramePlacement want;
    };
    const Case cases[] = {
        {640, 480, {1, 0, 0, 640, 480}},
        {1920, 1080, {2, 320, 60, 1280, 960}},
        {2560, 1440, {3, 320, 0, 1920, 1440}},
        {3840, 2160, {4, 640, 120, 2560, 1920}},
        {1280, 1024, {2, 0, 32, 1280, 960}},
        {1024, 768, {1, 192, 144, 640, 480}},
        {1279, 960, {1, 319, 240, 640, 480}},  // a pixel short of twice: once
        {1366, 768, {1, 363, 144, 640, 480}},  // odd margins round toward the top left
        {640, 2000, {1, 0, 760, 640, 480}},    // the narrow side decides
        {320, 240, {1, -160, -120, 640, 480}},  // smaller: unscaled, the middle shows
        {0, 0, {1, -320, -240, 640, 480}},
    };
    for (const Case& c : cases) {
        const FramePlacement p = PlaceFrame(c.outW, c.outH, 640, 480);
        EXPECT_EQ(p.scale, c.want.scale) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.x, c.want.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.y, c.want.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.w, c.want.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(p.h, c.want.h) << c.outW << "x" << c.outH;
    }
}

// Every block of a small frame copied by each factor and at each place, against the pixel
// the block shows: opaque, whole blocks only, and nothing written outside them.
TEST(CopyFrameScaled, EachPixelBecomesAnOpaqueBlockAndNothingElseIsWritten) {
    constexpr int kW = 5, kH = 3, kPitch = 7;
    uint32_t frame[kH * kPitch];
    for (int i = 0; i < kH * kPitch; ++i) frame[i] = static_cast<uint32_t>(i) * 0x01030507u;
    struct Case {
        int outW, outH, scale, x, y;
    };
    const Case cases[] = {
        {5, 3, 1, 0, 0},     // the window itself
        {20, 13, 2, 5, 3},   // doubled, centred
        {23, 12, 3, 4, 1},   // three times
        {26, 16, 4, 3, 2},   // four times
        {41, 17, 7, 3, 2},   // a factor beyond the common ones
        {3, 2, 1, -1, -1},   // a smaller window shows the middle
        {9, 6, 2, -1, 1},    // a block cut at an edge is left out
    };
    for (const Case& c : cases) {
        const uint32_t kUntouched = 0x12345678u;
        std::vector<uint32_t> out(static_cast<size_t>(c.outW + 2) * c.outH, kUntouched);
        platform::CopyFrameScaled(frame, kW, kH, kPitch, out.data(), c.outW, c.outH, c.outW + 2, c.scale, c.x, c.y);
        for (int y = 0; y < c.outH; ++y) {
            for (int x = 0; x < c.outW + 2; ++x) {
                const int fx = (x - c.x) / c.scale, fy = (y - c.y) / c.scale;
                const int blockLeft = c.x + fx * c.scale, blockTop = c.y + fy * c.scale;
                const bool whole = x >= c.x && y >= c.y && fx < kW && fy < kH && blockLeft >= 0 && blockTop >= 0 &&
                                   blockLeft + c.scale <= c.outW && blockTop + c.scale <= c.outH;
                const uint32_t want = whole ? (frame[fy * kPitch + fx] | 0xFF000000u) : kUntouched;
                ASSERT_EQ(out[static_cast<size_t>(y) * (c.outW + 2) + x], want)
                    << "scale " << c.scale << " at (" << c.x << ", " << c.y << "), pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// A frame every pixel of which differs, with an alpha that the screen must ignore.
std::vector<uint32_t> TestFrame() {
    std::vector<uint32_t> frame(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            frame[y * 640 + x] = (static_cast<uint32_t>((x * 7 + y) & 0xFF) << 24) |
                                 static_cast<uint32_t>(x << 12 | y << 1 | (x & 1));
    return frame;
}

// What the window shows, as 0x00RRGGBB, and its size in real pixels.
std::vector<uint32_t> Shown(platform::SdlBackend& backend, int& w, int& h) {
    std::vector<uint32_t> pixels;
    if (SDL_Renderer* renderer = backend.renderer()) {
        SDL_GetRendererOutputSize(renderer, &w, &h);
        pixels.resize(static_cast<size_t>(w) * h);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4), 0)
            << SDL_GetError();
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(backend.window());
        EXPECT_NE(surface, nullptr);
        if (!surface) return pixels;
        SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
        w = copy->w;
        h = copy->h;
        pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * w], static_cast<uint8_t*>(copy->pixels) + y * copy->pitch,
                        static_cast<size_t>(w) * 4);
        SDL_FreeSurface(copy);
    }
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Every shown pixel: the frame scaled by `scale` at (x0, y0), black around it.
void ExpectShown(platform::SdlBackend& backend, const std::vector<uint32_t>& frame, int wantW, int wantH, int scale,
                 int x0, int y0, const char* what) {
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = Shown(backend, w, h);
    ASSERT_EQ(w, wantW) << what;
    ASSERT_EQ(h, wantH) << what;
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y) {
        for (int x = 0; x < w && wrong < 5; ++x) {
            const int fx = x - x0, fy = y - y0;
            const bool inside = fx >= 0 && fy >= 0 && fx < 640 * scale && fy < 480 * scale;
            const uint32_t want = inside ? frame[(fy / scale) * 640 + fx / scale] & 0xFFFFFF : 0;
            if (shown[static_cast<size_t>(y) * w + x] != want) {
                ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex
                              << shown[static_cast<size_t>(y) * w + x] << ", wants " << want;
                ++wrong;
            }
        }
    }
}

// A screen of another format (16 bits here) gets the same picture, converted by SDL: the frame
// doubled and centred, black around it.
TEST(DrawFrameOnSurface, AnotherScreenFormatShowsTheSamePicture) {
    const std::vector<uint32_t> frame = TestFrame();
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 1290, 970, 16, SDL_PIXELFORMAT_RGB565);
    ASSERT_NE(screen, nullptr);
    SDL_FillRect(screen, nullptr, 0xFFFF);
    platform::DrawFrameOnSurface(screen, frame.data(), 640, 480, 640);
    int wrong = 0;
    for (int y = 0; y < screen->h && wrong < 5; ++y) {
        for (int x = 0; x < screen->w && wrong < 5; ++x) {
            const int fx = x - 5, fy = y - 5;
            const bool inside = fx >= 0 && fy >= 0 && fx < 1280 && fy < 960;
            const uint32_t argb = inside ? frame[(fy / 2) * 640 + fx / 2] : 0;
            const Uint32 want = SDL_MapRGB(screen->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
            const Uint16 shown = static_cast<const Uint16*>(screen->pixels)[y * (screen->pitch / 2) + x];
            if (shown != want) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << shown << ", wants " << want;
                ++wrong;
            }
        }
    }
    SDL_FreeSurface(screen);
}

void Drain(platform::SdlBackend& backend) {
    platform::Message m;
    while (backend.PeekMessage(m)) {
    }
}

// The player's window (no variable set) and the accelerated renderer a player may ask for.
class DummyVideo : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (GetParam()) {
            setenv(platform::kAcceleratedVariable, "1", 1);
        } else {
            unsetenv(platform::kAcceleratedVariable);
        }
    }
    void TearDown() override { unsetenv(platform::kAcceleratedVariable); }
    platform::LinuxBackend backend{nullptr, 0};
};

TEST_P(DummyVideo, TheWindowStartsAt640x480AndAltEnterFillsTheScreenWithTheFrameCentred) {
    const std::vector<uint32_t> frame = TestFrame();
    ASSERT_TRUE(backend.StartVideo("perumia"));
    ASSERT_TRUE(backend.CreateGameWindow("perumia", 160, 120, 640, 480));
    backend.ShowGameWindow();
    EXPECT_EQ(backend.renderer() != nullptr, GetParam());
    EXPECT_FALSE(backend.fullscreen());

    backend.Present(frame.data(), 640, 480, 640);
    ExpectShown(backend, frame, 640, 480, 1, 0, 0, "window");

    // The dummy driver's screen is 1024 x 768: too small to double.
    backend.ToggleFullscreen();
    Drain(backend);
    EXPECT_TRUE(backend.fullscreen());
    backend.Present(frame.data(), 640, 480, 640);
    ExpectShown(backend, frame, 1024, 768, 1, 192, 144, "fullscreen");

    backend.ToggleFullscreen();
    Drain(backend);
    EXPECT_FALSE(backend.fullscreen());
    int w = 0, h = 0;
    SDL_GetWindowSize(backend.window(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    backend.Present(frame.data(), 640, 480, 640);
    ExpectShown(backend, frame, 640, 480, 1, 0, 0, "window again");
}

TEST_P(DummyVideo, ABiggerOutputScalesTheFrameByWholePixels) {
    const std::vector<uint32_t> frame = TestFrame();
    ASSERT_TRUE(backend.StartVideo("perumia"));
    ASSERT_TRUE(backend.CreateGameWindow("perumia", 160, 120, 640, 480));
    backend.ShowGameWindow();
    // As a HiDPI output or a big screen would be: the window's pixels grow, the frame does not.
    SDL_SetWindowSize(backend.window(), 1300, 1000);
    Drain(backend);
    backend.Present(frame.data(), 640, 480, 640);
    ExpectShown(backend, frame, 1300, 1000, 2, 10, 20, "doubled");
    // A frame kept in a wider buffer (pitch beyond the width) shows the same.
    std::vector<uint32_t> wide(700 * 480, 0xFFFFFFFFu);
    for (int y = 0; y < 480; ++y) std::memcpy(&wide[y * 700], &frame[y * 640], 640 * 4);
    backend.Present(wide.data(), 640, 480, 700);
    ExpectShown(backend, frame, 1300, 1000, 2, 10, 20, "doubled, wide pitch");
}

INSTANTIATE_TEST_SUITE_P(Present, DummyVideo, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AcceleratedRenderer" : "WindowSurface";
                         });

}  // namespace
