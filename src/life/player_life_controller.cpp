/*
 * Holds the player's life and mirrors it on the bar and the blood overlay. Damage, a medical kit
 * and the reward each change currentLife first, then call ShowLife and SetLifeColor, since neither
 * display follows the value by itself.
 */
#include "life/player_life_controller.h"

#include <algorithm>

#include "audio/interface_sounds.h"
#include "game/game_controller.h"
#include "items/inventory_system.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"

namespace {

const engine::Vector4 kGreen(0, 1, 0, 1);
const engine::Vector4 kYellow(1, 1, 0, 1);
const engine::Vector4 kRed(1, 0, 0, 1);
// The overlay's fades ignore the time scale and take half a second.
constexpr float kOverlayFade = 0.5f;

void PlaySound(const engine::Ref<engine::AudioSource>& source, const char* fallback) {
    interface_sounds::PlaySourceOr(source.Get(), fallback);
}

}  // namespace

void PlayerLifeController::OnStart() {
    currentLife = maxLife;
    if (engine::Slider* bar = lifeSlider.Get()) {
        bar->maxValue = maxLife;
        bar->SetValue(maxLife);
        if (engine::RectLayout* fill = bar->fillRect.Get()) sliderFill = fill->Object().GetComponent<engine::UiImage>();
    }
    if (engine::UiImage* fill = sliderFill.Get()) fill->colour = kGreen;
    if (engine::UiImage* blood = bloodScreen.Get()) {
        blood->Object().SetActive(true);
        // A fade of zero seconds hides the overlay at once while its object stays active, ready
        // for later fades.
        blood->CrossFadeAlpha(0, 0, true);
    }
}

void PlayerLifeController::ShowLife() {
    if (engine::Slider* bar = lifeSlider.Get()) bar->SetValue(currentLife);
}

void PlayerLifeController::SetDamage(float damage) {
    currentLife -= damage;
    // A blow of 35 at 20 life gives -15, which is held at 0. The sound, bar and colour below still
    // run, so the fatal blow shows an empty bar and the full overlay.
    if (currentLife <= 0) {
        currentLife = 0;
        if (GameController* game = GameController::_instance.Get()) game->PauseGame();
        if (engine::SceneObject* panel = gameOverPanel.Get()) panel->SetActive(true);
    }
    PlaySound(playerDamageAudioS, interface_sounds::kHurt);
    ShowLife();
    SetLifeColor();
}

void PlayerLifeController::Medkit_RestoreLife() {
    InventorySystem* inventory = InventorySystem::_instance.Get();
    // Without a kit nothing is healed or played. An unset FirstAidkit also ends here, as AddItem
    // never lists a null item.
    if (!inventory || !inventory->Contains(FirstAidkit)) return;
    inventory->RemoveAmount(FirstAidkit, 1);
    // 80 becomes 100, not 130; the kit is used up all the same.
    currentLife = std::min(maxLife, currentLife + 50);
    ShowLife();
    SetLifeColor();
    PlaySound(medkitAudioS, interface_sounds::kHeal);
}

void PlayerLifeController::Reward_RestoreLife() {
    currentLife = maxLife;
    ShowLife();
    SetLifeColor();
    PlaySound(medkitAudioS, interface_sounds::kHeal);
}

void PlayerLifeController::SetLifeColor() {
    engine::UiImage* fill = sliderFill.Get();
    engine::UiImage* blood = bloodScreen.Get();
    auto apply = [&](const engine::Vector4& colour, float alpha) {
        if (fill) fill->colour = colour;
        if (blood) blood->CrossFadeAlpha(alpha, kOverlayFade, true);
    };
    // The low limits are tested from 30 upwards, because 20 would also pass the test for 70.
    // Between 70 and 100 the look depends on the way there: a fall from 100 to 80 stays green, a
    // rise from 40 to 90 stays yellow.
    if (currentLife >= 100)
        apply(kGreen, 0);
    else if (currentLife <= 30)
        apply(kRed, 1);
    else if (currentLife <= 70)
        apply(kYellow, 0.15f);
    // Above 70 and below 100: unchanged.
}
