// ComfortRig: the comfort settings in a gameplay scene. On the gameplay
// interface, beside the game controller. At start and on every change of the
// settings it sets the player's camera field of view, head bob, crouch
// choice, the on-screen look gains and the settings panel's sensitivity
// slider, and routes the creature's music to the "Music" group. Each frame it
// runs the sprint toggle. When the game loses the player's attention (window
// focus, minimised, sent to the background) during play it opens the
// settings panel and pauses through the game controller, as the pause key
// does.
#pragma once

#include "platform/core/event.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace Kestrum {
class Player;
}
namespace engine {
class Slider;
class TouchControls;
}  // namespace engine

namespace comfort {

class ComfortRig : public engine::Component {
public:
    engine::Ref<Kestrum::Player> player;
    engine::Ref<engine::SceneObject> settingsPanel;
    engine::Ref<engine::TouchControls> touchControls;
    engine::Ref<engine::Slider> sensitivitySlider;  // the settings panel's

    // Applies the current settings to the scene (also run by Changed).
    void Apply();
    // What losing (false) or regaining (true) the player's attention does.
    void FocusChanged(bool focused);
    // The sprint toggle's state (pressing sprint flips it while the toggle
    // option is on).
    bool SprintLatched() const { return sprintLatched_; }

    template <class V> void describe(V& v) {
        engine::RequiredRef(v, "player", player);
        v.ref("settingsPanel", settingsPanel);
        v.ref("touchControls", touchControls);
        v.ref("sensitivitySlider", sensitivitySlider);
    }

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void SetSprint(bool latched);

    engine::SubscriptionId changed_ = 0, focus_ = 0;
    bool sprintLatched_ = false;
};

}  // namespace comfort
