/*
 * Runs one scene load as a coroutine that looks at the load once a frame, updates the bar and
 * leaves when the load is done, cleaning up first if it failed.
 */
#include "game/scene_loading.h"

#include "game/feed_back_player_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/slider.h"

// Parameters are taken by value because the coroutine keeps its copies across frames, after the
// caller's own variables may be gone.
engine::Routine LoadSceneSequence(std::string sceneName, engine::Ref<engine::Slider> progressBar,
                                  engine::Ref<engine::SceneObject> loadingPanel, std::function<void()> onFailure) {
    std::shared_ptr<engine::SceneLoad> load = engine::Engine::Get().Scenes().LoadAsync(sceneName);
    load->SetAllowActivation(false);
    for (;;) {
        if (load->IsDone() && load->Failed()) {
            // The black panel would stay over a running scene for good.
            if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(false);
            if (FeedBackPlayerController* messages = FeedBackPlayerController::_instance.Get())
                messages->ShowFeedBackText("SceneLoadFailed");
            if (onFailure) onFailure();
        }
        if (load->IsDone()) co_return;
        // A progress of 0.45 shows as 0.5; the clamp holds anything above 0.9 at 1.
        if (engine::Slider* bar = progressBar.Get()) bar->SetValue(engine::Clamp01(load->Progress() / 0.9f));
        if (load->Progress() >= 0.9f) load->SetAllowActivation(true);
        co_await engine::NextFrame{};
    }
}
