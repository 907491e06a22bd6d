// Kestrum::Modules::PlayerModule: the base of every player module (stamina,
// ladders, head bob, pick-up, push). A component on the player's object; the
// Player calls its hooks in its own frame, ordered by ExecutionOrder (equal
// orders keep the object's order).
//
// A module's Enabled is its own switch, separate from the engine's enabled
// flag of the component (Component::Enabled, which it hides here): a module
// whose component the engine disabled still gets its hooks while Enabled.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace Kestrum {
class Player;
}

namespace Kestrum::Modules {

class PlayerModule : public engine::Component {
public:
    bool Enabled() const { return enabled; }
    void SetEnabled(bool v) { enabled = v; }
    std::int32_t ExecutionOrder() const { return executionOrder; }
    void SetExecutionOrder(std::int32_t v) { executionOrder = v; }

    virtual void Initialize() {}
    virtual void BeforeUpdate() {}
    virtual void AfterUpdate() {}

    template <class V> void describe(V& v) {
        v.field("enabled", enabled);
        v.field("executionOrder", executionOrder);
    }

protected:
    // The Player on the same object, found on first read.
    Kestrum::Player* Player();
    // The Player's camera (its main settings' Camera).
    engine::SceneObject* Camera();

    // The named input as the Player reads it (the virtual-input layer: the
    // devices plus what the on-screen controls and the autoplay bot press),
    // raw or smoothed as the Player's controls say; 0 / false while they
    // are off.
    float GetAxis(std::string_view axisName);
    float GetAxisRaw(std::string_view axisName);
    float GetCurrentAxis(std::string_view axisName);
    bool GetButton(std::string_view buttonName);
    bool GetButtonDown(std::string_view buttonName);

private:
    bool ControlsEnabled();

    bool enabled = true;
    std::int32_t executionOrder = 0;  // lower runs first
    engine::Ref<Kestrum::Player> player;
};

}  // namespace Kestrum::Modules
