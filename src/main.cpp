// The game's executable: options, the engine, and the frame loop; in a
// window (the default) or headless.
#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "bot/autoplay.h"
#include "content/world/game_setup.h"
#include "game/graphic_quality_controller.h"
#include "localization/localization_controller.h"
#include "platform/ads/local_ad_service.h"
#include "platform/app/application.h"
#include "platform/app/command_line.h"
#include "platform/app/crash_report.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_manager.h"
#include "platform/input/input_script.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/input_devices.h"
#include "platform/render/main_camera_listener.h"
#include "platform/render/render_components.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/replay/input_recorder.h"
#include "platform/replay/replay_file.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/user_files.h"
#include "replay/debug_query.h"
#include "replay/game_replay.h"
#include "replay/game_state_summary.h"

namespace {

// The game itself: the splash, then the main menu.
constexpr const char* kDefaultScene = "Startup";

using engine::Options;

using Clock = std::chrono::steady_clock;
// When main began: start-up times count from here.
Clock::time_point g_started;

double MillisecondsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// --timings: for each scene shown in the window, when its first frame was on
// screen and, once no loading panel shows, its frame times: what a player
// waits for at start-up and the hitches after a load. The first frame drawn
// of a scene counts: it is where first uses (uploads, shader variants) show.
class SceneTimings {
public:
    // After each frame (it has been presented): `shown` is the scene that
    // frame drew (a scene loaded at a frame's end is drawn by the next one).
    void Frame(engine::Engine& engine, const std::string& shown, double frameMs) {
        if (shown != scene_) {
            Report();
            scene_ = shown;
            frames_.clear();
            std::printf("timings: \"%s\" first frame shown %.1f ms after start (it took %.1f ms)\n", shown.c_str(),
                        MillisecondsSince(g_started), frameMs);
        }
        // The frames behind a loading panel (the way to the next scene) are
        // load time, the one that loaded the next scene at its end too.
        if (shown != engine.Scenes().ActiveSceneName() || LoadingPanelShown(engine)) return;
        frames_.push_back(frameMs);
    }
    // The figures of the scene shown last.
    void Report() {
        if (scene_.empty() || frames_.empty()) return;
        std::vector<double> sorted = frames_;
        std::sort(sorted.begin(), sorted.end());
        const auto worst = std::max_element(frames_.begin(), frames_.end());
        std::printf("timings: \"%s\": %zu frames, median %.2f ms, worst %.2f ms (frame %zu), %zu over twice the median\n",
                    scene_.c_str(), frames_.size(), sorted[sorted.size() / 2], *worst,
                    std::size_t(worst - frames_.begin()) + 1,
                    std::size_t(std::count_if(frames_.begin(), frames_.end(),
                                              [&](double f) { return f > 2 * sorted[sorted.size() / 2]; })));
        frames_.clear();
    }

private:
    static bool LoadingPanelShown(engine::Engine& engine) {
        for (const auto& root : engine.Roots())
            if (const engine::SceneObject* panel = root->FindChild("Loading Panel"); panel && panel->ActiveInHierarchy())
                return true;
        return false;
    }

    std::string scene_;
    std::vector<double> frames_;
};

// --timings: where start-up's time went, in one line once the first scene
// is shown and prepared: ms after main at each step (the process's own
// start, mapping and linking its libraries, comes before main).
class StartUpTimings {
public:
    explicit StartUpTimings(bool on) : on_(on) {}
    void Mark(const char* step) {
        if (on_) marks_.emplace_back(step, MillisecondsSince(g_started));
    }
    void Print() {
        if (!on_ || marks_.empty()) return;
        std::string line = "timings: start-up:";
        char part[96];
        for (const auto& [step, ms] : marks_) {
            std::snprintf(part, sizeof part, "%s %s %.1f", line.back() == ':' ? "" : ",", step, ms);
            line += part;
        }
        std::printf("%s ms after main\n", line.c_str());
        marks_.clear();
    }

private:
    bool on_;
    std::vector<std::pair<const char*, double>> marks_;
};

// Reads the --input script and starts it; false (with a message) when it
// cannot be read or is malformed. `textOut` receives the script's text.
bool StartInputScript(engine::Engine& engine, const Options& o, std::string* textOut = nullptr) {
    if (o.input.empty()) return true;
    std::string error;
    auto text = engine::ReadUserFile(o.input, &error);
    if (text && textOut) *textOut = *text;
    auto script = text ? engine::InputScript::Parse(*text, o.input, &error) : std::nullopt;
    if (!script) {
        std::fprintf(stderr, "gorvane: --input: %s\n", error.c_str());
        return false;
    }
    engine::InputManager::Of(engine).PlayScript(std::make_shared<engine::InputScript>(std::move(*script)));
    return true;
}

// --record: the run's settings and the stored preferences that change play,
// taken before the game reads them.
struct Recording {
    std::unique_ptr<engine::InputRecorder> recorder;
    engine::ReplaySettings settings;
};

// Opens the --record file (nothing to do without the option); false with a
// message when it cannot be written.
bool OpenRecording(const Options& o, Recording& r) {
    if (o.record.empty()) return true;
    std::string error;
    r.recorder = engine::InputRecorder::Open(o.record, &error);
    if (!r.recorder) {
        std::fprintf(stderr, "gorvane: --record: %s\n", error.c_str());
        return false;
    }
    r.settings.seed = o.seed;
    r.settings.autoplay = o.autoplay;
    r.settings.adsFault = std::string(engine::ads::FaultName(engine::ads::DefaultSettings().fault));
    r.settings.preferences = engine::CapturePreferences();
    return true;
}

// After the scene's load: the recording starts with the run's settings.
void BeginRecording(Recording& r, engine::Engine& engine, std::string script) {
    if (!r.recorder) return;
    r.settings.scene = engine.Scenes().ActiveSceneName();
    r.settings.quality = engine::Application::QualityLevel();
    r.settings.script = std::move(script);
    r.recorder->Begin(r.settings);
}

void StepFrame(engine::Engine& engine, Recording& r, float dt) {
    engine::CrashIfForced();
    if (r.recorder) r.recorder->Step(engine, dt);
    else engine.Step(dt);
}

// Prints the end state (a replay of the recording must reach the same) and
// ends the recording; the exit code.
int EndRecording(Recording& r, engine::Engine& engine) {
    if (!r.recorder) return 0;
    const std::string summary = GameStateSummary(engine);
    std::printf("%s\n", summary.c_str());
    std::string error;
    if (!r.recorder->End(summary, &error)) {
        std::fprintf(stderr, "gorvane: --record: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int RunHeadless(const Options& o) {
    if (o.scene.empty() || o.frames < 0) {
        std::fprintf(stderr, "gorvane: a headless run needs --scene NAME and --frames N\n%s", engine::UsageText().c_str());
        return 2;
    }
    if (!o.screenshot.empty()) {
        std::fprintf(stderr, "gorvane: --screenshot needs a window; leave out --headless\n");
        return 2;
    }
    Recording recording;
    if (!OpenRecording(o, recording)) return 2;
    engine::Engine engine;
    SetUpGame(engine);
    if (!engine.Scenes().Load(o.scene)) return 1;
    std::string script;
    if (!StartInputScript(engine, o, &script)) return 2;
    BeginRecording(recording, engine, std::move(script));
    const float frameTime = 1.0f / 60.0f;
    std::unique_ptr<Autoplay> bot = o.autoplay ? std::make_unique<Autoplay>(engine, o.seed) : nullptr;
    // The menu's Quit ends the run early, as in a window.
    long long ran = 0;
    for (; ran < o.frames && !engine::Application::QuitRequested(); ++ran) {
        if (bot) bot->BeforeFrame();
        StepFrame(engine, recording, frameTime);
    }
    std::printf("scene \"%s\": %lld frames, %.3f s of game time, %zu root objects, %zu active components\n",
                engine.Scenes().ActiveSceneName().c_str(), ran, engine.Time().time, engine.Roots().size(),
                engine.ActiveComponentCount());
    if (engine::SceneObject* player = engine.FindWithTag("Player")) {
        engine::Vector3 p = player->GetTransform().Position();
        std::printf("player at (%.2f, %.2f, %.2f)\n", double(p.x), double(p.y), double(p.z));
    }
    if (bot) {
        const Autoplay::Stats& s = bot->GetStats();
        std::printf("autoplay: %d levels, %d guns, %d ammunition, %d kits taken, %d shots, %d creature escapes\n",
                    s.levelsStarted, s.gunsPickedUp, s.ammunitionPickedUp, s.medicalKitsPickedUp, s.shots,
                    s.creatureEscapes);
    }
    return EndRecording(recording, engine);
}

int RunWindow(const Options& o) {
    if (!o.screenshot.empty() && o.frames < 1) {
        std::fprintf(stderr, "gorvane: --screenshot FILE needs --frames N (N >= 1): the frame to save\n");
        return 2;
    }
    engine::WindowOptions wo;
    wo.width = int(o.width);
    wo.height = int(o.height);
    wo.fullscreen = o.fullscreen;
    wo.api = o.gles ? engine::GraphicsApi::GlEs : engine::GraphicsApi::DesktopGl;
    // A screenshot run should not wait for the display's refresh.
    wo.vsync = o.screenshot.empty();
    Recording recording;
    if (!OpenRecording(o, recording)) return 2;
    // The window outlives the engine: the renderer's GL objects go first.
    std::unique_ptr<engine::Window> window;
    engine::Engine engine;
    // The GL driver's libraries, the sound device, the game's set-up and
    // the interface font's glyphs are made on workers while the window
    // opens; the engine waits for each below, where it is first needed.
    // First the sound's back ends are chosen and SDL's events start: both
    // may set the environment, which the workers read. The driver's worker
    // starts last: while it maps and relocates, no thread can start (the
    // loader holds the lock for the threads' TLS), so the others are
    // running by then. Not before main's crash reports: their unwinder
    // warm-up dlopen's and would wait behind the loader's lock.
    engine::AudioSystem::OpenedDevice sound = engine::AudioSystem::ChooseBackEnds();
    engine::Window::StartEvents();
    std::future<engine::AudioSystem::OpenedDevice> audio = engine::AudioSystem::OpenDeviceAside(std::move(sound));
    std::future<void> setUp = SetUpGameAside(engine);
    std::future<void> font = engine::Renderer::PrepareFontAside();
    engine::Window::LoadDriverAside();
    engine::WindowError kind = engine::WindowError::None;
    std::string error;
    StartUpTimings startUp(o.timings);
    window = engine::Window::Open(wo, &kind, &error);
    startUp.Mark("window open");
    setUp.get();
    startUp.Mark("set-up done");
    if (!window) {
        std::fprintf(stderr,
                     "gorvane: %s.\n"
                     "The game needs a window%s. To run without one:\n"
                     "  gorvane --headless --scene NAME --frames N\n"
                     "or, to render without a display (software GL through EGL):\n"
                     "  SDL_VIDEODRIVER=offscreen gorvane --scene NAME --frames N --screenshot FILE\n",
                     error.c_str(), kind == engine::WindowError::NoDisplay ? " and no display is available" : "");
        return 2;
    }

    // Sounds keep to the game's clock (the device only plays them), so a
    // recorded run with sound replays the same.
    engine::AudioSystem::Of(engine).UseDevice(audio.get());  // silent (one log line) without a device
    // Scenes without a listener of their own are heard from the main camera.
    engine::MainCameraListener::Of(engine);
    // The window's options win over the stored display settings for this
    // run; a screenshot run waits for nothing.
    engine::DisplaySettings display = engine::Renderer::Display();
    if (o.windowGiven) {
        display.mode = o.fullscreen ? engine::WindowMode::Borderless : engine::WindowMode::Windowed;
        display.width = wo.width;
        display.height = wo.height;
    }
    if (!wo.vsync) display.vsync = false, display.frameCap = 0;
    engine::Renderer::SetDisplay(display);
    font.get();
    auto& renderer = engine.AddService(std::make_unique<engine::Renderer>(engine, *window));
    if (!renderer.Ready()) return 1;
    startUp.Mark("renderer made");
    // Each scene's uploads and first draws happen during its load, but for
    // the first scene's: at start-up the player waits for a first picture,
    // so that frame is drawn straight away (it readies what it draws itself)
    // and the rest is prepared while it is on screen.
    bool firstShown = false, preparePending = false;
    engine.Scenes().SceneLoaded().Subscribe([&](const std::string&) {
        if (firstShown) renderer.Prepare();
        else preparePending = true;
    });
    // Play tests ask the game what it shows (GORVANE_DEBUG_QUERY; off by default).
    DebugQuery::InstallFromEnvironment(engine);
    const std::string scene = o.scene.empty() ? kDefaultScene : o.scene;
    if (!engine.Scenes().Load(scene)) return 1;
    startUp.Mark("scene loaded");
    std::string script;
    if (!StartInputScript(engine, o, &script)) return 2;
    BeginRecording(recording, engine, std::move(script));
    std::unique_ptr<Autoplay> bot = o.autoplay ? std::make_unique<Autoplay>(engine, o.seed) : nullptr;

    SceneTimings timings;
    std::string shown;
    auto last = Clock::now();
    auto lastShown = last;
    for (long long frame = 1;; ++frame) {
        if (!window->PumpEvents()) break;
        auto now = Clock::now();
        // Real time between frames; the engine caps a long one.
        float dt = frame == 1 ? 1.0f / 60.0f : std::chrono::duration<float>(now - last).count();
        last = now;
        const bool shoot = !o.screenshot.empty() && frame == o.frames;
        if (shoot) renderer.RequestScreenshot(o.screenshot);
        if (bot) bot->BeforeFrame();
        if (o.timings) shown = engine.Scenes().ActiveSceneName();
        StepFrame(engine, recording, dt);
        // From one frame on screen to the next: what a player sees.
        if (o.timings) timings.Frame(engine, shown, MillisecondsSince(lastShown));
        lastShown = Clock::now();
        if (!firstShown) {
            startUp.Mark("first frame shown");
            // Keyboard, mouse, gamepads and touch, from the window's events
            // (which PumpEvents hands out, before each frame): attached once
            // the first picture is up, since starting the gamepads (udev,
            // the controller database) is a few ms the first frame need not
            // wait for, and no player input can come before it.
            engine::InputDevices::Of(engine).Attach(window.get());
        }
        firstShown = true;
        if (preparePending) {
            preparePending = false;
            renderer.Prepare();
            if (!renderer.Ready()) return 1;
            startUp.Mark("prepared");
        }
        startUp.Print();
        if (shoot) {
            if (!renderer.LastScreenshotOk()) {
                std::fprintf(stderr, "gorvane: cannot write the screenshot %s\n", o.screenshot.c_str());
                return 1;
            }
            std::printf("screenshot of frame %lld: %s\n", frame, o.screenshot.c_str());
        }
        if (o.frames >= 0 && frame >= o.frames) break;
    }
    if (o.timings) timings.Report();
    return EndRecording(recording, engine);
}

// A folder of its own for a replay's preference store: the replay plays with
// the recorded preferences and leaves the user's own untouched.
class ScratchDataDir {
public:
    ScratchDataDir() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "gorvane-replay-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) return;
        path_ = pattern;
        engine::SetDataDirOverride(path_);
        engine::PreferenceStore::ResetShared();
    }
    ~ScratchDataDir() {
        if (path_.empty()) return;
        engine::PreferenceStore::ResetShared();
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // False when no scratch folder could be made (no temporary folder).
    bool Ok() const { return !path_.empty(); }
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;

private:
    std::string path_;
};

int RunReplay(const Options& o) {
    if (!o.scene.empty() || o.frames >= 0 || !o.input.empty() || !o.record.empty() || o.autoplay || o.quality >= 0 ||
        !o.screenshot.empty() || o.seedGiven || o.adsFault) {
        std::fprintf(stderr,
                     "gorvane: --replay plays the recording's own scene, frames, quality, seed, advertisement "
                     "fault and input; leave out --scene, --frames, --quality, --seed, --ads-fault, --input, "
                     "--autoplay, --record and --screenshot\n");
        return 2;
    }
    std::string error;
    auto text = engine::ReadUserFile(o.replay, &error);
    auto file = text ? engine::ReplayFile::Parse(*text, o.replay, &error) : std::nullopt;
    if (!file) {
        std::fprintf(stderr, "gorvane: --replay: %s\n", error.c_str());
        return 2;
    }
    ScratchDataDir scratch;
    if (!scratch.Ok()) {
        std::fprintf(stderr, "gorvane: --replay: cannot make a scratch folder for the replay's preferences\n");
        return 1;
    }
    engine::Engine engine;
    if (!StartReplay(engine, *file, &error)) {
        std::fprintf(stderr, "gorvane: --replay: %s: %s\n", o.replay.c_str(), error.c_str());
        return 2;
    }
    PlayReplay(engine, *file);
    const std::string summary = GameStateSummary(engine);
    std::printf("%s\n", summary.c_str());
    if (!file->Complete()) {
        std::fprintf(stderr, "gorvane: --replay: %s stops after frame %zu without its end line (cut short)\n",
                     o.replay.c_str(), file->FrameCount());
    } else if (summary != file->Summary()) {
        std::fprintf(stderr, "gorvane: --replay: the replay ends in another state than the recorded run did:\n%s\n",
                     file->Summary().c_str());
        return 1;
    }
    return 0;
}

// The content files without which the game cannot be played as meant (no
// controls, blank labels): one line each naming the file, and no start.
bool ContentPlayable() {
    bool playable = true;
    for (const std::string& problem : LocalizationController::CheckFiles()) {
        std::fprintf(stderr, "gorvane: cannot start: %s\n", problem.c_str());
        playable = false;
    }
    // The bindings load with their manager, which logs what is wrong.
    if (engine::InputManager().Axes().empty()) {
        std::fprintf(stderr, "gorvane: cannot start: content/input.json gives no controls (see the line above)\n");
        playable = false;
    }
    return playable;
}

}  // namespace

int main(int argc, char** argv) {
    g_started = Clock::now();
    const engine::CommandLine line = engine::ParseCommandLine(argc, argv);
    switch (line.outcome) {
        case engine::CommandLine::Outcome::Help: std::fputs(engine::UsageText().c_str(), stdout); return 0;
        case engine::CommandLine::Outcome::Version: std::fputs(engine::VersionLine().c_str(), stdout); return 0;
        case engine::CommandLine::Outcome::Refused: std::fputs(line.error.c_str(), stderr); return 2;
        case engine::CommandLine::Outcome::Run: break;
    }
    const Options& options = line.options;
    engine::ApplyOptions(options);
    engine::SharedRandom().Seed(options.seed);
    engine::SetLogFile(engine::DataDir() + "/gorvane.log");
    engine::InstallCrashReports(engine::DataDir());
    engine::ReportLastCrash(engine::DataDir());
    if (!ContentPlayable()) return 1;
    if (!options.replay.empty()) return RunReplay(options);
    // A quality given for the run is chosen as on the quality toggles:
    // stored, so that they show the level in use, and applied with the
    // stored one at launch (later runs keep it).
    if (options.quality >= 0) GraphicQualityController::StoreLevel(int(options.quality));
    if (options.headless) return RunHeadless(options);
    return RunWindow(options);
}
