// Air drops: the plane's aim and height, the 0.2 m release window against
// its speed and life time, the special drop's target, and the P and O keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/air_drop_controller.h"
#include "items/plane_behaviour.h"
#include "platform/input/input_manager.h"
#include "platform/scene/engine.h"
#include "platform/scene/object_template.h"

namespace {

using engine::Vector3;

// Marks the crates so the test can count them.
class CrateMarker : public engine::Component {};

// Speed and life time are captured by value, because the builder runs later, when the controller
// makes a plane, long after this function's arguments are gone.
engine::ObjectTemplate PlaneTemplate(float speed, float life) {
    return engine::ObjectTemplate("Plane", [speed, life](engine::Engine&) {
        auto o = std::make_unique<engine::SceneObject>("Plane");
        auto& p = o->AddComponent<PlaneBehaviour>();
        p.speed = speed;
        p.timeToDestroy = life;
        return o;
    });
}

// The name is used twice: the template's name shows which drop a plane carries, and the object's
// name shows which crate was really released.
engine::ObjectTemplate CrateTemplate(std::string name) {
    return engine::ObjectTemplate(name, [name](engine::Engine&) {
        auto o = std::make_unique<engine::SceneObject>(name);
        o->AddComponent<CrateMarker>();
        return o;
    });
}

// With a single entry, a single point and a single ordinary crate, the result is known whichever
// list element the controller picks. The plane template is left to the tests, since each needs its
// own speed and life time.
class AirDropTest : public testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60;

    void SetUp() override {
        engine::SceneObject& entry = engine.CreateObject("Entry");
        // The entry is pitched and rolled on purpose: a plane that simply kept this rotation would
        // not fly level along +x.
        entry.GetTransform().SetPositionAndRotation({0, 20, 0}, engine::Euler(30, 200, 10));
        engine::SceneObject& point = engine.CreateObject("Drop Point");
        // At 0.5 m per frame the plane stops at 10.0 and 10.5, and 10.25 is 0.25 m from both, just
        // outside the 0.2 m window.
        point.GetTransform().SetPosition({10.25f, 0, 0});
        player = &engine.CreateObject("Player");
        player->GetTransform().SetPosition({-3, 1, 4});
        drops = &engine.CreateObject("Air Drops").AddComponent<AirDropController>();
        drops->positionsToSpawn = {&entry};
        drops->pointsToDrop = {&point};
        drops->drops = {CrateTemplate("Crate")};
        drops->specialDrop = CrateTemplate("Special Crate");
        drops->player = player;
    }
    // Gives null when no plane is left, which the tests use to check its removal.
    PlaneBehaviour* Plane() const { return engine.FindObjectOfType<PlaneBehaviour>(); }
    std::vector<engine::SceneObject*> Crates() const {
        std::vector<engine::SceneObject*> out;
        // Only root objects are searched, so a crate that hung below the plane would not be
        // counted.
        for (const auto& root : engine.Roots())
            if (root->GetComponent<CrateMarker>()) out.push_back(root.get());
        return out;
    }

    engine::Engine engine;
    engine::SceneObject* player = nullptr;
    AirDropController* drops = nullptr;
};

TEST_F(AirDropTest, ThePlaneFlysLevelTowardThePointAtItsOwnHeight) {
    drops->plane = PlaneTemplate(6, 10);
    drops->SpawnPlane();
    PlaneBehaviour* plane = Plane();
    ASSERT_NE(plane, nullptr);
    // The target takes x and z from the drop point but its height from the plane, so the point's 0
    // becomes 20.
    EXPECT_EQ(plane->pointToDrop, Vector3(10.25f, 20, 0));
    Vector3 forward = plane->GetTransform().Forward();
    EXPECT_NEAR(forward.x, 1, 1e-5f);
    EXPECT_NEAR(forward.y, 0, 1e-5f);
    EXPECT_NEAR(plane->GetTransform().Position().y, 20, 1e-5f);
}

TEST_F(AirDropTest, TheCrateFallsOnlyIfSomeFrameFindsThePlaneWithinTheWindow) {
    struct Case {
        float speed;  // m/s; 6 is 0.1 m per frame, 30 is 0.5 m per frame
        float life;   // s
        bool drops;
    } cases[] = {
        {6, 3, true},    // reaches 10.25 m after about 1.7 s
        {30, 3, false},  // passes at 10.0 and 10.5 m: never within 0.2 m
        {6, 1, false},   // removed after 6 m of flight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", life " + std::to_string(c.life));
        drops->plane = PlaneTemplate(c.speed, c.life);
        drops->SpawnPlane();
        // About 210 frames, which outlasts the longest life time of 3 s, so even a plane that
        // never drops is gone when the checks run.
        engine.Run(int(3.5f / kDt));
        EXPECT_EQ(Plane(), nullptr) << "the plane is removed after its life time";
        std::vector<engine::SceneObject*> crates = Crates();
        // At 0.1 m per frame the slow plane is inside the window for several frames in a row, yet
        // exactly one crate may appear.
        ASSERT_EQ(crates.size(), c.drops ? 1u : 0u);
        if (c.drops) {
            const engine::Transform& t = crates[0]->GetTransform();
            // The crate starts where the plane is at release, which can be off the point by up to
            // the window's width. It has no rigid body, so it is still at height 20, and it does
            // not take over the plane's heading.
            EXPECT_NEAR(t.Position().x, 10.25f, PlaneBehaviour::kDropDistance);
            EXPECT_NEAR(t.Position().y, 20, 1e-4f);
            EXPECT_EQ(t.Rotation(), engine::QuaternionIdentity());
            // The cases share one engine, so a crate left here would be counted in the next case.
            engine.DestroyImmediate(crates[0]);
        }
    }
}

TEST_F(AirDropTest, TheSpecialDropAimsWhereThePlayerStoodWhenThePlaneWasMade) {
    drops->plane = PlaneTemplate(10, 10);
    drops->Special_SpawnPlane();
    // Moving the player once the plane exists shows that the aim is a stored point and does not
    // follow the player.
    player->GetTransform().SetPosition({30, 1, 30});
    PlaneBehaviour* plane = Plane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->pointToDrop, Vector3(-3, 20, 4));
    EXPECT_EQ(plane->drop.Name(), "Special Crate");
    // Facing the player horizontally: (-3, 4) is 5 m away.
    Vector3 forward = plane->GetTransform().Forward();
    EXPECT_NEAR(forward.x, -0.6f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.8f, 1e-5f);
    // 60 frames at 10 m/s cover 10 m, twice the distance. A frame covers about 0.17 m, so one of
    // them is sure to fall within 0.2 m of the target.
    engine.Run(60);
    ASSERT_EQ(Crates().size(), 1u);
    EXPECT_EQ(Crates()[0]->Name(), "Special Crate");
}

TEST_F(AirDropTest, KeysPAndOStartOneDropEachPerPress) {
    // Planes that stand still and live for 100 s stay at the entry, out of reach of their targets,
    // so all of them can be counted at the end.
    drops->plane = PlaneTemplate(0, 100);
    engine::InputManager& input = engine::InputManager::Of(engine);
    // Lists the planes in the order of the roots. The checks rely on a newer plane coming after an
    // older one.
    auto planes = [&] {
        std::vector<PlaneBehaviour*> out;
        for (const auto& root : engine.Roots())
            if (auto* p = root->GetComponent<PlaneBehaviour>()) out.push_back(p);
        return out;
    };
    input.ReportKey(engine::KeyCode::P, true);
    engine.Run(3);  // held: one press
    ASSERT_EQ(planes().size(), 1u);
    EXPECT_EQ(planes()[0]->drop.Name(), "Crate");
    // Letting go of P and pressing O fall in the same frame: the total of two shows that the
    // release started no plane of its own.
    input.ReportKey(engine::KeyCode::P, false);
    input.ReportKey(engine::KeyCode::O, true);
    engine.Run(1);
    ASSERT_EQ(planes().size(), 2u);
    EXPECT_EQ(planes()[1]->drop.Name(), "Special Crate");
}

}  // namespace
