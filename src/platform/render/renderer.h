// Renderer: draws the world into the Window once per frame, as an
// EngineService (its Render() runs after the late steps): every enabled
// MeshRenderer seen by the main camera, lit by the enabled lights, with the
// scene's fog; then the 2D pass (the interface and touch controls, screen
// texts, the overlay painter); then the frame is shown. At each frame's
// start it sets the interface's screen size (UiScreen) to the window's. Created by the executable only when a window exists: a
// headless run has no renderer at all. Needs the window's GL context current
// for its whole life (the window must outlive the Engine).
//
// Graphics quality (Application::QualityLevel, followed through its
// QualityChanged event):
//   0: the 3D view at 0.6 of the window's resolution, stretched; 2 lights
//      per object;
//   1: full resolution, 4 lights per object;
//   2: full resolution, every light that reaches an object (up to 16),
//      4x multisampling.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/render/display_settings.h"
#include "platform/render/painter.h"
#include "platform/render/image.h"
#include "platform/scene/engine.h"

namespace engine {

class Camera;

class Window;
struct UiStyle;

struct QualitySettings {
    float resolutionScale = 1;  // of the window's drawable size
    int maxLights = 4;          // per object
    int samples = 0;            // multisampling; 0 for none
};

// What one frame cost. Draw calls count every draw command sent to GL (3D
// and 2D), not the final copies between render targets.
struct RenderStats {
    int drawCalls = 0;
    std::int64_t triangles = 0;
    int objectsDrawn = 0;   // renderers and static batches drawn
    int objectsCulled = 0;  // outside the view
    int staticBatches = 0;
    int renderWidth = 0, renderHeight = 0;  // the 3D view's render target
    int samples = 0;
    int glErrors = 0;  // GL errors seen at the end of the frame
    int uploads = 0;   // meshes and textures sent to the GPU (new or changed)
};

class Renderer final : public EngineService {
public:
    Renderer(Engine& engine, Window& window);
    // For start-up: loads the interface font and makes the glyphs of the
    // printable ASCII characters on a worker thread (tens of milliseconds of
    // rasterising that would otherwise fall on the first frames). Wait for
    // it before a renderer is made.
    static std::future<void> PrepareFontAside();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void FrameBegin() override;
    void Render() override;
    void SceneUnloaded() override;

    static QualitySettings SettingsForLevel(int level);
    // The level in use (follows Application::QualityLevel()).
    int QualityLevel() const;

    // False when the GL programs failed to build (then frames only clear).
    // The 3D one is built with the first scene prepared or drawn in 3D, so
    // this can turn false then.
    bool Ready() const;
    const RenderStats& Stats() const;
    Window& GetWindow() const;

    // The 2D painter of the coming frame, in window pixels. Drawing into it
    // during the frame (frame or late steps) shows this frame; OverlayPass()
    // subscribers draw into it during Render, after the screen texts.
    Painter& Overlay();
    Event<Painter&>& OverlayPass();
    // The interface's look (panel and accent colours, corner radius).
    UiStyle& InterfaceStyle();

    // Readies everything the scene may draw without showing anything: the
    // GPU copies of every mesh and texture (of hidden objects and interface
    // pictures too) and one draw of each, so that the driver's first-use
    // work (uploads, shader variants) happens now, during a load, and not
    // in the first frames after it. The executable calls it at each scene
    // load; its first frame then uploads nothing.
    void Prepare();

    // Waits for the GL driver to finish each frame before Render() returns,
    // so that a frame's wall time holds all of its drawing (benchmarks; a
    // game leaves this off and lets the driver run ahead).
    void SetFinishEachFrame(bool finish);

    // The player's brightness calibration: a gain on the lit 3D colour
    // (after fog; the interface is not touched), 1 unchanged, clamped to
    // [0.25, 4]. Class-wide, so settings made before the window opens (or
    // in a headless run) hold.
    static void SetBrightness(float gain);
    static float Brightness();

    // The display settings (mode, resolution, vsync, frame cap, render
    // scale, frame-rate counter). Class-wide like the brightness, so that
    // settings made before the window opens hold: a renderer applies them to
    // its window when it is made (once any were set: until then a window
    // keeps what it opened with), and SetDisplay applies them at once to
    // the renderer of `engine`, if it has one. The render scale is clamped.
    static void SetDisplay(const DisplaySettings& settings, Engine* engine = nullptr);
    static const DisplaySettings& Display();
    // The frame rate the counter shows (frames per second over its last
    // half second of frames; 0 before the first half second).
    float MeasuredFrameRate() const;

    // The next rendered frame is kept in memory (LastCapture), as shown.
    void RequestCapture();
    // The last captured frame (empty before any).
    const Image& LastCapture() const;
    // The next rendered frame is written as a PNG file; the result of the
    // last write is LastScreenshotOk(). F12 in the window does this with a
    // new name in the user's pictures folder.
    void RequestScreenshot(std::string path);
    bool LastScreenshotOk() const;

private:
    void DrawDebugLines(const Camera& camera, float width, float height);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A new file name for a screenshot in the pictures folder:
// PicturesDir()/gorvane-YYYYMMDD-HHMMSS.png (with -2, -3... if taken).
std::string NewScreenshotPath();

}  // namespace engine
