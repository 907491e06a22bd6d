// Kestrum::Modules::BobModule: animates the first-person camera after the
// Player has placed it for the frame: a walking bob along the camera's right
// and up axes that follows two curves and grows with the planar speed, and a
// short downward dip after a landing. Both are added on top of the camera
// placement the Player sets afresh each frame, so nothing accumulates.
#pragma once

#include "platform/core/curve.h"
#include "player/player_module.h"

namespace Kestrum::Modules {

class BobModule : public PlayerModule {
public:
    float BobAmplitude = 0.1f;  // m
    float BobSpeed = 3;         // curve time per second at full speed
    engine::Curve BobX{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};  // time to right offset
    engine::Curve BobY{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};  // time to up offset
    float LandingBobAmplitude = 5;   // degrees
    float LandingBobSpeed = 2;       // amplitudes per second the dip target decays
    float LandingBobLerpSpeed = 5;   // per second the applied dip follows its target

    void AfterUpdate() override;
    // One landing-dip step, applied to the camera (bindable).
    void Tremer();

    float BobGlobalMult() const { return bobGlobalMult; }
    float BobTime() const { return bobTime; }
    float NormalizedSpeed() const { return normalizedSpeed; }
    float CurLandingBobY() const { return curLandingBobY; }
    float TargetLandingBobY() const { return targetLandingBobY; }

    template <class V> void describe(V& v) {
        PlayerModule::describe(v);
        v.field("BobAmplitude", BobAmplitude);
        v.field("BobSpeed", BobSpeed);
        v.field("BobX", BobX);
        v.field("BobY", BobY);
        v.field("LandingBobAmplitude", LandingBobAmplitude);
        v.field("LandingBobSpeed", LandingBobSpeed);
        v.field("LandingBobLerpSpeed", LandingBobLerpSpeed);
        v.action("Tremer", &BobModule::Tremer);
    }

private:
    void WalkingBob(float dt);
    void LandingDip(float dt);
    void AddPitch(float degrees);

    float bobGlobalMult = 0;    // 0..1: the bob fades in on the ground, out in the air
    float bobTime = 0;          // position on the curves; grows without bound
    float normalizedSpeed = 0;  // planar speed over the sprint speed, 0..1
    float curLandingBobY = 0;   // degrees applied this frame
    float targetLandingBobY = 0;
};

}  // namespace Kestrum::Modules
