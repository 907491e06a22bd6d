/*
 * Moves and tilts the camera from two separate states: a curve clock driven by planar speed, and a
 * landing dip that chases a decaying target. Both advance even without a camera, since just the
 * writes to its transform test for one.
 */
#include "player/modules/bob_module.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/input/input_manager.h"
#include "platform/scene/engine.h"
#include "player/player.h"

namespace Kestrum::Modules {

void BobModule::AfterUpdate() {
    const float dt = engine::Time().deltaTime;
    WalkingBob(dt);
    LandingDip(dt);
    // Debug key, read from the engine's own input.
    if (engine::InputManager::Get().GetKeyDown(engine::KeyCode::G)) {
        engine::LogInfo("Tremer");
        AddPitch(curLandingBobY);
    }
}

void BobModule::WalkingBob(float dt) {
    Kestrum::Player& p = *Player();
    const float fullSpeed = p.Movement().Speed() * p.Movement().Sprint().SpeedMultiplier();
    // A full speed of 0 gives no range to measure against, so it counts as standing still. With a
    // full speed of 8, moving at 4 gives 0.5.
    normalizedSpeed = fullSpeed == 0 ? 0.0f : engine::InverseLerp(0.0f, fullSpeed, engine::Length(p.PlanarVelocity()));
    const float goal = p.IsGrounded() ? 1.0f : 0.0f;
    // Closes a share of the gap each frame: dt 0.02 takes 0 to 0.2, then 0.36. The cap at 1 keeps
    // a long frame from overshooting.
    bobGlobalMult += (goal - bobGlobalMult) * std::min(dt * 10.0f, 1.0f);
    const float x = BobX.Evaluate(bobTime);
    const float y = BobY.Evaluate(bobTime);
    if (engine::SceneObject* camera = Camera()) {
        engine::Transform& t = camera->GetTransform();
        const engine::Vector3 offset =
            engine::Vector3(x * BobAmplitude * bobGlobalMult, y * BobAmplitude * bobGlobalMult, 0.0f) * normalizedSpeed;
        // Along the camera's own axes.
        t.SetPosition(t.Position() + engine::Rotate(t.Rotation(), offset));
    }
    // Scaled by speed, so the curve position freezes while the player stands.
    bobTime += dt * normalizedSpeed * BobSpeed;
}

void BobModule::LandingDip(float dt) {
    Kestrum::Player& p = *Player();
    if (p.JustLanded() && engine::Length(p.OldVelocity()) > 1.0f) targetLandingBobY = LandingBobAmplitude;
    curLandingBobY += (targetLandingBobY - curLandingBobY) * std::min(LandingBobLerpSpeed * dt, 1.0f);
    // With the defaults the target falls 10 degrees per second, from 5 to 0 in half a second,
    // while the applied dip lags behind it.
    if (targetLandingBobY > 0)
        targetLandingBobY = std::max(targetLandingBobY - LandingBobSpeed * LandingBobAmplitude * dt, 0.0f);
    AddPitch(curLandingBobY);
}

void BobModule::Tremer() { LandingDip(engine::Time().deltaTime); }

void BobModule::AddPitch(float degrees) {
    engine::SceneObject* camera = Camera();
    if (!camera) return;
    engine::Transform& t = camera->GetTransform();
    // A positive angle about x tilts the view down. Rotating about the local
    // x axis adds to the pitch whatever its current value.
    t.SetLocalRotation(t.LocalRotation() * engine::AngleAxis(degrees, {1, 0, 0}));
}

}  // namespace Kestrum::Modules
