// PlayerLifeController: the player's health in a gameplay scene. Shows it on
// the life bar (its fill colour and a full-screen blood overlay follow the
// remaining life in absolute points), takes the creature's blows, heals with
// a medical kit from the inventory or fully after a rewarded video, and ends
// the game at zero by pausing it and showing the game-over panel. One per
// scene, reached through _instance.
#pragma once

#include <memory>

#include "items/item.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class AudioSource;
class Slider;
class UiImage;
}  // namespace engine

class PlayerLifeController : public engine::Component {
public:
    static inline engine::Ref<PlayerLifeController> _instance{};
    float maxLife = 100;
    float currentLife = 0;  // never below 0
    engine::Ref<engine::Slider> lifeSlider;
    engine::Ref<engine::UiImage> sliderFill;  // the bar's fill image, found at start
    engine::Ref<engine::UiImage> bloodScreen;
    std::shared_ptr<Item> FirstAidkit;
    engine::Ref<engine::SceneObject> gameOverPanel;
    engine::Ref<engine::AudioSource> medkitAudioS;
    engine::Ref<engine::AudioSource> playerDamageAudioS;

    void SetDamage(float damage);
    // Uses one medical kit from the inventory (also at full life): +50.
    void Medkit_RestoreLife();
    void Reward_RestoreLife();
    // The bar's colour and the overlay's alpha for the current life.
    void SetLifeColor();

    template <class V> void describe(V& v) {
        v.field("maxLife", maxLife);
        v.ref("lifeSlider", lifeSlider);
        v.ref("bloodScreen", bloodScreen);
        v.field("FirstAidkit", FirstAidkit);
        v.ref("gameOverPanel", gameOverPanel);
        v.ref("medkitAudioS", medkitAudioS);
        v.ref("playerDamageAudioS", playerDamageAudioS);
        v.action("SetDamage", &PlayerLifeController::SetDamage);
        v.action("Medkit_RestoreLife", &PlayerLifeController::Medkit_RestoreLife);
        v.action("Reward_RestoreLife", &PlayerLifeController::Reward_RestoreLife);
    }

protected:
    void OnCreate() override { _instance = this; }
    void OnStart() override;

private:
    void ShowLife();
};
