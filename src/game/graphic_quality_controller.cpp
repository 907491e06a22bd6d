/*
 * Keeps the graphics level as one of three names in the preference store and turns it into the
 * platform's level number, which is the name's index in one shared table. On start the controller
 * copies the stored name onto its toggles and only then subscribes the handlers, which store a
 * level and apply it at once. The static functions need no controller: one writes a name, the
 * other reads it back and applies it.
 */
#include "game/graphic_quality_controller.h"

#include <algorithm>

#include "platform/app/application.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/toggle.h"

namespace {

constexpr const char* kQualityKey = "QualitySettings";
constexpr const char* kLevelNames[] = {"LOW", "MEDIUM", "HIGH"};

void Apply(int level) {
    GraphicQualityController::StoreLevel(level);
    engine::Application::SetQualityLevel(level);
}

}  // namespace

void GraphicQualityController::OnStart() {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    // With nothing stored yet, MEDIUM is written first, so the row has a level to show.
    if (!store.HasKey(kQualityKey)) store.SetString(kQualityKey, "MEDIUM");
    const std::string stored = store.GetString(kQualityKey);
    engine::Toggle* toggles[] = {toggle_QualityLow.Get(), toggle_QualityMedium.Get(), toggle_QualityHigh.Get()};
    for (int level = 0; level < 3; ++level) {
        // A stored text outside the table matches no level, and the toggles stay as they were.
        if (stored != kLevelNames[level]) continue;
        for (int i = 0; i < 3; ++i)
            if (toggles[i]) toggles[i]->SetIsOn(i == level);
    }
    // Added after the toggles were set, so setting them ran no handler.
    using Setter = void (GraphicQualityController::*)(bool);
    const Setter setters[] = {&GraphicQualityController::SetQualitySettings_LOW,
                              &GraphicQualityController::SetQualitySettings_MEDIUM,
                              &GraphicQualityController::SetQualitySettings_HIGH};
    for (int i = 0; i < 3; ++i)
        if (toggles[i]) toggles[i]->OnValueChanged.Subscribe(engine::Bind(this, setters[i]));
}

void GraphicQualityController::SetQualitySettings_LOW(bool) { Apply(0); }
void GraphicQualityController::SetQualitySettings_MEDIUM(bool) { Apply(1); }
void GraphicQualityController::SetQualitySettings_HIGH(bool) { Apply(2); }

void GraphicQualityController::StoreLevel(int level) {
    // The clamp keeps the table index valid: 5 stores HIGH and -1 stores LOW.
    engine::PreferenceStore::Shared().SetString(kQualityKey, kLevelNames[std::clamp(level, 0, 2)]);
}

void GraphicQualityController::ApplyStoredLevel() {
    const std::string stored = engine::PreferenceStore::Shared().GetString(kQualityKey);
    // No match, no call: the platform's level is then left as it is.
    for (int level = 0; level < 3; ++level)
        if (stored == kLevelNames[level]) engine::Application::SetQualityLevel(level);
}
