// The renderer against a real GL driver (Mesa, offscreen): what reaches the
// pixels. Every test skips when no GL context can be created at all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/render/screen_text.h"
#include "gl_test_support.h"

namespace engine {
namespace {

using testing_support::Brightness;
using testing_support::ExpectNear;
using testing_support::PixelAt;
using testing_support::RenderFixture;
using testing_support::Rgb;
namespace fs = std::filesystem;

constexpr int kMidX = RenderFixture::kWidth / 2, kMidY = RenderFixture::kHeight / 2;

// ---- both shader dialects ----------------------------------------------------

class BothApis : public RenderFixture, public testing::WithParamInterface<GraphicsApi> {
protected:
    void SetUp() override { Open(GetParam()); }
};

TEST_P(BothApis, DrawsLitGeometryInALeftHandedView) {
    AddCamera();
    Settings({0.1f, 0.1f, 0.1f, 1});
    AddBox({0, 0, 4}, Plain({1, 1, 1, 1}));
    AddLight(LightType::Point, {0, 0, 2});
    AddBox({2.2f, 0, 4}, Plain({1, 0, 0, 1}, {1, 0, 0, 1}), {0.5f, 0.5f, 0.5f});  // to the right
    AddBox({0, 0, -4}, Plain({0, 1, 0, 1}, {0, 1, 0, 1}));                          // behind: unseen
    Image img = Frame();
    EXPECT_GT(Brightness(img, kMidX, kMidY), 450) << "the lit face of the box";
    ExpectNear(PixelAt(img, 2, 2), {26, 51, 77}, 1, "the clear colour in a corner");
    // x grows to the right on screen, so the red box is right of the centre.
    int redRight = 0, redLeft = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgb p = PixelAt(img, x, y);
            if (p.r > 200 && p.g < 60 && p.b < 60) (x > kMidX ? redRight : redLeft)++;
            EXPECT_FALSE(p.g > 200 && p.r < 60) << "the box behind the camera shows at " << x << "," << y;
        }
    EXPECT_GT(redRight, 20);
    EXPECT_EQ(redLeft, 0);
    EXPECT_EQ(renderer_->Stats().drawCalls, 2);
    EXPECT_EQ(renderer_->Stats().objectsCulled, 1);
}

INSTANTIATE_TEST_SUITE_P(Api, BothApis, testing::Values(GraphicsApi::DesktopGl, GraphicsApi::GlEs),
                         [](const auto& info) { return info.param == GraphicsApi::GlEs ? "GlEs3" : "Gl33Core"; });

// ---- light, fog, emission, translucency --------------------------------------

TEST_F(RenderFixture, LightsReachOnlyWithinRangeAndCone) {
    AddCamera();
    Settings({0.2f, 0.2f, 0.2f, 1});
    AddBox({0, 0, 4}, Plain({1, 1, 1, 1}), {2, 2, 1});
    const int ambientOnly = Brightness(Frame(), kMidX, kMidY);
    EXPECT_NEAR(ambientOnly, 3 * 51, 6);

    Light& point = AddLight(LightType::Point, {0, 0, 1}, {0, 0, 0}, 1.5f);  // ends 1.5 m short of the face
    EXPECT_NEAR(Brightness(Frame(), kMidX, kMidY), ambientOnly, 3) << "out of range";
    point.range = 8;
    EXPECT_GT(Brightness(Frame(), kMidX, kMidY), ambientOnly + 150);
    point.SetEnabled(false);

    Light& spot = AddLight(LightType::Spot, {0, 0, 1}, {0, 180, 0}, 10);  // facing away
    spot.spotAngle = 30;
    EXPECT_NEAR(Brightness(Frame(), kMidX, kMidY), ambientOnly, 3) << "the spot points away";
    spot.GetTransform().SetLocalEulerAngles({0, 0, 0});
    Image lit = Frame();
    EXPECT_GT(Brightness(lit, kMidX, kMidY), ambientOnly + 150) << "inside the cone";
    // The face spans the whole view; its edge is outside the 30 degree cone.
    EXPECT_NEAR(Brightness(lit, 4, kMidY), ambientOnly, 6) << "outside the cone";

    Light& ambient = AddLight(LightType::Ambient, {0, 0, 0});
    ambient.colour = {0.2f, 0.2f, 0.2f, 1};
    spot.SetEnabled(false);
    EXPECT_NEAR(Brightness(Frame(), kMidX, kMidY), 3 * 102, 6) << "ambient lights add to the scene's ambient";
}

TEST_F(RenderFixture, FogCoversDistantSurfaces) {
    AddCamera();
    RenderSettings& s = Settings({1, 1, 1, 1});
    AddBox({0, 0, 6}, Plain({1, 0, 0, 1}), {4, 4, 1});
    s.fogColour = {0, 1, 0, 1};
    s.fogMode = FogMode::Linear;
    s.fogStart = 0;
    s.fogEnd = 2;
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 255, 0}, 2, "beyond fogEnd: all fog");
    s.fogEnd = 11;  // the face is 5.5 m away: half fog
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {128, 128, 0}, 4, "half way");
    s.fogMode = FogMode::Off;
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {255, 0, 0}, 2, "no fog");
}

TEST_F(RenderFixture, EmissionShowsInTheDarkAndTranslucencyBlends) {
    AddCamera();
    Settings({0, 0, 0, 1});
    MeshRenderer& glow = AddBox({0, 0, 5}, Plain({1, 1, 1, 1}, {0, 0, 1, 1}), {4, 4, 1});
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 0, 255}, 1, "emission without light");
    glow.materials[0]->emission = {0, 0, 0, 1};
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 0, 0}, 1, "no light, no emission: black");
    glow.materials[0]->emission = {0, 0, 1, 1};
    // Half-transparent red in front of the blue: both show.
    AddBox({0, 0, 3}, Plain({0, 0, 0, 0.5f}, {1, 0, 0, 1}), {1, 1, 0.1f});
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {128, 0, 128}, 3, "translucent over opaque");
}

// ---- quality levels ------------------------------------------------------------

TEST_F(RenderFixture, QualityLevelsChangeResolutionLightsAndSamples) {
    AddCamera();
    Settings({0, 0, 0, 1});
    AddBox({0, 0, 4}, Plain({1, 1, 1, 1}), {3, 3, 1});
    // Eight equal dim lights all reach the face: the level decides how many count.
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * kPi / 4;
        AddLight(LightType::Point, {std::cos(a) * 0.3f, std::sin(a) * 0.3f, 2.5f}, {0, 0, 0}, 6, 0.1f);
    }
    struct Level {
        int level, width, samples, brightness;
    } levels[3];
    for (int level = 0; level < 3; ++level) {
        Application::SetQualityLevel(level);
        Image img = Frame();
        const RenderStats& s = renderer_->Stats();
        levels[level] = {level, s.renderWidth, s.samples, Brightness(img, kMidX, kMidY)};
        EXPECT_EQ(renderer_->QualityLevel(), level);
        EXPECT_EQ(img.width, kWidth) << "the window keeps its size";
    }
    EXPECT_EQ(levels[0].width, 96) << "0.6 of 160";
    EXPECT_EQ(levels[1].width, kWidth);
    EXPECT_EQ(levels[2].width, kWidth);
    EXPECT_EQ(levels[0].samples, 0);
    EXPECT_EQ(levels[1].samples, 0);
    EXPECT_GT(levels[2].samples, 1);
    EXPECT_LT(levels[0].brightness + 40, levels[1].brightness) << "2 lights, then 4";
    EXPECT_LT(levels[1].brightness + 40, levels[2].brightness) << "4 lights, then all 8";
}

// The display settings on a real window: the windowed size, the render
// scale of the 3D view (on top of the quality level's), the frame cap
// pacing real frames, and the counter drawn in the top left corner; the
// same settings again change nothing.
TEST_F(RenderFixture, DisplaySettingsReachTheWindowAndTheFrames) {
    AddCamera();
    DisplaySettings d;
    d.width = 320;
    d.height = 240;
    d.renderScale = 0.5f;
    d.frameCounter = true;
    d.vsync = false;
    Renderer::SetDisplay(d, engine_.get());
    Image img = Frame();
    EXPECT_EQ(window_->Width(), 320);
    EXPECT_EQ(window_->Height(), 240);
    // Back to the fixture's size (the offscreen driver's surface keeps its
    // first size: the pictures below are read at that one).
    d.width = kWidth;
    d.height = kHeight;
    Renderer::SetDisplay(d, engine_.get());
    img = Frame();
    EXPECT_EQ(renderer_->Stats().renderWidth, kWidth / 2) << "half";
    Renderer::SetDisplay({.renderScale = 0.2f});
    EXPECT_EQ(Renderer::Display().renderScale, 0.5f) << "clamped to 50 %";

    // 30 fps at most: 40 frames take at least 39 periods (the counter's
    // last half second all capped).
    d.frameCap = 30;
    Renderer::SetDisplay(d, engine_.get());
    EXPECT_EQ(window_->FrameCap(), 30);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) engine_->Step(1.0f / 60);
    const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 39.0f / 30) << "capped";
    // What the counter shows: never above the cap (a loaded machine may
    // give fewer).
    EXPECT_LE(renderer_->MeasuredFrameRate(), 31.0f);
    EXPECT_GT(renderer_->MeasuredFrameRate(), 15.0f);
    // The counter's figure over a dark box where the corner was the clear colour.
    img = Frame();
    const Image plain = [&] {
        d.frameCounter = false;
        Renderer::SetDisplay(d, engine_.get());
        return Frame();
    }();
    int changed = 0;
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 60; ++x) changed += Brightness(img, x, y) != Brightness(plain, x, y);
    EXPECT_GT(changed, 100) << "the counter is drawn";

    // As the other tests' windows open: no vsync, no cap.
    Renderer::SetDisplay({.vsync = false}, engine_.get());
    EXPECT_EQ(window_->FrameCap(), 0);
}

// Multisampling smooths edges: level 2 has in-between pixels along a
// slanted edge where level 1 has only the two colours.
TEST_F(RenderFixture, MultisamplingSmoothsEdges) {
    AddCamera();
    Settings({0, 0, 0, 1});
    SceneObject* box = &AddBox({0, 0, 5}, Plain({0, 0, 0, 1}, {1, 1, 1, 1}), {2, 2, 2}).Object();
    box->GetTransform().SetLocalEulerAngles({0, 0, 30});
    auto mixed = [&](const Image& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                Rgb p = PixelAt(img, x, y);
                bool white = p.r > 250 && p.g > 250, clear = std::abs(p.r - 26) < 2 && std::abs(p.b - 77) < 2;
                if (!white && !clear) ++n;
            }
        return n;
    };
    Application::SetQualityLevel(1);
    int hard = mixed(Frame());
    Application::SetQualityLevel(2);
    int soft = mixed(Frame());
    EXPECT_LT(hard, 5);
    EXPECT_GT(soft, 40);
}

// ---- draw calls, batching, culling ----------------------------------------------

TEST_F(RenderFixture, StaticRenderersShareADrawAndLookTheSame) {
    // All inside one batching cell (cells are 16 m, from the origin).
    const Vector3 base(8, 8, 8);
    AddCamera(base + Vector3(0, 0, -6));
    Settings({0.3f, 0.3f, 0.3f, 1});
    AddLight(LightType::Point, base + Vector3(0, 2, -2), {0, 0, 0}, 20);
    auto shared = Plain({0.8f, 0.6f, 0.4f, 1});
    auto place = [&](int i) { return base + Vector3(float(i % 5) - 2, float(i / 5) - 0.5f, 0); };
    std::vector<MeshRenderer*> dynamic;
    for (int i = 0; i < 10; ++i) dynamic.push_back(&AddBox(place(i), shared, {0.6f, 0.6f, 0.6f}));
    Image separate = Frame();
    EXPECT_EQ(renderer_->Stats().drawCalls, 10);
    EXPECT_EQ(renderer_->Stats().staticBatches, 0);
    for (MeshRenderer* r : dynamic) r->Object().SetActive(false);
    std::vector<MeshRenderer*> statics;
    for (int i = 0; i < 10; ++i) statics.push_back(&AddBox(place(i), shared, {0.6f, 0.6f, 0.6f}, true));
    Image batched = Frame();
    EXPECT_EQ(renderer_->Stats().drawCalls, 1);
    EXPECT_EQ(renderer_->Stats().staticBatches, 1);
    int differing = 0;
    for (int y = 0; y < batched.height; ++y)
        for (int x = 0; x < batched.width; ++x)
            if (std::abs(Brightness(batched, x, y) - Brightness(separate, x, y)) > 6) ++differing;
    EXPECT_LT(differing, 10) << "a batch looks like its parts";
    // Another material, or another cell, is another batch.
    AddBox(place(0) + Vector3(0, 0, 20), shared, {0.6f, 0.6f, 0.6f}, true);
    AddBox(place(0) + Vector3(0, 0, 2), Plain({1, 1, 1, 1}), {0.2f, 0.2f, 0.2f}, true);
    Frame();
    EXPECT_EQ(renderer_->Stats().staticBatches, 3);
    // Turning one off rebuilds the batch without it.
    Vector3 first = Camera::Main()->WorldToScreenPoint(statics[9]->GetTransform().Position(), float(kWidth), float(kHeight));
    statics[9]->Object().SetActive(false);
    Image without = Frame();
    ExpectNear(PixelAt(without, int(first.x), int(first.y)), {26, 51, 77}, 1, "the removed box is gone");
}

TEST_F(RenderFixture, CullsWhatTheCameraCannotSee) {
    AddCamera();
    for (int i = 0; i < 5; ++i) AddBox({0, 0, -3.0f - float(i)}, Plain({1, 1, 1, 1}));  // behind
    AddBox({50, 0, 5}, Plain({1, 1, 1, 1}));                                             // far right
    AddBox({0, 0, 5}, Plain({1, 1, 1, 1}));
    Frame();
    EXPECT_EQ(renderer_->Stats().drawCalls, 1);
    EXPECT_EQ(renderer_->Stats().objectsCulled, 6);
    EXPECT_EQ(renderer_->Stats().triangles, 12);
}

TEST_F(RenderFixture, MirroredObjectsStayVisible) {
    AddCamera();
    Settings({1, 1, 1, 1});
    MeshRenderer& box = AddBox({0, 0, 4}, Plain({1, 1, 0, 1}));
    Rgb plain = PixelAt(Frame(), kMidX, kMidY);
    box.GetTransform().SetLocalScale({-1, 1, 1});
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), plain, 2, "a mirrored box is not inside out");
    box.Object().SetActive(false);
    AddBox({0, 0, 4}, Plain({1, 1, 0, 1}), {-1, 1, 1}, true);
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), plain, 2, "nor in a static batch");
}

// ---- data changes reach the GPU ----------------------------------------------------

TEST_F(RenderFixture, MeshAndTextureEditsAreUploadedAgain) {
    AddCamera();
    Settings({1, 1, 1, 1});
    auto mesh = std::make_shared<Mesh>(MakeBox());
    auto texture = Texture::Solid({1, 0, 0, 1});
    auto material = Plain({1, 1, 1, 1});
    material->mainTexture = texture;
    MeshRenderer& r = AddBox({0, 0, 4}, material);
    r.mesh = mesh;
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {255, 0, 0}, 1, "textured red");

    for (int y = 0; y < texture->Height(); ++y)
        for (int x = 0; x < texture->Width(); ++x) texture->image.Set(x, y, {0, 1, 0, 1});
    texture->MarkChanged();
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 255, 0}, 1, "the edited texture");

    // A new texture object in place of the old one (it may even reuse the
    // freed address): never the stale GPU copy.
    material->mainTexture.reset();
    texture.reset();
    material->mainTexture = Texture::Solid({0, 0, 1, 1});
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 0, 255}, 1, "a replaced texture");

    for (auto& v : mesh->vertices) v.x += 3;  // moved out of the middle
    mesh->MarkChanged();
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {26, 51, 77}, 1, "the edited mesh");
}

// ---- 2D pass ------------------------------------------------------------------

TEST_F(RenderFixture, TextsAndOverlaysDrawOverTheView) {
    AddCamera();
    Settings({1, 1, 1, 1});
    AddBox({0, 0, 3}, Plain({0.2f, 0.2f, 0.2f, 1}), {5, 5, 1});
    Image before = Frame();
    SceneObject& label = engine_->CreateObject("Label");
    ScreenText& text = label.AddComponent<ScreenText>();
    text.text = "Жёлтый Ñ";
    text.position = {10, 8};
    text.size = 24;
    text.colour = {1, 1, 0.5f, 1};
    std::optional<Vector2> extent;
    if (Font* f = renderer_->Overlay().GetFont()) extent = f->Measure(text.text, text.size);
    if (!extent) GTEST_SKIP() << "no DejaVu Sans font";
    SubscriptionId id = renderer_->OverlayPass().Subscribe([](Painter& p) { p.DrawRect(100, 90, 20, 10, {0, 1, 0, 1}); });
    Image after = Frame();
    renderer_->OverlayPass().Unsubscribe(id);
    EXPECT_EQ(renderer_->Stats().drawCalls, 2) << "one for the box, one for all 2D";

    int glyph = 0, outside = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            bool changed = std::abs(Brightness(after, x, y) - Brightness(before, x, y)) > 10;
            bool inText = x >= 8 && x <= 12 + extent->x && y >= 6 && y <= 10 + extent->y;
            bool inRect = x >= 100 && x < 120 && y >= 90 && y < 100;
            if (changed && !inText && !inRect) ++outside;
            Rgb p = PixelAt(after, x, y);
            if (inText && p.r > 240 && p.g > 240 && p.b > 100 && p.b < 150) ++glyph;
        }
    EXPECT_EQ(outside, 0) << "text and rectangles stay in their boxes";
    EXPECT_GT(glyph, 40) << "glyph pixels in the text's colour";
    EXPECT_LT(glyph, int(extent->x * extent->y) * 3 / 4) << "glyphs, not a filled box";
    ExpectNear(PixelAt(after, 110, 95), {0, 255, 0}, 1, "the overlay's rectangle");

    // Negative positions count from the right and bottom edges.
    text.position = {-4, -4};
    Image corner = Frame();
    int nearCorner = 0;
    for (int y = kHeight / 2; y < kHeight; ++y)
        for (int x = kWidth / 2; x < kWidth; ++x)
            if (std::abs(Brightness(corner, x, y) - Brightness(before, x, y)) > 10) ++nearCorner;
    EXPECT_GT(nearCorner, 40);
}

TEST_F(RenderFixture, WithoutAnEnabledMainCameraNothing3DIsDrawn) {
    AddBox({0, 0, 3}, Plain({1, 1, 1, 1}, {1, 1, 1, 1}));
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 0, 0}, 0, "no camera: black");
    EXPECT_EQ(renderer_->Stats().drawCalls, 0);
    Camera& camera = AddCamera();
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {255, 255, 255}, 1, "the camera sees the box");
    camera.SetEnabled(false);
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 0, 0}, 0, "a disabled camera draws nothing");
    camera.SetEnabled(true);
    camera.Object().SetTag("Untagged");
    ExpectNear(PixelAt(Frame(), kMidX, kMidY), {0, 0, 0}, 0, "only the main camera draws");
}

TEST_F(RenderFixture, ScreenshotWritesWhatWasShown) {
    AddCamera();
    Settings({0, 0, 0, 1});
    AddBox({0, 0, 4}, Plain({1, 1, 1, 1}, {0.9f, 0.4f, 0.1f, 1}));
    std::string path = (std::filesystem::temp_directory_path() / ("gorvane-shot-" + std::to_string(getpid()) + "/a.png")).string();
    renderer_->RequestScreenshot(path);
    engine_->Step(1.0f / 60.0f);
    ASSERT_TRUE(renderer_->LastScreenshotOk());
    std::string error;
    auto png = Image::ReadPng(path, &error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->width, kWidth);
    EXPECT_EQ(png->height, kHeight);
    EXPECT_EQ(png->pixels, renderer_->LastCapture().pixels);
    ExpectNear(PixelAt(*png, kMidX, kMidY), {230, 102, 26}, 1, "the box, top-down rows");
    ExpectNear(PixelAt(*png, 1, 1), {26, 51, 77}, 1, "the clear colour");
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// F12 (the window's screenshot key) saves into the pictures folder under a
// new name each time.
TEST_F(RenderFixture, ScreenshotKeySavesNewFilesInThePicturesFolder) {
    AddCamera();
    fs::path pictures = fs::temp_directory_path() / ("gorvane-pictures-" + std::to_string(getpid()));
    fs::remove_all(pictures);
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    window_->ScreenshotKey().Raise();
    engine_->Step(1.0f / 60.0f);
    EXPECT_TRUE(renderer_->LastScreenshotOk()) << "the folder is created when missing";
    window_->ScreenshotKey().Raise();
    engine_->Step(1.0f / 60.0f);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(pictures)) files.push_back(e.path());
    unsetenv("XDG_PICTURES_DIR");
    ASSERT_EQ(files.size(), 2u) << "a second shot in the same second gets its own name";
    for (const auto& f : files) {
        EXPECT_EQ(f.extension(), ".png");
        EXPECT_EQ(f.filename().string().rfind("gorvane-", 0), 0u);
        auto png = Image::ReadPng(f.string());
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, kWidth);
    }
    fs::remove_all(pictures);
}

}  // namespace
}  // namespace engine
