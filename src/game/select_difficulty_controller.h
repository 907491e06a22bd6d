// SelectDifficultyController: the main menu's row of five difficulty
// toggles. Keeps the choice under "Difficulty" in the preferences and shows
// the chosen difficulty's description in the current language. Every visit
// to the menu starts again from Normal.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Toggle;
class UiText;
}  // namespace engine

class SelectDifficultyController : public engine::Component {
public:
    engine::Ref<engine::Toggle> toggle_Practice;
    engine::Ref<engine::Toggle> toggle_Easy;
    engine::Ref<engine::Toggle> toggle_Normal;
    engine::Ref<engine::Toggle> toggle_Hard;
    engine::Ref<engine::Toggle> toggle_Nightmare;
    engine::Ref<engine::UiText> difficultyDescription;

    // Store the difficulty and show its description; the argument is unused.
    void SetDifficulty_Practice(bool value);
    void SetDifficulty_Easy(bool value);
    void SetDifficulty_Normal(bool value);
    void SetDifficulty_Hard(bool value);
    void SetDifficulty_Nightmare(bool value);
    // Shows the stored difficulty's description again (after a language
    // change); an unknown stored text leaves the description as it is.
    void Update_Description();

    template <class V> void describe(V& v) {
        v.ref("toggle_Practice", toggle_Practice);
        v.ref("toggle_Easy", toggle_Easy);
        v.ref("toggle_Normal", toggle_Normal);
        v.ref("toggle_Hard", toggle_Hard);
        v.ref("toggle_Nightmare", toggle_Nightmare);
        v.ref("difficultyDescription", difficultyDescription);
        v.action("SetDifficulty_Practice", &SelectDifficultyController::SetDifficulty_Practice);
        v.action("SetDifficulty_Easy", &SelectDifficultyController::SetDifficulty_Easy);
        v.action("SetDifficulty_Normal", &SelectDifficultyController::SetDifficulty_Normal);
        v.action("SetDifficulty_Hard", &SelectDifficultyController::SetDifficulty_Hard);
        v.action("SetDifficulty_Nightmare", &SelectDifficultyController::SetDifficulty_Nightmare);
        v.action("Update_Description", &SelectDifficultyController::Update_Description);
    }

protected:
    void OnStart() override;

private:
    void Choose(const char* stored, const char* descriptionKey);
    void ShowDescription(const char* descriptionKey);
};
