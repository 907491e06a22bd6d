// Recording a run of a real level and playing it back: the same end state,
// bit for bit; what the recording holds and what the replay re-creates;
// files of another build and malformed files refused with a clear reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "allocation_counter.h"
#include "bot/autoplay.h"
#include "content/world/game_setup.h"
#include "game/game_settings.h"
#include "localization/localization_controller.h"
#include "platform/app/application.h"
#include "platform/core/random.h"
#include "platform/input/input_manager.h"
#include "platform/input/input_script.h"
#include "platform/input/key_code.h"
#include "platform/input/virtual_input.h"
#include "platform/replay/input_recorder.h"
#include "platform/replay/replay_file.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_pointer.h"
#include "replay/game_replay.h"
#include "replay/game_state_summary.h"

namespace fs = std::filesystem;
using engine::InputManager;
using engine::VirtualInput;

namespace {

// Scripted input plays inside the frames: the replay plays the script again.
constexpr const char* kScript =
    "0.0  axis   Vertical 1\n"
    "0.4  axis   Mouse X 25\n"
    "0.42 axis   Mouse X 0\n"
    "0.8  button Jump 1\n"
    "0.85 button Jump 0\n"
    "1.2  key    left shift 1\n"
    "1.9  key    left shift 0\n"
    "2.0  axis   Vertical 0\n";

constexpr int kFrames = 420;

// Frame times as a window gives them: uneven, now and then long.
float FrameTime(int frame) {
    static constexpr float times[] = {1.0f / 60, 1.0f / 60, 0.0171f, 1.0f / 30, 0.0158f, 0.05f, 1.0f / 144};
    return times[std::size_t(frame) % std::size(times)];
}

// Input between frames, as devices, a bot and the touch screen give it.
void Drive(engine::Engine& engine, int f) {
    InputManager& input = InputManager::Of(engine);
    VirtualInput& virtualInput = VirtualInput::Of(engine);
    if (f == 150) input.ReportKey(engine::KeyCode('w'), true);
    if (f == 190) input.ReportKey(engine::KeyCode('w'), false);
    if (f >= 150 && f < 170) input.ReportMouseMotion(2.5f, -0.75f);
    if (f == 175) input.ReportMouseWheel(1);
    if (f == 180) input.ReportGamepadAxis(engine::GamepadAxis::LeftX, 0.8f);
    if (f == 220) input.ReportGamepadAxis(engine::GamepadAxis::LeftX, 0);
    if (f == 200) input.ReportGamepadButton(engine::GamepadButton::A, true);
    if (f == 203) input.ReportGamepadButton(engine::GamepadButton::A, false);
    // What a bot does: the move axis and named buttons.
    if (f == 230) virtualInput.SetVirtualAxis("Vertical", -1);
    if (f == 280) virtualInput.ClearVirtualAxis("Vertical");
    if (f == 240) virtualInput.SetVirtualButton("Crouch Toggle", true);
    if (f == 242) virtualInput.SetVirtualButton("Crouch Toggle", false);
    if (f == 250) engine::UiPointer::Of(engine).Down({640, 360});
    if (f == 252) engine::UiPointer::Of(engine).Up({640, 360});
    // Touch: a thumb on the move stick, another dragging the look area. The
    // stick's axes are written as the finger moves, the look axes in the
    // controls' frame step: neither goes into the recording by itself.
    // The window loses the system's attention for a moment: the game pauses.
    if (f == 380) engine::Application::ReportFocus(false);
    if (f == 390) engine::Application::ReportFocus(true);
    if (f == 300) engine::TouchControls::SetTouchInUse(true);
    const auto& touch = engine::TouchControls::Enabled();
    if (touch.empty()) return;
    if (f == 300) touch[0]->FingerDown(1, {200, 200});
    if (f > 300 && f < 340) touch[0]->FingerMove(1, {200 + float(f - 300), 260});
    if (f == 340) touch[0]->FingerUp(1);
    if (f == 310) touch[0]->FingerDown(2, {1000, 400});
    if (f > 310 && f < 330) touch[0]->FingerMove(2, {1000 + 3.0f * float(f - 310), 400});
    if (f == 330) touch[0]->FingerUp(2);
    if (f == 360) engine::TouchControls::SetTouchInUse(false);
}

class ReplayTest : public testing::Test {
protected:
    ReplayTest() { Fresh("record"); }
    ~ReplayTest() override {
        ResetProcessState();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Each run starts from a process as it is at launch, with a preference
    // store of its own.
    void Fresh(const char* name) {
        ResetProcessState();
        const fs::path dir = root_ / name;
        fs::remove_all(dir);
        engine::SetDataDirOverride(dir.string());
        engine::PreferenceStore::ResetShared();
    }

    static void ResetProcessState() {
        LocalizationController::Reset();
        GameSettings::Reset();
        engine::TouchControls::SetTouchInUse(false);
        engine::Application::ReportFocus(true);
        engine::UiScreen::SetSize({1280, 720});
    }

    // Records `frames` of "The Lobby" with `drive`'s input, and with the
    // autoplay bot's when asked; the recording.
    std::string Record(const std::function<void(engine::Engine&, int)>& drive, int frames = kFrames,
                       bool autoplay = false) {
        engine::PreferenceStore::Shared().SetString("Difficulty", "Hard");
        engine::PreferenceStore::Shared().SetFloat("Sensitivity", 2.5f);
        // A key this test knows nothing of: every stored preference is kept.
        engine::PreferenceStore::Shared().SetString("Someone's new setting", "on");
        engine::ReplaySettings settings;
        settings.seed = 7;
        settings.preferences = engine::CapturePreferences();
        settings.script = kScript;
        engine::SharedRandom().Seed(settings.seed);
        engine::Engine engine;
        SetUpGame(engine);
        EXPECT_TRUE(engine.Scenes().Load("The Lobby"));
        settings.scene = engine.Scenes().ActiveSceneName();
        settings.quality = engine::Application::QualityLevel();
        std::string error;
        auto script = engine::InputScript::Parse(kScript, "script", &error);
        EXPECT_TRUE(script) << error;
        InputManager::Of(engine).PlayScript(std::make_shared<engine::InputScript>(*script));
        engine::InputRecorder recorder;
        settings.autoplay = autoplay;
        recorder.Begin(settings);
        std::unique_ptr<Autoplay> bot = autoplay ? std::make_unique<Autoplay>(engine, settings.seed) : nullptr;
        for (int f = 0; f < frames; ++f) {
            drive(engine, f);
            touchControls = std::max(touchControls, engine::TouchControls::Enabled().size());
            if (bot) bot->BeforeFrame();
            recorder.Step(engine, FrameTime(f));
        }
        if (bot) botStats = bot->GetStats();
        recordedSummary = GameStateSummary(engine);
        EXPECT_TRUE(recorder.End(recordedSummary));
        return recorder.Text();
    }

    // Plays `text` back in a fresh engine; its end state.
    std::string Replay(const std::string& text) {
        Fresh("replay");
        std::string error;
        auto file = engine::ReplayFile::Parse(text, "run.replay", &error);
        EXPECT_TRUE(file) << error;
        if (!file) return "";
        EXPECT_TRUE(file->Complete());
        engine::Engine engine;
        EXPECT_TRUE(StartReplay(engine, *file, &error)) << error;
        PlayReplay(engine, *file);
        EXPECT_EQ(file->Summary(), recordedSummary);
        return GameStateSummary(engine);
    }

    static int Count(const std::string& text, const std::string& line) {
        int n = 0;
        for (std::size_t at = text.find("\n" + line); at != std::string::npos; at = text.find("\n" + line, at + 1)) ++n;
        return n;
    }

    std::string recordedSummary;
    std::size_t touchControls = 0;
    Autoplay::Stats botStats;

private:
    fs::path root_ = fs::path(testing::TempDir()) / ("replay-" + std::to_string(::getpid()));
};

TEST_F(ReplayTest, AReplayOfARealLevelEndsInTheRecordedStateBitForBit) {
    const std::string text = Record(Drive);
    ASSERT_GT(touchControls, 0u) << "the level carries no enabled touch controls";
    EXPECT_EQ(Replay(text), recordedSummary);
    // The run went somewhere: the player moved off the level's start.
    EXPECT_NE(recordedSummary.find("player ("), std::string::npos) << recordedSummary;
}

TEST_F(ReplayTest, TheAutoplayBotsRunReplaysBitForBit) {
    // The bot reads the world and writes virtual input before each frame:
    // the replay has no bot, only what it wrote.
    const std::string text = Record([](engine::Engine&, int) {}, 2400, true);
    EXPECT_GE(botStats.gunsPickedUp, 1);
    EXPECT_GT(Count(text, "virtual-axis "), 0);
    EXPECT_EQ(Replay(text), recordedSummary);
}

TEST_F(ReplayTest, TheRecordingHoldsTheOutsideCallsOnceAndNothingAFrameMakes) {
    const std::string text = Record(Drive);
    EXPECT_EQ(Count(text, "frame "), kFrames);
    EXPECT_EQ(Count(text, "key 119 "), 2);
    EXPECT_EQ(Count(text, "mouse "), 20);
    EXPECT_EQ(Count(text, "virtual-axis Vertical "), 1);
    EXPECT_EQ(Count(text, "virtual-button Crouch%20Toggle "), 2);
    EXPECT_EQ(Count(text, "pointer-down "), 1);
    EXPECT_EQ(Count(text, "touch-down 0 "), 2);
    EXPECT_EQ(Count(text, "touch-use "), 3);  // the launch state, on, off
    EXPECT_EQ(Count(text, "focus "), 3);
    EXPECT_EQ(Count(text, "pref "), 3);
    // Made inside a frame or by another recorded call, so re-created by the
    // replay: the script's due events, the stick's and the look area's axes.
    EXPECT_EQ(Count(text, "script-axis "), 0);
    EXPECT_EQ(Count(text, "virtual-axis Horizontal "), 0);
    EXPECT_EQ(Count(text, "virtual-axis Mouse%20X "), 0);
    EXPECT_EQ(Count(text, "virtual-clear Horizontal"), 0);
}

TEST_F(ReplayTest, TheRecordedPreferencesAndSeedAreWhatTheReplayPlaysWith) {
    // Another seed or another look sensitivity would end elsewhere: the
    // replay must take both from the recording, not from its own process.
    const std::string text = Record(Drive);
    engine::SharedRandom().Seed(99);
    std::string changed = text;
    const std::string from = "pref float Sensitivity ", to = "pref float Sensitivity 3f800000";
    const std::size_t at = changed.find(from);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, changed.find('\n', at) - at, to);
    EXPECT_EQ(Replay(text), recordedSummary);
    EXPECT_NE(Replay(changed), recordedSummary);
}

TEST(InputRecorderTest, AScreenSizeSetAtAStepsStartReachesTheReplayBeforeThatStep) {
    // As the renderer does in a window: the interface's size at frame start.
    struct Window final : engine::EngineService {
        void FrameBegin() override { engine::UiScreen::SetSize({1920, 1080}); }
    };
    engine::UiScreen::SetSize({1280, 720});
    std::string text;
    {
        engine::Engine engine;
        engine.AddService(std::make_unique<Window>());
        engine::InputRecorder recorder;
        engine::ReplaySettings settings;
        settings.scene = "Empty";
        recorder.Begin(settings);
        recorder.Step(engine, 1.0f / 60);
        recorder.Step(engine, 1.0f / 60);
        recorder.End("");
        text = recorder.Text();
    }
    std::string error;
    auto file = engine::ReplayFile::Parse(text, "screen.replay", &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->FrameCount(), 2u);
    engine::Engine engine;
    engine::UiScreen::SetSize({1280, 720});
    file->ApplyInput(0);
    EXPECT_EQ(engine::UiScreen::Size(), engine::Vector2(1920, 1080)) << text;
    const std::string expected = "\nscreen 44f00000 44870000\nframe 3c888889\nframe 3c888889\nend 2\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    engine::UiScreen::SetSize({1280, 720});
}

TEST(InputRecorderTest, RecordingToAFileAllocatesNothingPerFrame) {
    const fs::path path = fs::path(testing::TempDir()) / ("frames-" + std::to_string(::getpid()) + ".replay");
    std::string error;
    auto recorder = engine::InputRecorder::Open(path.string(), &error);
    ASSERT_TRUE(recorder) << error;
    engine::Engine engine;
    engine::ReplaySettings settings;
    settings.scene = "Empty";
    recorder->Begin(settings);
    auto frames = [&](int n, bool record) {
        for (int f = 0; f < n; ++f) {
            if (!record) {
                engine.Step(1.0f / 60);
                continue;
            }
            // What a busy frame brings: a key, mouse motion, a bot's axes.
            recorder->Heard({engine::InputOp::Key, 'w', 1});
            recorder->Heard({engine::InputOp::MouseMotion, 0, 3.5f, -1.25f});
            recorder->Heard({engine::InputOp::VirtualAxis, 0, 0.5f, 0, "Horizontal"});
            recorder->Heard({engine::InputOp::VirtualAxis, 0, -1, 0, "Vertical"});
            recorder->Step(engine, 1.0f / 60);
        }
    };
    frames(120, true);  // the file's buffers exist after the first flushes
    const long long before = AllocationCount();
    frames(1200, false);
    const long long stepOnly = AllocationCount() - before;
    frames(1200, true);  // twenty flushes to the file
    const long long recorded = AllocationCount() - before - stepOnly;
    EXPECT_LE(recorded, stepOnly) << "the recorder allocated per frame";
    EXPECT_TRUE(recorder->End(""));
    recorder.reset();
    std::error_code ignored;
    EXPECT_GT(fs::file_size(path, ignored), 1200u * 60u);
    fs::remove(path, ignored);
}

TEST(ReplayFileTest, AFileOfAnotherBuildIsRefusedNamingBothVersions) {
    const std::string text = "gorvane-replay 1\nversion 0.0.0-other\nscene The%20Lobby\nframe 3c888889\nend 1\n";
    std::string error;
    EXPECT_FALSE(engine::ReplayFile::Parse(text, "old.replay", &error));
    EXPECT_EQ(error, "old.replay was recorded by gorvane 0.0.0-other; this is gorvane " +
                         std::string(engine::Application::Version()) +
                         " (a recording replays only on the build that made it)");
}

TEST(ReplayFileTest, MalformedFilesAreRefusedWithTheirLine) {
    const std::string head = "gorvane-replay 1\nversion " + std::string(engine::Application::Version()) + "\n";
    const std::string scene = head + "scene The%20Lobby\n";
    struct Case {
        std::string text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"", 1, "not a gorvane recording"},
        {"gorvane-replay 2\n", 1, "not a gorvane recording"},
        {"gorvane-replay 1\nscene X\n", 2, "'version'"},
        {head + "frame 3c888889\n", 3, "the scene line comes before"},
        {head + "seed -4\n", 3, "seed"},
        {head + "quality 7\n", 3, "quality"},
        {head + "pref text Difficulty\n", 3, "preference"},
        {head + "system-language p%74\n", 3, "system language"},
        {scene + "frame zz\n", 4, "frame time"},
        {scene + "frame 7fc00000\n", 4, "frame time"},  // NaN
        {scene + "frame 123456789\n", 4, "frame time"},
        {scene + "frame bf800000\n", 4, "frame time"},  // -1 s
        {scene + "key 99999 1\n", 4, "bad value '99999'"},
        {scene + "pad-axis 6 3f800000\n", 4, "bad value '6'"},
        {scene + "pad-button -1 1\n", 4, "bad value '-1'"},
        {scene + "mouse 7f800000 0\n", 4, "bad value '7f800000'"},  // infinity
        {scene + "virtual-axis Jump%2 3f800000\n", 4, "bad value 'Jump%2'"},
        {scene + "key 119 2\n", 4, "bad value '2'"},
        {scene + "key 119\n", 4, "'key' takes 2 values"},
        {scene + "fly 1\n", 4, "unknown record 'fly'"},
        {scene + "screen 0 44340000\n", 4, "screen"},
        {scene + "frame 3c888889\nseed 3\n", 5, "'seed' belongs before the recorded input"},
        {scene + "frame 3c888889\nend 2\n", 5, "the end line counts 2 frames, the file holds 1"},
        {scene + "end 0\nkey 119 1\n", 5, "only a summary line follows"},
        {scene + "end 0\nsummary a\nsummary b\n", 6, "nothing follows the summary"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::ReplayFile::Parse(c.text, "bad.replay", &error)) << c.text;
        EXPECT_EQ(error.rfind("bad.replay:" + std::to_string(c.line) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Cut anywhere (the game killed while it wrote), a recording plays up to its
// last whole frame: a piece of a line at the end is no record.
TEST(ReplayFileTest, ARecordingCutAnywhereKeepsItsWholeFrames) {
    const std::string head = "gorvane-replay 1\nversion " + std::string(engine::Application::Version()) + "\n";
    const std::string scene = head + "scene The%20Lobby\npref text Difficulty Hard\n";
    const std::string text = scene + "key 119 1\nframe 3c888889\nmouse 3f800000 bf800000\nframe 3c888889\n" +
                             "virtual-axis Horizontal 3f800000\nframe 3c888889\nend 3\nsummary state%3A%20ok\n";
    for (std::size_t cut = scene.size(); cut <= text.size(); ++cut) {
        const std::string_view kept = std::string_view(text).substr(0, cut);
        std::size_t wholeFrames = 0;
        for (std::size_t at = kept.find("frame "); at != std::string_view::npos; at = kept.find("frame ", at + 1))
            if (kept.find('\n', at) != std::string_view::npos) ++wholeFrames;
        std::string error;
        auto file = engine::ReplayFile::Parse(kept, "cut.replay", &error);
        ASSERT_TRUE(file) << "cut at byte " << cut << ": " << error;
        EXPECT_EQ(file->FrameCount(), wholeFrames) << "cut at byte " << cut;
        EXPECT_EQ(file->Complete(), kept.find("end 3\n") != std::string_view::npos) << "cut at byte " << cut;
        EXPECT_EQ(file->Settings().preferences.size(), 1u);
    }
    auto whole = engine::ReplayFile::Parse(text, "whole.replay", nullptr);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->Summary(), "state: ok");
}

TEST(ReplayFileTest, TextsAndFloatsComeBackExactly) {
    // Names with spaces, percent signs and nothing at all; floats of every
    // kind, down to -0 and the smallest subnormal.
    const std::string head = "gorvane-replay 1\nversion " + std::string(engine::Application::Version()) + "\n";
    std::string text = head + "scene ";
    engine::replay_format::AppendText(text, "Pipe Dreams 100%");
    text += "\npref text ";
    engine::replay_format::AppendText(text, "Habitable Zone");
    text += " ";
    engine::replay_format::AppendText(text, "");
    text += "\npref float Sensitivity ";
    engine::replay_format::AppendFloat(text, -0.0f);
    text += "\npref float Other ";
    engine::replay_format::AppendFloat(text, 1e-45f);
    text += "\n";
    std::string error;
    auto file = engine::ReplayFile::Parse(text, "texts.replay", &error);
    ASSERT_TRUE(file) << error;
    const engine::ReplaySettings& s = file->Settings();
    EXPECT_EQ(s.scene, "Pipe Dreams 100%");
    ASSERT_EQ(s.preferences.size(), 3u);
    EXPECT_EQ(s.preferences[0].key, "Habitable Zone");
    EXPECT_EQ(s.preferences[0].text, "");
    EXPECT_TRUE(std::signbit(s.preferences[1].number));
    EXPECT_EQ(s.preferences[1].number, 0.0f);
    EXPECT_EQ(s.preferences[2].number, 1e-45f);
    EXPECT_FALSE(file->Complete());
}

}  // namespace
