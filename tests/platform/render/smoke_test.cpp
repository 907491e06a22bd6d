// The game itself, end to end: the executable opens the Sandbox scene in a
// window (SDL's offscreen driver through EGL, once through OpenGL ES, and
// once in a real X window under Xvfb), writes a screenshot of a frame, and
// the picture must show 3D geometry and the scene's overlay text; a scene of
// interface controls must show its button, toggle, slider and text. Also: a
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
#include "platform/scene/scene_manager.h"
#include "platform/storage/json.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/register_ui.h"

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

// OpenAL Soft's null driver stands in for a sound card: the game opens its
// audio output and nothing along the way complains.
TEST_F(GameSmoke, OffscreenWindowShowsTheSandbox) {
    ProcessResult r = Shell("SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " + GameCommand("offscreen.png"),
                            dir_ / "offscreen.log");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("screenshot of frame 5"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("audio: OpenAL Soft"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[warning]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
    CheckScreenshot("offscreen.png");
}

// The scene of tests/platform/render/data/InterfaceSmoke.json in a copy of
// the content folder. Where its elements are is read from the scene itself,
// laid out on the screenshot's size.
TEST_F(GameSmoke, InterfaceSceneShowsItsControls) {
    const fs::path content = dir_ / "content";
    fs::copy(GORVANE_SOURCE_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path scene = fs::path(GORVANE_RENDER_TEST_DATA) / "InterfaceSmoke.json";
    fs::copy_file(scene, content / "scenes" / "InterfaceSmoke.json");
    std::string command = std::string(GORVANE_BINARY) + " --scene InterfaceSmoke --frames 5 --width " +
                          std::to_string(kWidth) + " --height " + std::to_string(kHeight) + " --data-dir " +
                          (dir_ / "data").string() + " --content " + content.string() + " --screenshot " +
                          (dir_ / "interface.png").string();
    ProcessResult r = Shell("SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null " + command, dir_ / "interface.log");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string error;
    auto img = Image::ReadPng((dir_ / "interface.png").string(), &error);
    ASSERT_TRUE(img) << error;

    std::ifstream in(scene);
    std::stringstream text;
    text << in.rdbuf();
    Engine layout;
    RegisterRenderComponents(layout.Registry());
    RegisterUiComponents(layout.Registry());
    UiScreen::SetSize({float(kWidth), float(kHeight)});
    ASSERT_TRUE(layout.Scenes().LoadFromText("InterfaceSmoke", text.str(), scene.string()));
    // An element's rect in image rows (top-left origin).
    struct Box {
        int x0, y0, x1, y1;
    };
    auto box = [&](const char* path) {
        SceneObject* o = layout.Find(path);
        EXPECT_NE(o, nullptr) << path;
        ScreenRect sr = o ? o->GetComponent<RectLayout>()->Rect() : ScreenRect{};
        return Box{int(sr.x), int(float(kHeight) - sr.y - sr.height), int(sr.x + sr.width), int(float(kHeight) - sr.y)};
    };
    auto near = [](Rgb p, Rgb q, int tolerance) {
        return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
    };

    // The button's own colour (#3c6e8c) beside its label.
    Box start = box("Canvas/Panel/Start");
    EXPECT_TRUE(near(PixelAt(*img, start.x0 + 8, (start.y0 + start.y1) / 2), {0x3c, 0x6e, 0x8c}, 3));
    // The toggle is on: a light check mark in its box.
    Box toggle = box("Canvas/Panel/Flashlight");
    const int side = toggle.y1 - toggle.y0;
    EXPECT_GT(Brightness(*img, toggle.x0 + side / 2, (toggle.y0 + toggle.y1) / 2), 550);
    // The slider at 0.6: filled at a fifth, dark at nine tenths.
    Box slider = box("Canvas/Panel/Volume");
    const int mid = (slider.y0 + slider.y1) / 2, width = slider.x1 - slider.x0;
    EXPECT_GT(Brightness(*img, slider.x0 + width / 5, mid), 550);
    EXPECT_LT(Brightness(*img, slider.x0 + width * 9 / 10, mid), 60);
    // The disabled button is dimmer than the panel's light text.
    Box locked = box("Canvas/Panel/Locked");
    int lockedMax = 0;
    for (int y = locked.y0; y < locked.y1; ++y)
        for (int x = locked.x0; x < locked.x1; ++x) lockedMax = std::max(lockedMax, Brightness(*img, x, y));
    EXPECT_GT(lockedMax, 150) << "its label shows";
    EXPECT_LT(lockedMax, 600) << "dimmed";
    // The title's glyphs (#f0ead8) in and around its rect: it wraps to two lines.
    Box title = box("Canvas/Panel/Title");
    const int spill = title.y1 - title.y0;
    int glyph = 0, area = 0;
    for (int y = std::max(0, title.y0 - spill); y < std::min(kHeight, title.y1 + spill); ++y)
        for (int x = title.x0; x < title.x1; ++x, ++area)
            if (near(PixelAt(*img, x, y), {0xf0, 0xea, 0xd8}, 30)) ++glyph;
    EXPECT_GT(glyph, area / 80) << "glyph pixels in the title's colour";
    EXPECT_LT(glyph, area / 2) << "lettered, not filled";
    UiScreen::SetSize({1280, 720});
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
