// The play tests' debug query, without a window: controls by name with their
// window place and whether a pointer reaches them, the facts of the game, and
// the commands that stand in for what cannot come from outside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "content/world/game_setup.h"
#include "localization/localization_controller.h"
#include "platform/render/input_devices.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "player/player.h"
#include "replay/debug_query.h"

namespace {

class DebugQueryTest : public testing::Test {
protected:
    DebugQueryTest() {
        dir_ = std::filesystem::path(testing::TempDir()) / ("query-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        engine::SetDataDirOverride(dir_.string());
        engine::PreferenceStore::ResetShared();
        LocalizationController::Reset();
        SetUpGame(engine);
        engine::InputDevices::Of(engine).SetScreen({640, 360}, {1280, 720});  // a high-density screen
    }
    ~DebugQueryTest() override {
        LocalizationController::Reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        std::filesystem::remove_all(dir_);
    }
    // The answer's line that starts with `prefix`, or "".
    static std::string LineOf(const std::string& answer, const std::string& prefix) {
        std::istringstream in(answer);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(prefix, 0) == 0) return line;
        return "";
    }
    std::filesystem::path dir_;
    engine::Engine engine;
};

TEST_F(DebugQueryTest, ControlsAreFoundByNameInWindowUnitsAndCommandsRun) {
    ASSERT_TRUE(engine.Scenes().Load("MainMenu"));
    engine.Run(2);
    DebugQuery query(engine, dir_.string());
    std::string answer = query.Answer("id 7\nlook\n");
    EXPECT_EQ(answer.rfind("id 7\n", 0), 0u);
    EXPECT_EQ(LineOf(answer, "scene\t"), "scene\tMainMenu");
    EXPECT_EQ(LineOf(answer, "cursor\t"), "cursor\tfree");
    // Play: 360 x 80 reference px at (0, 10) from the middle of a 1280 x 720
    // interface, so 180 x 40 window units around (320, 175); reachable.
    EXPECT_EQ(LineOf(answer, "control\tMenu/Main Panel/Play\t"), "control\tMenu/Main Panel/Play\t320\t175\t180\t40\t-\t1\t0");
    EXPECT_EQ(LineOf(answer, "text\tMenu/Main Panel/Play/Label\t"), "text\tMenu/Main Panel/Play/Label\tPlay");
    EXPECT_EQ(LineOf(answer, "control\tMenu/Level Selection Panel/"), "") << "an inactive panel's controls are not listed";
    EXPECT_NE(LineOf(answer, "state: scene \"MainMenu\""), "");
    // A command that cannot run says so.
    EXPECT_EQ(LineOf(query.Answer("id 8\ngoto Nowhere\n"), "error\t"), "error\tgoto Nowhere");

    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(3);
    answer = query.Answer("id 9\ndamage 30\ngoto Next Level Trigger\n");
    EXPECT_EQ(LineOf(answer, "error"), "");
    EXPECT_EQ(LineOf(answer, "life\t"), "life\t70.0");
    EXPECT_NE(LineOf(answer, "player\t"), "");
    engine.Run(3);
    for (int i = 0; i < 30 && engine.Scenes().ActiveSceneName() != "Habitable Zone"; ++i) engine.Run(1);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Habitable Zone") << "goto put the player in the exit";
}

// A jump's top between two answers is still reported: the player line's last
// field is the highest the feet were in any frame since the previous answer.
TEST_F(DebugQueryTest, ThePlayersPeakBetweenTwoAnswersIsReported) {
    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(3);
    DebugQuery query(engine, dir_.string());
    engine::SceneObject* player = engine.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    auto* controller = player->GetComponent<Kestrum::Player>();
    ASSERT_NE(controller, nullptr);
    const engine::Vector3 start = player->GetTransform().Position();
    // The 9th tab-separated field of the player line (field 1 is "player").
    auto peak = [&](const std::string& answer) {
        std::istringstream in(LineOf(answer, "player\t"));
        std::string field;
        for (int i = 0; i < 9 && std::getline(in, field, '\t');) ++i;
        return std::strtof(field.c_str(), nullptr);
    };
    query.Answer("id 1\n");
    controller->TeleportTo(start + engine::Vector3{0, 1.5f, 0}, true);
    query.FrameBegin();  // a frame with the feet up high, no query waiting
    controller->TeleportTo(start, true);
    const std::string answer = query.Answer("id 2\n");
    EXPECT_NEAR(peak(answer), start.y + 1.5f, 1e-3f) << answer;
    // The next answer starts again from where the feet are.
    EXPECT_NEAR(peak(query.Answer("id 3\n")), player->GetTransform().Position().y, 1e-3f);
}

}  // namespace
