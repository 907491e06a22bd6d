// LocalizationMainMenu: puts the main menu's texts in the current language
// when the menu starts (after the start-up's initializer has settled the
// language: it comes first on the menu's object) and when
// UpdateLocalization() is called (the language buttons, SetEnglish()), and
// has the difficulty description shown again in that language.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class UiText;
}
class SelectDifficultyController;

class LocalizationMainMenu : public engine::Component {
public:
    using Text = engine::Ref<engine::UiText>;
    Text playGame, runeLabel, rateUSButton, levelSelectionLabel, graphicQuality, low, medium, high, removeADS,
        selectDifficultyLabel, practice, easy, normal, hard, nightmare, startButton, settings, languages, loading;
    Text lockedLabel;  // the "locked" label over the second level's button
    Text quitButton;
    engine::Ref<SelectDifficultyController> difficultyController;

    void UpdateLocalization();
    void SetEnglish();

    template <class V> void describe(V& v) {
        v.ref("playGame", playGame);
        v.ref("runeLabel", runeLabel);
        v.ref("rateUSButton", rateUSButton);
        v.ref("levelSelectionLabel", levelSelectionLabel);
        v.ref("graphicQuality", graphicQuality);
        v.ref("low", low);
        v.ref("medium", medium);
        v.ref("high", high);
        v.ref("removeADS", removeADS);
        v.ref("selectDifficultyLabel", selectDifficultyLabel);
        v.ref("practice", practice);
        v.ref("easy", easy);
        v.ref("normal", normal);
        v.ref("hard", hard);
        v.ref("nightmare", nightmare);
        v.ref("startButton", startButton);
        v.ref("settings", settings);
        v.ref("languages", languages);
        v.ref("loading", loading);
        v.ref("lockedLabel", lockedLabel);
        v.ref("quitButton", quitButton);
        v.ref("difficultyController", difficultyController);
        v.action("UpdateLocalization", &LocalizationMainMenu::UpdateLocalization);
        v.action("SetEnglish", &LocalizationMainMenu::SetEnglish);
    }

protected:
    void OnStart() override { UpdateLocalization(); }
};
