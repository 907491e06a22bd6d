/*
 * Runs each test's game engine over a private data folder. The folder is set and the shared store
 * and localization are reset before the engine is built, and teardown ends the engine first.
 * Restart replaces the engine but keeps the folder.
 */
#include "comfort_fixture.h"

#include <unistd.h>

#include <string>

#include "content/world/game_setup.h"
#include "localization/localization_controller.h"
#include "platform/app/application.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"

ComfortFixture::ComfortFixture() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running in parallel out of each other's folders.
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("comfort-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    engine::SetDataDirOverride(dir_.string());
    engine::PreferenceStore::ResetShared();
    LocalizationController::Reset();
    engine_ = std::make_unique<engine::Engine>();
    SetUpGame(*engine_);
}

ComfortFixture::~ComfortFixture() {
    engine_.reset();
    // Brightness and focus are static, so they would outlast the engine into the next test.
    engine::Renderer::SetBrightness(1);
    engine::Application::ReportFocus(true);
    LocalizationController::Reset();
    engine::PreferenceStore::ResetShared();
    engine::SetDataDirOverride("");
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void ComfortFixture::Restart() {
    // Assignment alone would build the new engine while the old one still lived.
    engine_.reset();
    engine::PreferenceStore::ResetShared();
    LocalizationController::Reset();
    engine_ = std::make_unique<engine::Engine>();
    SetUpGame(*engine_);
}

void ComfortFixture::LoadLevel(const char* name) {
    // A failure returns from this helper only; the calling test goes on.
    ASSERT_TRUE(engine_->Scenes().Load(name));
    Frames(3);
}

engine::SceneObject* ComfortFixture::Interface(const char* path) {
    engine::SceneObject* ui = engine_->Find("Gameplay Interface");
    return ui ? ui->FindChild(path) : nullptr;
}
