// Kestrum::Modules::LadderModule: climbing any object on the ladder layers.
// While the capsule touches a ladder at its sides on a vertical surface, the
// module replaces the Player's final movement for the frame (inside the
// Player's BeforeFinalMovement event): pushing into the ladder climbs up,
// pulling away climbs down, sideways moves along it, jump kicks off. It also
// pushes when the player lets go, gives a short grab push over the top, and
// plays a climbing sound at a rate that follows the climbing speed.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/scene/handle.h"
#include "player/player_module.h"

namespace Kestrum::Modules {

class LadderModule : public PlayerModule {
public:
    unsigned LadderLayerMask = 0;  // layers whose objects are ladders; none by default
    float ClimbSpeed = 3;          // m/s
    float ClimbStepTimer = 1;      // step interval scale of the climbing sound
    float GrabForceMultiplier = 5;
    float GrabDuration = 0.5f;  // s

    bool OnLadder() const { return onLadder_; }
    bool OnTopOfLadder() const { return onTopOfLadder_; }
    engine::Collider* CurrentLadderCollider() const { return currentLadderCollider_.Get(); }

    void Initialize() override;
    void AfterUpdate() override;
    void EmitLadderSound();

    template <class V> void describe(V& v) {
        PlayerModule::describe(v);
        v.field("LadderLayerMask", LadderLayerMask);
        v.field("ClimbSpeed", ClimbSpeed);
        v.field("ClimbStepTimer", ClimbStepTimer);
        v.field("GrabForceMultiplier", GrabForceMultiplier);
        v.field("GrabDuration", GrabDuration);
    }

protected:
    float StepTimer() const { return stepTimer_; }
    void SetStepTimer(float v) { stepTimer_ = v; }
    void SetOnLadder(bool v) { onLadder_ = v; }
    void SetOnTopOfLadder(bool v) { onTopOfLadder_ = v; }

private:
    void Player_BeforeFinalMovement(engine::Vector3 finalMovement);
    void DoLadderSteps();

    bool onLadder_ = false;
    bool onTopOfLadder_ = false;
    engine::Ref<engine::Collider> currentLadderCollider_;
    bool oldOnLadder = false;
    bool oldOnTopOfLadder = false;
    engine::Vector3 grabVelocity{0.0f};
    float grabTime = 0;
    engine::Vector3 impulseMovement{0.0f};
    float stepTimer_ = 0;
};

}  // namespace Kestrum::Modules
