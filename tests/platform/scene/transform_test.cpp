// Transforms in a hierarchy: world placement, direction transforms, caching.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"

namespace engine {
namespace {

// Each component is compared on its own with an absolute tolerance, since a quarter turn in floats
// leaves tiny residues where the exact answer is 0.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(TransformTest, ChildFollowsParentAndDirectionsIgnoreTranslation) {
    Engine engine;
    SceneObject& player = engine.CreateObject("Player");
    SceneObject& camera = player.CreateChild("Camera");
    camera.GetTransform().SetLocalPosition({0, 1.5f, 0});
    player.GetTransform().SetPosition({2, 0, 3});
    player.GetTransform().SetLocalEulerAngles({0, 90, 0});
    // The camera's offset lies along the yaw axis, so the player's turn leaves it alone: (0, 1.5,
    // 0) + (2, 0, 3). The same 90° yaw carries +z to +x.
    ExpectNear(camera.GetTransform().Position(), {2, 1.5f, 3});
    ExpectNear(camera.GetTransform().Forward(), {1, 0, 0});

    // Pitch down 30° on the camera: forward tilts below the horizon.
    camera.GetTransform().SetLocalEulerAngles({30, 0, 0});
    Vector3 f = camera.GetTransform().Forward();
    // A positive pitch looks down: y is -sin 30° = -0.5, and cos 30° ≈ 0.87 remains along x.
    EXPECT_NEAR(f.y, -0.5f, 1e-5f);
    EXPECT_GT(f.x, 0.8f);

    ExpectNear(player.GetTransform().TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(player.GetTransform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});
    // Unlike a direction, a point also takes the translation: (0, 0, 1) turns to (1, 0, 0), then
    // adding (2, 0, 3) gives (3, 0, 3).
    ExpectNear(player.GetTransform().TransformPoint({0, 0, 1}), {3, 0, 3});
    ExpectNear(player.GetTransform().InverseTransformPoint({3, 0, 3}), {0, 0, 1});

    // Scale stretches directions but not rotation.
    player.GetTransform().SetLocalScale({2, 2, 2});
    ExpectNear(player.GetTransform().TransformDirection({0, 0, 1}), {2, 0, 0});
    // The parent's scale also stretches the child's offset, so the height 1.5 becomes 3.
    ExpectNear(camera.GetTransform().Position(), {2, 3, 3});
}

TEST(TransformTest, WorldStampChangesOnlyWithPlacement) {
    Engine engine;
    SceneObject& parent = engine.CreateObject("P");
    SceneObject& child = parent.CreateChild("C");
    auto s0 = child.GetTransform().WorldStamp();
    EXPECT_EQ(child.GetTransform().WorldStamp(), s0);
    // Only the parent moves, yet the child's stamp must change, because its world placement
    // depends on the parent's.
    parent.GetTransform().SetPosition({1, 0, 0});
    auto s1 = child.GetTransform().WorldStamp();
    EXPECT_NE(s1, s0);
    EXPECT_EQ(child.GetTransform().WorldStamp(), s1);
    ExpectNear(child.GetTransform().Position(), {1, 0, 0});
}

TEST(TransformTest, SetWorldPositionUnderRotatedParent) {
    Engine engine;
    SceneObject& parent = engine.CreateObject("P");
    parent.GetTransform().SetPosition({5, 0, 0});
    parent.GetTransform().SetEulerAngles({0, 180, 0});
    SceneObject& child = parent.CreateChild("C");
    child.GetTransform().SetPosition({5, 0, 2});
    // World offset from the parent is (0, 0, 2); undoing the parent's half turn gives (0, 0, -2).
    ExpectNear(child.GetTransform().LocalPosition(), {0, 0, -2});
    child.GetTransform().SetRotation(QuaternionIdentity());
    // Cancelling the parent's yaw takes another half turn, which must read back as 180, since -180
    // would fail the comparison.
    ExpectNear(child.GetTransform().LocalEulerAngles(), {0, 180, 0});
}

}  // namespace
}  // namespace engine
