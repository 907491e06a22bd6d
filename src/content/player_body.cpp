#include "content/player_body.h"

#include "platform/physics/capsule_controller.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"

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
