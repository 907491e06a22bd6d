#include "game/start_game.h"

#include "game/scene_loading.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/slider.h"

void StartGame::OnStart() { StartRoutine(Splash()); }

engine::Routine StartGame::Splash() {
    co_await engine::WaitSeconds{0.5f};
    // The levels' textures are made on a worker while the splash stands
    // (tens of milliseconds), so that no level load makes them; not before:
    // start-up's own work has the cores to itself.
    engine::Texture::MakeBuiltinsAside();
    co_await engine::WaitSeconds{1.5f};
    GoMainMenu();
}

void StartGame::GoMainMenu() {
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    StartRoutine(LoadSceneSequence("MainMenu", loading_Progress_Slider, loadingPanel));
}
