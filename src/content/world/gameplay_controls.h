// GameplayControls: the desktop and gamepad buttons of a gameplay scene,
// turned into the same bound operations the on-screen controls call: fire
// held shoots every frame and its release releases the trigger; reload,
// switch weapon, use, medical kit; pause opens the settings panel (and pauses
// through the game controller) or closes it again. Reads the engine's named
// input ("Fire", "Reload", "Switch Weapon", "Interact", "Medkit", "Pause",
// and one button per power-up, named as its interface button's object:
// "Tracker" and so on); everything but pause (and letting go of fire) is off
// while the player's controls are, which covers the pause, death, the
// closing screen and a full-screen advertisement.
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace Kestrum {
class Player;
}
namespace engine {
class Button;
}

class GameplayControls : public engine::Component {
public:
    engine::Ref<Kestrum::Player> player;
    engine::Ref<engine::SceneObject> settingsPanel;
    // The power-ups' interface buttons. The named input button of each
    // object's name clicks it, exactly as a tap does: nothing happens while
    // the button is not usable (a power-up still running).
    std::vector<engine::Ref<engine::Button>> powerUps;

    template <class V> void describe(V& v) {
        v.ref("player", player);
        v.ref("settingsPanel", settingsPanel);
        v.field("powerUps", powerUps);
    }

protected:
    void OnUpdate() override;
};
