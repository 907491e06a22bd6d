// The window's vsync: taken when the driver takes it; refused, one warning
// and a frame cap at the display's rate instead, which Present keeps to.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "gl_test_support.h"
#include "platform/core/log.h"
#include "platform/render/window.h"

namespace engine {
namespace {

class WindowVsyncTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window_ = testing_support::OpenOffscreenWindow(GraphicsApi::DesktopGl, 64, 64, &error);
        if (!window_) GTEST_SKIP() << "no GL context can be created here: " << error;
    }
    void TearDown() override { Window::SetSwapIntervalForTests({}); }

    // Seconds that `frames` presents take.
    double Presents(int frames) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) window_->Present();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    std::unique_ptr<Window> window_;
};

TEST_F(WindowVsyncTest, ARefusedVsyncWarnsOnceAndCapsTheFrames) {
    int asked = 0;
    Window::SetSwapIntervalForTests([&](int interval) {
        asked += interval == 1;
        return interval == 1 ? -1 : 0;
    });
    LogCapture log;
    EXPECT_FALSE(window_->SetVsync(true));
    EXPECT_FALSE(window_->SetVsync(true));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window_->Vsync());
    EXPECT_EQ(log.Count("the driver refuses vsync"), 1);
    const double hz = window_->FrameCap();
    EXPECT_GE(hz, 24);
    EXPECT_LE(hz, 500);
    // Never faster than the cap (the first frame sets the pace).
    window_->SetFrameCap(100);
    EXPECT_GE(Presents(21), 20 * 0.01 * 0.97);

    // Switched off: no vsync, and the cap stays as set.
    EXPECT_FALSE(window_->SetVsync(false));
    EXPECT_DOUBLE_EQ(window_->FrameCap(), 100);
    window_->SetFrameCap(0);
    EXPECT_DOUBLE_EQ(window_->FrameCap(), 0);
}

TEST_F(WindowVsyncTest, ATakenVsyncNeedsNoCap) {
    Window::SetSwapIntervalForTests([](int) { return 0; });
    window_->SetFrameCap(30);
    LogCapture log;
    EXPECT_TRUE(window_->SetVsync(true));
    EXPECT_TRUE(window_->Vsync());
    EXPECT_DOUBLE_EQ(window_->FrameCap(), 0);
    EXPECT_EQ(log.Count("vsync"), 0);
}

// A window is moved onto its display only as far as it must be; one larger
// than the display keeps its title bar on it (left and top edges).
TEST(WindowPlace, AWindowPastItsDisplaysEdgeMovesBackOntoIt) {
    const DesktopRect screen{0, 0, 1280, 720};
    struct Case {
        const char* what;
        DesktopRect window, expected;
    };
    const Case cases[] = {
        {"fits: stays", {160, 90, 960, 540}, {160, 90, 960, 540}},
        {"grown to the screen's size at its old place", {160, 90, 1280, 720}, {0, 0, 1280, 720}},
        {"past the right and bottom", {500, 400, 960, 540}, {320, 180, 960, 540}},
        {"past the left and top", {-50, -20, 960, 540}, {0, 0, 960, 540}},
        {"larger than the screen", {300, 200, 1600, 900}, {0, 0, 1600, 900}},
    };
    for (const Case& c : cases) {
        const DesktopRect got = FitOnDisplay(c.window, screen);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
        EXPECT_EQ(got.width, c.window.width) << c.what;
        EXPECT_EQ(got.height, c.window.height) << c.what;
    }
    // A second display to the right: the place is kept within that display.
    const DesktopRect second = FitOnDisplay({2400, 100, 800, 600}, {1280, 0, 1920, 1080});
    EXPECT_EQ(second.x, 2400);
    const DesktopRect pastSecond = FitOnDisplay({3000, 700, 800, 600}, {1280, 0, 1920, 1080});
    EXPECT_EQ(pastSecond.x, 2400);
    EXPECT_EQ(pastSecond.y, 480);
}

}  // namespace
}  // namespace engine
