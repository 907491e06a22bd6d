// Test support for drawing with a real GL context: an offscreen window
// (SDL's offscreen driver: Mesa through EGL, no display), an Engine with a
// Renderer, and helpers to build small scenes and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/app/application.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"

namespace engine::testing_support {

// Opens an offscreen window; nullptr (with the reason) when no GL context can
// be made on this machine at all.
inline std::unique_ptr<Window> OpenOffscreenWindow(GraphicsApi api, int width, int height, std::string* error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.api = api;
    o.vsync = false;
    return Window::Open(o, nullptr, error);
}

struct Rgb {
    int r, g, b;
};
inline Rgb PixelAt(const Image& img, int x, int y) {
    const std::uint8_t* p = img.At(x, y);
    return {p[0], p[1], p[2]};
}
inline void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}
inline int Brightness(const Image& img, int x, int y) {
    Rgb p = PixelAt(img, x, y);
    return p.r + p.g + p.b;
}

class RenderFixture : public testing::Test {
public:
    static constexpr int kWidth = 160, kHeight = 120;
    static constexpr Colour kClear{0.1f, 0.2f, 0.3f, 1};

protected:
    void SetUp() override { Open(GraphicsApi::DesktopGl); }
    void TearDown() override {
        engine_.reset();
        window_.reset();
        Application::SetQualityLevel(1);
    }

    void Open(GraphicsApi api) {
        engine_.reset();
        window_.reset();
        Application::SetQualityLevel(1);
        std::string error;
        window_ = OpenOffscreenWindow(api, kWidth, kHeight, &error);
        if (!window_) GTEST_SKIP() << "no GL context can be created here: " << error;
        engine_ = std::make_unique<Engine>();
        RegisterRenderComponents(engine_->Registry());
        renderer_ = &engine_->AddService(std::make_unique<Renderer>(*engine_, *window_));
        ASSERT_TRUE(renderer_->Ready());
    }

    // Runs one frame and returns it as shown.
    Image Frame() {
        renderer_->RequestCapture();
        engine_->Step(1.0f / 60.0f);
        EXPECT_EQ(renderer_->Stats().glErrors, 0);
        Image img = renderer_->LastCapture();
        EXPECT_EQ(img.width, window_->DrawableWidth());
        return img;
    }

    // A camera at `position` looking along +z (then turned by `euler`).
    Camera& AddCamera(Vector3 position = {0, 0, 0}, Vector3 euler = {0, 0, 0}) {
        SceneObject& o = engine_->CreateObject("Camera");
        o.SetTag("MainCamera");
        o.GetTransform().SetLocalPosition(position);
        o.GetTransform().SetLocalEulerAngles(euler);
        Camera& c = o.AddComponent<Camera>();
        c.clearColour = kClear;
        return c;
    }
    std::shared_ptr<Material> Plain(Colour colour, Colour emission = {0, 0, 0, 1}) {
        auto m = std::make_shared<Material>();
        m->colour = colour;
        m->emission = emission;
        return m;
    }
    MeshRenderer& AddBox(Vector3 position, std::shared_ptr<Material> material, Vector3 scale = {1, 1, 1},
                         bool isStatic = false, const char* shape = "box") {
        SceneObject& o = engine_->CreateObject("Box");
        o.GetTransform().SetLocalPosition(position);
        o.GetTransform().SetLocalScale(scale);
        // Added inactive so that staticBatch is set before it is first enabled.
        o.SetActive(false);
        MeshRenderer& r = o.AddComponent<MeshRenderer>();
        r.mesh = BuiltinMesh(shape);
        r.materials = {std::move(material)};
        r.staticBatch = isStatic;
        o.SetActive(true);
        return r;
    }
    Light& AddLight(LightType type, Vector3 position, Vector3 euler = {0, 0, 0}, float range = 10,
                    float intensity = 1) {
        SceneObject& o = engine_->CreateObject("Light");
        o.GetTransform().SetLocalPosition(position);
        o.GetTransform().SetLocalEulerAngles(euler);
        Light& l = o.AddComponent<Light>();
        l.type = type;
        l.range = range;
        l.intensity = intensity;
        return l;
    }
    RenderSettings& Settings(Colour ambient) {
        SceneObject& o = engine_->CreateObject("Settings");
        RenderSettings& s = o.AddComponent<RenderSettings>();
        s.ambientColour = ambient;
        return s;
    }

    std::unique_ptr<Window> window_;
    std::unique_ptr<Engine> engine_;  // destroyed before the window
    Renderer* renderer_ = nullptr;
};

}  // namespace engine::testing_support
