// The game itself, end to end: the executable opens the Sandbox scene in a
// window (SDL's offscreen driver through EGL, once through OpenGL ES, and
// once in a real X window under Xvfb), writes a screenshot of a frame, and
// the picture must show 3D geometry and the scene's overlay text. Also: a
// headless run, and the message when there is no display at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "gl_test_support.h"
#include "platform/storage/json.h"

#ifndef GORVANE_BINARY
#error "GORVANE_BINARY names the game executable"
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::Brightness;
using testing_support::PixelAt;
using testing_support::Rgb;

constexpr int kWidth = 640, kHeight = 360;

struct ProcessResult {
    int exitCode;
    std::string output;
};

// Runs a shell command line, with stdout and stderr captured.
ProcessResult Shell(const std::string& command, const fs::path& log) {
    std::string line = command + " >" + log.string() + " 2>&1";
    int status = std::system(line.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text.str()};
}

// The overlay text of the Sandbox scene, read from the scene file itself.
struct Overlay {
    float x = 0, y = 0, size = 0;
    Rgb colour{0, 0, 0};
    std::string text;
};
std::optional<Overlay> SandboxOverlay() {
    std::ifstream in(std::string(GORVANE_SOURCE_CONTENT_DIR) + "/scenes/Sandbox.json");
    std::stringstream text;
    text << in.rdbuf();
    auto doc = JsonNode::Parse(text.str());
    if (!doc) return std::nullopt;
    JsonNode objects = (*doc)["objects"];
    for (std::size_t i = 0; i < objects.Size(); ++i) {
        JsonNode components = objects.At(i)["components"];
        for (std::size_t k = 0; k < components.Size(); ++k) {
            JsonNode c = components.At(k);
            if (c["type"].ToText() != "ScreenText") continue;
            Overlay o;
            o.x = c["position"].At(0).AsFloat();
            o.y = c["position"].At(1).AsFloat();
            o.size = c["size"].AsFloat();
            o.text = c["text"].ToText();
            std::string hex = c["colour"].ToText();  // "#rrggbb"
            if (hex.size() != 7) return std::nullopt;
            unsigned v = unsigned(std::stoul(hex.substr(1), nullptr, 16));
            o.colour = {int(v >> 16), int((v >> 8) & 0xff), int(v & 0xff)};
            return o;
        }
    }
    return std::nullopt;
}

class GameSmoke : public testing::Test {
protected:
    void SetUp() override {
        // Only a machine where no GL context can be made at all skips.
        std::string error;
        {
            auto probe = testing_support::OpenOffscreenWindow(GraphicsApi::DesktopGl, 64, 64, &error);
            if (!probe) GTEST_SKIP() << "no GL context can be created here: " << error;
        }
        dir_ = fs::temp_directory_path() / ("gorvane-smoke-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }

    std::string GameCommand(const std::string& shot, const std::string& extra = "") const {
        return std::string(GORVANE_BINARY) + " --scene Sandbox --frames 5 --width " + std::to_string(kWidth) +
               " --height " + std::to_string(kHeight) + " --data-dir " + (dir_ / "data").string() + " --screenshot " +
               (dir_ / shot).string() + extra;
    }

    // The picture shows a scene and the overlay's glyphs.
    void CheckScreenshot(const std::string& shot) {
        std::string error;
        auto img = Image::ReadPng((dir_ / shot).string(), &error);
        ASSERT_TRUE(img) << error;
        ASSERT_EQ(img->width, kWidth);
        ASSERT_EQ(img->height, kHeight);

        std::set<std::uint32_t> colours;
        int dark = 0;
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) {
                Rgb p = PixelAt(*img, x, y);
                colours.insert(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | std::uint32_t(p.b));
                if (Brightness(*img, x, y) < 15) ++dark;
            }
        EXPECT_LT(dark, kWidth * kHeight * 9 / 10) << "the picture is (almost) blank";
        EXPECT_GT(colours.size(), 500u) << "the picture is (almost) uniform";
        // The lower half (floor, objects, light pools) is shaded, not flat.
        std::set<int> lower;
        for (int y = kHeight / 2; y < kHeight; y += 3)
            for (int x = 0; x < kWidth; x += 3) lower.insert(Brightness(*img, x, y));
        EXPECT_GT(lower.size(), 60u) << "no shaded geometry in the lower half";

        auto overlay = SandboxOverlay();
        ASSERT_TRUE(overlay) << "Sandbox.json has no ScreenText with a \"#rrggbb\" colour";
        int lines = 1 + int(std::count(overlay->text.begin(), overlay->text.end(), '\n'));
        int glyph = 0, box = 0;
        for (int y = int(overlay->y); y < int(overlay->y + overlay->size * float(lines)) && y < kHeight; ++y)
            for (int x = int(overlay->x); x < int(overlay->x) + 200 && x < kWidth; ++x) {
                Rgb p = PixelAt(*img, x, y);
                ++box;
                if (std::abs(p.r - overlay->colour.r) < 24 && std::abs(p.g - overlay->colour.g) < 24 &&
                    std::abs(p.b - overlay->colour.b) < 24)
                    ++glyph;
            }
        EXPECT_GT(glyph, box / 30) << "no glyph pixels in the text's colour where the overlay text is";
        EXPECT_LT(glyph, box / 2) << "the text area is filled, not lettered";
    }

    fs::path dir_;
};

TEST_F(GameSmoke, OffscreenWindowShowsTheSandbox) {
    ProcessResult r = Shell("SDL_VIDEODRIVER=offscreen " + GameCommand("offscreen.png"), dir_ / "offscreen.log");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("screenshot of frame 5"), std::string::npos) << r.output;
    CheckScreenshot("offscreen.png");
}

TEST_F(GameSmoke, OpenGlEsShowsTheSandbox) {
    ProcessResult r = Shell("SDL_VIDEODRIVER=offscreen " + GameCommand("gles.png", " --gles"), dir_ / "gles.log");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    CheckScreenshot("gles.png");
}

TEST_F(GameSmoke, XvfbWindowShowsTheSandbox) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    ProcessResult r = Shell("SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1280x720x24' " + GameCommand("xvfb.png"),
                  dir_ / "xvfb.log");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("video"), std::string::npos);
    EXPECT_NE(r.output.find("x11"), std::string::npos) << "a real X window: " << r.output;
    CheckScreenshot("xvfb.png");
}

TEST_F(GameSmoke, EveryQualityLevelRuns) {
    for (int level = 0; level < 3; ++level) {
        std::string shot = "quality" + std::to_string(level) + ".png";
        ProcessResult r = Shell("SDL_VIDEODRIVER=offscreen " + GameCommand(shot, " --quality " + std::to_string(level)),
                      dir_ / (shot + ".log"));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        CheckScreenshot(shot);
    }
}

// Neither the smoke test's probe nor a missing display may stop these.
TEST(GameWithoutDisplay, SaysHowToRunHeadless) {
    fs::path dir = fs::temp_directory_path() / ("gorvane-nodisplay-" + std::to_string(getpid()));
    fs::create_directories(dir / "runtime");
    std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" + (dir / "runtime").string();
    std::string data = " --data-dir " + (dir / "data").string();
    ProcessResult r = Shell(env + " " + GORVANE_BINARY + " --scene Sandbox --frames 2" + data, dir / "window.log");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--headless --scene NAME --frames N"), std::string::npos) << r.output;

    ProcessResult h = Shell(env + " " + GORVANE_BINARY + " --headless --scene Sandbox --frames 30" + data, dir / "headless.log");
    EXPECT_EQ(h.exitCode, 0) << h.output;
    EXPECT_NE(h.output.find("scene \"Sandbox\": 30 frames"), std::string::npos) << h.output;

    ProcessResult bad = Shell(env + " " + GORVANE_BINARY + " --headless --scene Sandbox --frames 3 --screenshot x.png" + data,
                    dir / "bad.log");
    EXPECT_EQ(bad.exitCode, 2) << "screenshots need a window: " << bad.output;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
