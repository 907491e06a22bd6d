// GameplayControls: the desktop and gamepad buttons of a gameplay scene,
// turned into the same bound operations the on-screen controls call: fire
// held shoots every frame and its release releases the trigger; reload,
// switch weapon, use, medical kit; pause opens the settings panel (and pauses
// through the game controller) or closes it again. Reads the engine's named
// input ("Fire", "Reload", "Switch Weapon", "Interact", "Medkit", "Pause");
// everything but pause (and letting go of fire) is off while the player's
// controls are.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace Kestrum {
class Player;
}

class GameplayControls : public engine::Component {
public:
    engine::Ref<Kestrum::Player> player;
    engine::Ref<engine::SceneObject> settingsPanel;

    template <class V> void describe(V& v) {
        v.ref("player", player);
        v.ref("settingsPanel", settingsPanel);
    }

protected:
    void OnUpdate() override;
};
