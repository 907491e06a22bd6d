// The renderer's cost per frame at each graphics quality level, on the
// Sandbox scene and on a maze-like scene made here (225 static wall blocks,
// 30 moving figures, 16 ceiling lights and a flashlight), drawn by Mesa's
// software driver in a 1280x720 window of SDL's offscreen driver (set
// SDL_VIDEODRIVER=x11 and run under xvfb-run for a real X window). Reports
// the main thread's CPU time per frame (the renderer's own work), the wall
// time (which also holds part of the software rasteriser's), and the draw
// calls and triangles per frame. The figures compare levels and changes;
// they say nothing absolute about a phone's GPU. Also counts our heap
// allocations per frame.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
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
#include "platform/scene/scene_manager.h"

namespace {
}  // namespace

// Counts C++ heap allocations (ours; the GL driver's own mallocs are not
// seen): the goal in steady play is none per frame. Not inlined: GCC would
// otherwise see malloc and operator delete paired, or new and free, and warn.

namespace {

using namespace engine;

Window* SharedWindow() {
    static std::unique_ptr<Window> window = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // keeps a value set by the caller
        WindowOptions o;
        o.vsync = false;
        std::string error;
        auto w = Window::Open(o, nullptr, &error);
        if (!w) std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return w;
    }();
    return window.get();
}

// Turns its object about y: the moving figures of the maze.
class Turner : public Component {
public:
    float speed = 45;

protected:
    void OnUpdate() override {
        angle_ += speed * Time().deltaTime;
        GetTransform().SetLocalEulerAngles({0, angle_, 0});
    }
    float angle_ = 0;
};

std::shared_ptr<Material> Mat(const char* name, Colour c, const char* texture, Vector2 scale) {
    MaterialDescription s;
    s.name = name;
    s.colour = c;
    s.texture = texture;
    s.textureScale = scale;
    return s.Build();
}

bool BuildMaze(SceneBuilder& b) {
    auto wall = Mat("Wallpaper", {0.79f, 0.75f, 0.56f, 1}, "stripes", {2, 1});
    auto floor = Mat("Carpet", {0.55f, 0.5f, 0.4f, 1}, "grime", {30, 30});
    auto figure = Mat("Skin", {0.85f, 0.82f, 0.77f, 1}, "noise", {1, 1});
    auto add = [&](const char* name, Vector3 at, Vector3 scale, const char* mesh, std::shared_ptr<Material> m,
                   bool isStatic) -> SceneObject& {
        SceneObject& o = b.CreateObject(name);
        o.GetTransform().SetLocalPosition(at);
        o.GetTransform().SetLocalScale(scale);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = BuiltinMesh(mesh);
        r.materials = {std::move(m)};
        r.staticBatch = isStatic;
        return o;
    };
    add("Floor", {0, 0, 0}, {60, 1, 60}, "plane", floor, true);
    // A 15 x 15 grid of wall blocks with gaps: corridors 4 m apart.
    for (int i = 0; i < 15; ++i)
        for (int k = 0; k < 15; ++k) {
            bool alongX = ((i * 7 + k * 3) % 5) < 2;
            add("Wall", {float(i) * 4 - 28, 1.5f, float(k) * 4 - 28}, alongX ? Vector3(4, 3, 0.3f) : Vector3(0.3f, 3, 4),
                "box", wall, true);
        }
    for (int i = 0; i < 30; ++i)
        add("Figure", {float(i % 6) * 4 - 10, 1, float(i / 6) * 4 - 2}, {0.6f, 0.9f, 0.6f}, "capsule", figure, false)
            .AddComponent<Turner>();
    for (int i = 0; i < 16; ++i) {
        SceneObject& o = b.CreateObject("Ceiling Light");
        o.GetTransform().SetLocalPosition({float(i % 4) * 8 - 12, 2.8f, float(i / 4) * 8 - 8});
        auto& l = o.AddComponent<Light>();
        l.colour = {1, 0.95f, 0.85f, 1};
        l.range = 9;
    }
    SceneObject& settings = b.CreateObject("Settings");
    auto& rs = settings.AddComponent<RenderSettings>();
    rs.fogMode = FogMode::Linear;
    rs.fogStart = 8;
    rs.fogEnd = 35;
    SceneObject& cam = b.CreateObject("Camera");
    cam.SetTag("MainCamera");
    cam.GetTransform().SetLocalPosition({-2, 1.7f, -14});
    cam.GetTransform().SetLocalEulerAngles({5, 10, 0});
    cam.AddComponent<Camera>();
    auto& torch = cam.AddComponent<Light>();
    torch.type = LightType::Spot;
    torch.range = 15;
    torch.spotAngle = 40;
    return true;
}

void RenderFrames(benchmark::State& state, const char* scene) {
    Window* window = SharedWindow();
    if (!window) {
        state.SkipWithError("no GL context");
        return;
    }
    Application::SetQualityLevel(int(state.range(0)));
    Engine engine;
    RegisterRenderComponents(engine.Registry());
    engine.Scenes().RegisterBuilder("Maze", BuildMaze);
    Renderer& renderer = engine.AddService(std::make_unique<Renderer>(engine, *window));
    renderer.SetFinishEachFrame(true);
    if (!engine.Scenes().Load(scene)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 10; ++i) engine.Step(1.0f / 60.0f);  // uploads, batches, glyphs
    long long before = AllocationCount();
    for (auto _ : state) engine.Step(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        double(AllocationCount() - before) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const RenderStats& s = renderer.Stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["triangles"] = double(s.triangles);
    state.counters["culled"] = s.objectsCulled;
    state.counters["render_width"] = s.renderWidth;
    state.counters["samples"] = s.samples;
    state.SetLabel(window->GlDescription());
    Application::SetQualityLevel(1);
}

void BM_Sandbox(benchmark::State& state) { RenderFrames(state, "Sandbox"); }
void BM_Maze(benchmark::State& state) { RenderFrames(state, "Maze"); }

BENCHMARK(BM_Sandbox)->ArgName("quality")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Maze)->ArgName("quality")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
