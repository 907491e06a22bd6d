// The line-of-sight sensor against real colliders: range, view cone, walls
// that hide all or part of the target, the owner's own body and the
// target's own colliders (never in the way), triggers, and inactive sensors
// or targets.
#include <gtest/gtest.h>

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/sensors/line_of_sight_sensor.h"

namespace engine {
namespace {

class SensorTest : public testing::Test {
protected:
    void SetUp() override {
        // The watcher: a 2.8 m body whose collider wraps the eye, which sits
        // on a child 2.5 m up looking along +z.
        watcher.AddComponent<BoxCollider>().size = {1.0f, 2.8f, 1.0f};
        watcher.GetComponent<BoxCollider>()->center = {0, 1.4f, 0};
        SceneObject& head = watcher.CreateChild("Head");
        head.GetTransform().SetLocalPosition({0, 2.5f, 0});
        head.AddComponent<BoxCollider>().size = {0.6f, 0.6f, 0.6f};
        sensor = &head.AddComponent<LineOfSightSensor>();
        sensor->range = 15;
        sensor->fieldOfView = 120;
        // The target stands 10 m ahead, a capsule from its feet up.
        target.GetTransform().SetPosition({0, 0, 10});
        auto& body = target.AddComponent<CapsuleCollider>();
        body.radius = 0.35f;
        body.height = 1.7f;
        body.center = {0, 0.85f, 0};
    }

    SceneObject& Box(const char* name, Vector3 centre, Vector3 size) {
        SceneObject& o = engine.CreateObject(name);
        o.GetTransform().SetPosition(centre);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }

    Engine engine;
    PhysicsWorld& world = PhysicsWorld::Of(engine);
    SceneObject& watcher = engine.CreateObject("Watcher");
    SceneObject& target = engine.CreateObject("Target");
    LineOfSightSensor* sensor = nullptr;
};

TEST_F(SensorTest, SeesWhatIsInRangeInsideTheConeAndInClearLine) {
    struct Case {
        const char* what;
        Vector3 targetAt;
        float fieldOfView;
        bool seen;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0, 10}, 120, true},
        {"beyond the range", {0, 0, 16}, 120, false},
        {"close by, below the eye", {0, 0, 1.5f}, 120, true},
        {"to the side, inside the cone", {8, 0, 6}, 120, true},
        {"to the side, outside a narrow cone", {8, 0, 6}, 60, false},
        {"behind", {0, 0, -8}, 120, false},
        {"behind, all around", {0, 0, -8}, 360, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target.GetTransform().SetPosition(c.targetAt);
        sensor->fieldOfView = c.fieldOfView;
        EXPECT_EQ(sensor->Detects(target), c.seen);
    }
}

TEST_F(SensorTest, WallsHideTheTargetUnlessOnePointStaysInSight) {
    struct Case {
        const char* what;
        float wallHeight;
        bool seen;
    };
    // The wall stands 1 m before the target, 4 m wide: there the line from
    // the eye (2.5 m up) to the target's feet passes 0.25 m up, to its
    // points at 0.5 and 1.5 m 0.7 and 1.6 m up.
    const Case cases[] = {
        {"no wall", 0, true},
        {"a kerb hides the feet only", 0.3f, true},
        {"a low wall hides the lower point only", 1.2f, true},
        {"a wall as high as the eye hides both", 2.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* wall = nullptr;
        if (c.wallHeight > 0) wall = &Box("Wall", {0, c.wallHeight * 0.5f, 9}, {4, c.wallHeight, 0.3f});
        EXPECT_EQ(sensor->Detects(target), c.seen);
        if (wall) engine.DestroyImmediate(wall);
    }

    // Aiming only at the feet, the kerb is enough to hide the target.
    sensor->targetHeights = {0.0f};
    SceneObject& kerb = Box("Kerb", {0, 0.15f, 9}, {4, 0.3f, 0.3f});
    EXPECT_FALSE(sensor->Detects(target));
    engine.DestroyImmediate(&kerb);
    EXPECT_TRUE(sensor->Detects(target));
}

TEST_F(SensorTest, OnlyTheOwnersOwnCollidersAndTheTargetsAreSeenThrough) {
    // Someone else's body right in front of the eye blocks.
    SceneObject& stranger = Box("Stranger", {0, 2.2f, 1.0f}, {1.5f, 1.5f, 0.4f});
    EXPECT_FALSE(sensor->Detects(target));
    engine.DestroyImmediate(&stranger);

    // A part of the owner in front of the eye does not.
    SceneObject& arm = watcher.CreateChild("Arm");
    arm.GetTransform().SetLocalPosition({0, 2.2f, 1.0f});
    arm.AddComponent<BoxCollider>().size = {1.5f, 1.5f, 0.4f};
    EXPECT_TRUE(sensor->Detects(target));

    // With the owner named as the head alone, the body and the arm block.
    sensor->owner = &sensor->Object();
    EXPECT_FALSE(sensor->Detects(target));
    sensor->owner = nullptr;

    // A part of the target (a shield held out in front) is the target.
    SceneObject& shield = target.CreateChild("Shield");
    shield.GetTransform().SetLocalPosition({0, 1.0f, -0.8f});
    shield.AddComponent<BoxCollider>().size = {1.5f, 2.0f, 0.1f};
    EXPECT_TRUE(sensor->Detects(target));

    // A trigger volume in the way hides nothing; a layer left out of the
    // mask blocks nothing.
    SceneObject& trigger = Box("Trigger", {0, 1.5f, 5}, {6, 3, 1});
    trigger.GetComponent<BoxCollider>()->isTrigger = true;
    EXPECT_TRUE(sensor->Detects(target));
    trigger.GetComponent<BoxCollider>()->isTrigger = false;
    EXPECT_FALSE(sensor->Detects(target));
    trigger.SetLayer(5);
    sensor->layerMask = ~(1u << 5);
    EXPECT_TRUE(sensor->Detects(target));
}

TEST_F(SensorTest, AnInactiveSensorOrTargetIsNotSeen) {
    ASSERT_TRUE(sensor->Detects(target));
    sensor->SetEnabled(false);
    EXPECT_FALSE(sensor->Detects(target));
    sensor->SetEnabled(true);
    target.SetActive(false);
    EXPECT_FALSE(sensor->Detects(target));
    target.SetActive(true);
    EXPECT_TRUE(sensor->Detects(target));
    sensor->range = 0;
    EXPECT_FALSE(sensor->Detects(target));
}

TEST(SensorSceneTest, ReadsItsSettingsFromAScene) {
    Engine engine;
    RegisterSensorComponents(engine.Registry());
    ASSERT_TRUE(engine.Scenes().LoadFromText("Level", R"({ "name": "Level", "objects": [
        { "name": "Eye", "components": [ { "type": "LineOfSightSensor", "range": 7.5, "fieldOfView": 90,
          "eyeOffset": [0, 1, 0], "targetHeights": [1.2], "owner": "Eye" } ] } ] })",
                                             "level.json"));
    auto* sensor = engine.Find("Eye")->GetComponent<LineOfSightSensor>();
    ASSERT_NE(sensor, nullptr);
    EXPECT_FLOAT_EQ(sensor->range, 7.5f);
    EXPECT_FLOAT_EQ(sensor->fieldOfView, 90);
    EXPECT_EQ(sensor->EyePosition(), Vector3(0, 1, 0));
    ASSERT_EQ(sensor->targetHeights.size(), 1u);
    EXPECT_EQ(sensor->owner.Get(), engine.Find("Eye"));
}

}  // namespace
}  // namespace engine
