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

#include "platform/input/input_manager.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace Kestrum {
class Player;
}
namespace engine {
class Button;
class UiText;
}  // namespace engine

class GameplayControls : public engine::Component {
public:
    engine::Ref<Kestrum::Player> player;
    engine::Ref<engine::SceneObject> settingsPanel;
    // The power-ups' interface buttons. The named input button of each
    // object's name clicks it, exactly as a tap does: nothing happens while
    // the button is not usable (a power-up still running).
    std::vector<engine::Ref<engine::Button>> powerUps;
    // On each power-up's icon, in the same order: its key, or its pad
    // button once the gamepad was used last; empty after a touch (fingers
    // tap the icon) and for a button bound to nothing.
    std::vector<engine::Ref<engine::UiText>> powerUpKeys;

    template <class V> void describe(V& v) {
        v.ref("player", player);
        v.ref("settingsPanel", settingsPanel);
        v.field("powerUps", powerUps);
        v.field("powerUpKeys", powerUpKeys);
        v.action("Resume", &GameplayControls::Resume);
    }

    // Back to play from the settings panel (its close button, the pad's B):
    // as the pause key does when the panel is up, and only then.
    void Resume();

protected:
    void OnUpdate() override;

private:
    void ShowPowerUpKeys();
    // Shows or hides the settings panel, pausing or resuming with it.
    void ShowPanel(bool open);
    // The frame Resume last closed the panel in: the pause key of that
    // frame (Escape, which goes back as B does) does not open it again.
    std::int64_t resumedFrame_ = -1;
    // What each hint shows: the input button's slot on the keyboard and on
    // the pad (made once: no allocation a frame), and the code and the kind
    // of label last written (a new text only when one of them changes; a
    // trigger's button has no code, and keeps its label).
    struct Hint {
        enum class Shown { None, Nothing, Key, Pad };
        engine::BindingSlot key, pad;
        int code = -2;
        Shown shown = Shown::None;
    };
    std::vector<Hint> hints_;
};
