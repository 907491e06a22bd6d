/*
 * Turns five toggles into one stored word and one line of description. On start the store, the
 * text and the toggles are all set to Normal before the handlers are subscribed; from then on each
 * handler passes its own pair of texts to Choose(), which stores and shows them. The table serves
 * the way back, from a stored word to its description key, when the text has to be redrawn without
 * a new choice.
 */
#include "game/select_difficulty_controller.h"

#include "localization/localization_controller.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_text.h"

namespace {

constexpr const char* kDifficultyKey = "Difficulty";

struct Difficulty {
    // Has to equal the word that the matching handler passes to Choose(), as Update_Description()
    // compares the two exactly.
    const char* stored;
    const char* descriptionKey;
};
// In the order the stored text is compared.
constexpr Difficulty kDifficulties[] = {
    {"Practice", "Practice_Description"}, {"Easy", "Easy_Description"},           {"Normal", "Normal_Description"},
    {"Hard", "Hard_Description"},         {"Nightmare", "Nightmare_Description"},
};

}  // namespace

void SelectDifficultyController::OnStart() {
    // Written without looking at the old value, so the choice of an earlier visit is replaced
    // here.
    engine::PreferenceStore::Shared().SetString(kDifficultyKey, "Normal");
    ShowDescription("Normal_Description");
    const std::pair<engine::Toggle*, bool> initial[] = {
        {toggle_Practice.Get(), false}, {toggle_Easy.Get(), false},      {toggle_Normal.Get(), true},
        {toggle_Hard.Get(), false},     {toggle_Nightmare.Get(), false},
    };
    // A toggle that is not set in the scene is skipped, here and when subscribing, and the others
    // still work.
    for (auto [toggle, on] : initial)
        if (toggle) toggle->SetIsOn(on);
    // Added after the toggles were set, so setting them ran no handler.
    using Setter = void (SelectDifficultyController::*)(bool);
    const std::pair<engine::Toggle*, Setter> handlers[] = {
        {toggle_Practice.Get(), &SelectDifficultyController::SetDifficulty_Practice},
        {toggle_Easy.Get(), &SelectDifficultyController::SetDifficulty_Easy},
        {toggle_Normal.Get(), &SelectDifficultyController::SetDifficulty_Normal},
        {toggle_Hard.Get(), &SelectDifficultyController::SetDifficulty_Hard},
        {toggle_Nightmare.Get(), &SelectDifficultyController::SetDifficulty_Nightmare},
    };
    for (auto [toggle, setter] : handlers)
        if (toggle) toggle->OnValueChanged.Subscribe(engine::Bind(this, setter));
}

void SelectDifficultyController::SetDifficulty_Practice(bool) { Choose("Practice", "Practice_Description"); }
void SelectDifficultyController::SetDifficulty_Easy(bool) { Choose("Easy", "Easy_Description"); }
void SelectDifficultyController::SetDifficulty_Normal(bool) { Choose("Normal", "Normal_Description"); }
void SelectDifficultyController::SetDifficulty_Hard(bool) { Choose("Hard", "Hard_Description"); }
void SelectDifficultyController::SetDifficulty_Nightmare(bool) { Choose("Nightmare", "Nightmare_Description"); }

// Needs no table lookup, since the handler supplies both texts; a word stored here can be found
// again by Update_Description() only if the table has it.
void SelectDifficultyController::Choose(const char* stored, const char* descriptionKey) {
    engine::PreferenceStore::Shared().SetString(kDifficultyKey, stored);
    ShowDescription(descriptionKey);
}

void SelectDifficultyController::Update_Description() {
    const std::string stored = engine::PreferenceStore::Shared().GetString(kDifficultyKey);
    for (const Difficulty& d : kDifficulties)
        if (stored == d.stored) {
            ShowDescription(d.descriptionKey);
            return;
        }
}

// The key is not remembered anywhere: a later redraw works it out again from the stored word.
// Without a text element nothing is looked up.
void SelectDifficultyController::ShowDescription(const char* descriptionKey) {
    if (engine::UiText* text = difficultyDescription.Get())
        text->SetText(LocalizationController::Text(
            {"MainMenuScene", "LevelSelection_Panel", "Difficultyescription_Texts", descriptionKey}));
}
