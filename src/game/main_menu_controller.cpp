#include "game/main_menu_controller.h"

#include "game/game_settings.h"
#include "game/scene_loading.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace {

constexpr const char* kLevelToLoad = "LevelToLoad";
constexpr const char* kLevels[] = {"The Lobby", "Habitable Zone", "Pipe Dreams"};

}  // namespace

void MainMenuController::OnStart() {
    if (engine::UiText* v = version.Get()) v->SetText(std::string(engine::Application::Version()));
    if (engine::PreferenceStore::Shared().HasKey("Habitable Zone")) {
        if (engine::Button* b = habitableZone.Get()) b->SetEnabled(true);
        if (engine::SceneObject* label = lockedText_habitableZone.Get()) label->SetActive(false);
    }
}

void MainMenuController::SelectLevel(std::string _levelName) {
    if (_levelName.empty()) return;
    const std::string* sprites[] = {&theLobby_Sprite, &habitableZone_Sprite, &pipeDreams_Sprite};
    for (int i = 0; i < 3; ++i) {
        if (_levelName != kLevels[i]) continue;
        if (engine::UiImage* image = levelImage.Get()) image->sprite = *sprites[i];
        if (engine::UiText* name = levelName.Get()) name->SetText(_levelName);
        engine::PreferenceStore::Shared().SetString(kLevelToLoad, _levelName);
        return;
    }
}

void MainMenuController::StartGame() {
    std::string level = engine::PreferenceStore::Shared().GetString(kLevelToLoad);
    bool known = false;
    for (const char* l : kLevels) known = known || level == l;
    // Nothing (or something unknown) chosen yet: the first level.
    if (!known) level = kLevels[0];
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    StartRoutine(LoadSceneSequence(level, loading_Progress_Slider, loadingPanel));
}

void MainMenuController::RateUSButton() { engine::Application::OpenAddress(GameSettings::StorePageAddress()); }

void MainMenuController::QuitButton() {
    engine::LogInfo("menu: quit");
    engine::Application::RequestQuit();
}
