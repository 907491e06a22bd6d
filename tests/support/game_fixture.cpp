/*
 * Gives each test a clean start by resetting process-wide state, then registering components on
 * the test's own engine. The data directory is redirected before the preference store and settings
 * are reset, and scenes are loaded after construction. Teardown drops the shared state before it
 * lifts the redirect and deletes the folder.
 */
#include "game_fixture.h"

#include <unistd.h>

#include "game/game_settings.h"
#include "game/register_game_flow.h"
#include "localization/localization_controller.h"
#include "localization/register_localization.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/registry.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "creature/register_creature.h"
#include "platform/physics/physics_components.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "platform/ui/register_ui.h"
#include "player/register_player.h"

namespace fs = std::filesystem;

GameFixture::GameFixture() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id, suite and test name keep tests running in parallel in separate folders.
    dataDir = fs::path(testing::TempDir()) /
              ("game-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dataDir);
    engine::SetDataDirOverride(dataDir.string());
    engine::PreferenceStore::ResetShared();
    LocalizationController::Reset();
    GameSettings::Reset();
    engine::RegisterUiComponents(engine.Registry());
    engine::RegisterPhysicsComponents(engine.Registry());
    RegisterPlayerComponents(engine.Registry());
    engine::RegisterSensorComponents(engine.Registry());
    RegisterCreatureComponents(engine.Registry());
    RegisterGameFlowComponents(engine.Registry());
    RegisterLocalizationComponents(engine.Registry());
}

// The engine member is destroyed after this body, when the folder is already gone.
GameFixture::~GameFixture() {
    LocalizationController::Reset();
    engine::PreferenceStore::ResetShared();
    engine::SetDataDirOverride("");
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
}

void GameFixture::LoadScene(const char* name, const char* json) {
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(engine.Scenes().LoadFromText(name, json, std::string(name) + ".json"));
}

void GameFixture::RegisterScene(const std::string& name, std::string json) {
    engine.Scenes().RegisterText(name, std::move(json));
}

engine::SceneObject& GameFixture::Find(const char* path) {
    engine::SceneObject* o = engine.Find(path);
    if (!o) {
        ADD_FAILURE() << "no active object " << path;
        // Keeps the returned reference valid, so the test goes on after the recorded failure; Get
        // still throws for a component this object lacks.
        static engine::SceneObject none("none");
        return none;
    }
    return *o;
}
