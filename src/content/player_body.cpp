#include "content/player_body.h"

#include "audio/footstep_asset.h"
#include "platform/core/curve.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/layer_mask.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "player/modules/bob_module.h"
#include "player/modules/ladder_module.h"
#include "player/modules/pick_up_module.h"
#include "player/modules/rigidbody_push_module.h"
#include "player/modules/stamina_module.h"
#include "player/player.h"

namespace {

// The walking bob's shape: one dip of the view per step and one sway to
// each side per pair of steps, repeating. Curve time runs at BobSpeed per
// second at a sprint (7 m/s) and in proportion below it: 4 makes two dips a
// second at a walk (3.5 m/s), the walk's step rate. Offsets are fractions of
// BobAmplitude (0.1 m), scaled by the speed too: at a walk the view rises and
// falls 2.5 cm and sways 1.5 cm to each side.
void WalkingBob(Kestrum::Modules::BobModule& bob) {
    bob.BobSpeed = 4;
    // A sine through its keys: the slope at a crossing is amplitude x 2 pi / period.
    constexpr float kSway = 0.3f, kSwaySlope = kSway * 3.1415927f;  // period 2
    bob.BobX = engine::Curve{{0.0f, 0.0f, kSwaySlope, kSwaySlope},
                             {0.5f, kSway, 0.0f, 0.0f},
                             {1.0f, 0.0f, -kSwaySlope, -kSwaySlope},
                             {1.5f, -kSway, 0.0f, 0.0f},
                             {2.0f, 0.0f, kSwaySlope, kSwaySlope}};
    // Down at each footfall (a whole curve time apart), up between them.
    bob.BobY = engine::Curve{{0.0f, -0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f, 0.0f}, {1.0f, -0.5f, 0.0f, 0.0f}};
    for (engine::Curve* c : {&bob.BobX, &bob.BobY}) c->SetPostWrap(engine::CurveWrap::Loop);
}

}  // namespace

PlayerBody BuildPlayerBody(engine::SceneBuilder& b, const engine::Vector3& at, const engine::Quaternion& rotation) {
    engine::SceneObject& player = b.CreateObject("Player");
    player.SetTag("Player");
    if (int layer = engine::LayerFromName("Player"); layer >= 0) player.SetLayer(layer);
    player.GetTransform().SetPositionAndRotation(at, rotation);
    // Capsule: 0.35 m radius fits a 1 m door with room to spare; 0.3 m steps
    // climb stairs but not crates; 45° is the steepest walkable ramp.
    auto& capsule = player.AddComponent<engine::CapsuleController>();
    capsule.radius = 0.35f;
    capsule.height = 1.7f;
    capsule.center = engine::Vector3(0, 0.85f, 0);
    capsule.skinWidth = 0.02f;
    capsule.stepOffset = 0.3f;
    capsule.slopeLimit = 45;
    capsule.minMoveDistance = 0.0001f;

    engine::SceneObject& camera = player.CreateChild("Camera");
    camera.SetTag("MainCamera");
    camera.GetTransform().SetLocalPosition({0, 1.5f, 0});
    return {&player, &camera};
}

Kestrum::Player& AddFirstPersonController(const PlayerBody& body) {
    engine::SceneObject& player = *body.object;
    auto& controller = player.AddComponent<Kestrum::Player>();
    controller.Main().SetCamera(body.camera);
    if (auto asset = Kestrum::FootstepAsset::Find("Default")) controller.Footstep().SetAsset(asset);
    player.AddComponent<Kestrum::Modules::StaminaModule>();
    WalkingBob(player.AddComponent<Kestrum::Modules::BobModule>());
    player.AddComponent<Kestrum::Modules::LadderModule>().LadderLayerMask =
        engine::LayerBit(engine::LayerFromName("Ladder"));
    player.AddComponent<Kestrum::Modules::PickUpModule>();
    player.AddComponent<Kestrum::Modules::RigidbodyPushModule>();
    return controller;
}
