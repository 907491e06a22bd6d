// LocalizationGamePlay: puts a gameplay scene's settings and game-over texts
// in the current language when the scene starts.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class UiText;
}

// Holds references to the labels and has no state of its own; unlike the components that keep a
// revision, it has no per-frame update.
class LocalizationGamePlay : public engine::Component {
public:
    using Text = engine::Ref<engine::UiText>;
    // Several fields can show one text: MainMenu and MainMenu_GameOver both take the "MainMenu"
    // key.
    Text Sensitivity, JoystickConfiguration, JoystickConfiguration_Button, Restart, PlayAgain_GameOver, MainMenu,
        MainMenu_GameOver, JoystickConfigurationDiscription, graphicQuality, low, medium, high;

    // Hands each reference to the visitor together with its name. A field added above stays
    // unknown to visitors until it gets a line here.
    template <class V> void describe(V& v) {
        v.ref("Sensitivity", Sensitivity);
        v.ref("JoystickConfiguration", JoystickConfiguration);
        v.ref("JoystickConfiguration_Button", JoystickConfiguration_Button);
        v.ref("Restart", Restart);
        v.ref("PlayAgain_GameOver", PlayAgain_GameOver);
        v.ref("MainMenu", MainMenu);
        v.ref("MainMenu_GameOver", MainMenu_GameOver);
        v.ref("JoystickConfigurationDiscription", JoystickConfigurationDiscription);
        v.ref("graphicQuality", graphicQuality);
        v.ref("low", low);
        v.ref("medium", medium);
        v.ref("high", high);
    }

protected:
    void OnStart() override;
};
