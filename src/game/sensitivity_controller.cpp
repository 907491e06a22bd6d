/*
 * Carries one number between the slider, the preference store and the player's controls. On start
 * a stored value goes to the slider and the player; after a slider change the new value goes to
 * the label, the player and the store.
 */
#include "game/sensitivity_controller.h"

#include <cstdio>

#include "platform/storage/preference_store.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_text.h"
#include "player/player.h"

namespace {
constexpr const char* kSensitivityKey = "Sensitivity";
}

// Found on the controller's own object at creation, ready for OnStart() to write to.
void SensitivityController::OnCreate() { player = GetComponent<Kestrum::Player>(); }

void SensitivityController::OnStart() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    engine::Slider* slider = sliderSensitivity.Get();
    if (store.HasKey(kSensitivityKey)) {
        currentSensitivity = store.GetFloat(kSensitivityKey);
        if (slider) slider->SetValue(currentSensitivity);
        // Read again: the slider's own change report may have set it.
        ApplyToPlayer();
    } else {
        store.SetFloat(kSensitivityKey, 1);
        if (slider) slider->SetValue(1);
        if (Kestrum::Player* p = player.Get()) p->Controls().SetMouseSensitivity(1);
    }
    // Comes after the slider is set, because the label is made from the slider's value and not
    // from currentSensitivity.
    ShowValue();
}

void SensitivityController::SetSensitivity() {
    // Without a slider the last value is kept, applied and stored again.
    if (engine::Slider* slider = sliderSensitivity.Get()) currentSensitivity = slider->Value();
    ShowValue();
    ApplyToPlayer();
    engine::PreferenceStore::Shared().SetFloat(kSensitivityKey, currentSensitivity);
}

void SensitivityController::ShowValue() {
    engine::Slider* slider = sliderSensitivity.Get();
    engine::UiText* text = textValue.Get();
    if (!slider || !text) return;
    char buffer[32];
    // Rounds the label only: 0.37 shows as "0.4" while 0.37 is stored and applied.
    std::snprintf(buffer, sizeof buffer, "%.1f", double(slider->Value()));
    text->SetText(buffer);
}

void SensitivityController::ApplyToPlayer() {
    if (Kestrum::Player* p = player.Get()) p->Controls().SetMouseSensitivity(currentSensitivity);
}
