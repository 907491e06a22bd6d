// SensitivityController: on the player's object in each gameplay scene. The
// look-sensitivity slider of the settings panel: its value is shown with one
// decimal, stored under "Sensitivity" and written into the player's mouse
// sensitivity.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Slider;
class UiText;
}  // namespace engine
namespace Kestrum {
class Player;
}

class SensitivityController : public engine::Component {
public:
    engine::Ref<engine::Slider> sliderSensitivity;
    engine::Ref<engine::UiText> textValue;
    float currentSensitivity = 0;

    // Bound to the slider's value-changed event in the scene.
    void SetSensitivity();

    template <class V> void describe(V& v) {
        engine::RequiredRef(v, "sliderSensitivity", sliderSensitivity);
        v.ref("textValue", textValue);
        v.field("currentSensitivity", currentSensitivity);
        v.action("SetSensitivity", &SensitivityController::SetSensitivity);
    }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void ShowValue();
    void ApplyToPlayer();
    engine::Ref<Kestrum::Player> player;
};
