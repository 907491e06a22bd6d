// Head bob, object pick-up, rigid-body push and moving platforms, on the
// controller test level.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "player/modules/bob_module.h"
#include "player/modules/pick_up_module.h"
#include "player/modules/platform.h"
#include "player/modules/rigidbody_push_module.h"
#include "player/modules/rotate.h"
#include "player_fixture.h"

namespace {

using engine::Vector3;
namespace level = controller_test_level;

class ModulesTest : public PlayerFixture {
protected:
    // Modules must exist when the Player starts: add, then run the first frame.
    template <class M> M& AddModule() {
        M& m = playerObject->AddComponent<M>();
        return m;
    }
    engine::SceneObject& Camera() { return *player->Main().Camera(); }
    engine::SceneObject& Crate(Vector3 at, float mass, bool kinematic = false) {
        engine::SceneObject& o = engine.CreateObject("Crate");
        o.GetTransform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().size = Vector3(0.5f);
        auto& body = o.AddComponent<engine::RigidBody>();
        body.mass = mass;
        body.isKinematic = kinematic;
        return o;
    }
};

TEST_F(ModulesTest, BobFadesWithTheGroundAndOnlyFastLandingsDip) {
    auto& bob = AddModule<Kestrum::Modules::BobModule>();
    engine.Run(30, kDt);
    // Standing still: no bob time, flat default curves leave the camera alone.
    EXPECT_FLOAT_EQ(bob.BobTime(), 0.0f);
    EXPECT_NEAR(Camera().GetTransform().LocalPosition().y, 1.5f, 1e-4f);
    EXPECT_NEAR(bob.BobGlobalMult(), 1.0f, 0.01f);

    // A small hop lands slowly (under 1 m/s): no dip. A drop from the ledge dips.
    player->Movement().Jump().SetPower(0.8f);
    Press("Jump", true);
    engine.Step(kDt);
    Press("Jump", false);
    float minMult = 1;
    for (int i = 0; i < 60; ++i) {
        engine.Step(kDt);
        minMult = std::min(minMult, bob.BobGlobalMult());
        EXPECT_FLOAT_EQ(bob.TargetLandingBobY(), 0.0f);
    }
    EXPECT_LT(minMult, 0.95f);  // faded out in the air...
    EXPECT_GT(minMult, 0.0f);   // ...over several frames, not at once

    PlaceAt(level::kLedgeTop, 20);
    player->SetTargetLookAngles({180, 0});
    Hold("Vertical", 1);
    bool dipped = false;
    for (int i = 0; i < 90 && !dipped; ++i) {
        engine.Step(kDt);
        dipped = bob.TargetLandingBobY() > 4.5f;
    }
    EXPECT_TRUE(dipped);
    engine.Step(kDt);
    // The applied dip tilts the camera down (negative pitch read back as a
    // positive angle about x).
    EXPECT_GT(bob.CurLandingBobY(), 0.0f);

    // A long frame makes the fade jump to its goal.
    engine.Step(0.2f);
    EXPECT_FLOAT_EQ(bob.BobGlobalMult(), player->IsGrounded() ? 1.0f : 0.0f);
}

TEST_F(ModulesTest, BobDebugKeyLogsTremer) {
    AddModule<Kestrum::Modules::BobModule>();
    engine.Step(kDt);
    engine::LogCapture log;
    input.ReportKey(engine::KeyCode::G, true);
    engine.Step(kDt);
    EXPECT_EQ(log.Count("Tremer"), 1);
}

TEST_F(ModulesTest, PickUpTakesOnlyLightLooseBodiesWithinReach) {
    auto& pick = AddModule<Kestrum::Modules::PickUpModule>();
    engine.Step(kDt);
    const Vector3 ahead = Camera().GetTransform().Position() + Vector3(0, 0, 1.5f);
    struct Case {
        const char* what;
        Vector3 at;
        float mass;
        bool kinematic;
        bool taken;
    } cases[] = {
        {"kinematic", ahead, 1, true, false},
        {"too heavy", ahead, 5.01f, false, false},
        {"exactly the limit", ahead, 5, false, true},
        {"out of reach", ahead + Vector3(0, 0, 1.0f), 1, false, false},
    };
    for (const Case& c : cases) {
        engine::SceneObject& crate = Crate(c.at, c.mass, c.kinematic);
        crate.GetComponent<engine::RigidBody>()->useGravity = false;
        input.ScriptButton("Pick Up", true);
        engine.Step(kDt);
        input.ScriptButton("Pick Up", false);
        EXPECT_EQ(pick.Target() != nullptr, c.taken) << c.what;
        if (pick.Target()) {  // let it go again
            input.ScriptButton("Pick Up", true);
            engine.Step(kDt);
            input.ScriptButton("Pick Up", false);
            EXPECT_EQ(pick.Target(), nullptr);
        }
        engine.DestroyImmediate(&crate);
        engine.Step(kDt);
    }
}

// The pick-up button from a key or from an on-screen button and the bot
// (the virtual-input layer); it works with the player's controls off, but
// not while the game is paused behind a panel or an advertisement.
TEST_F(ModulesTest, PickUpAnswersKeysTouchAndTheBotButNotAPausedGame) {
    auto& pick = AddModule<Kestrum::Modules::PickUpModule>();
    engine.Step(kDt);
    engine::VirtualInput& layer = engine::VirtualInput::Get();
    for (bool touch : {false, true})
        for (const char* state : {"playing", "controls off", "paused"}) {
            const std::string where = std::string(touch ? "touch" : "key") + ", " + state;
            player->Controls().SetControlsEnabled(std::string(state) == "playing");
            layer.SetGamePaused(std::string(state) == "paused");
            engine::SceneObject& crate = Crate(Camera().GetTransform().Position() + Vector3(0, 0, 1.5f), 1);
            crate.GetComponent<engine::RigidBody>()->useGravity = false;
            const auto press = [&](bool held) {
                if (touch) layer.SetVirtualButton("Pick Up", held);
                else input.ScriptButton("Pick Up", held);
            };
            press(true);
            engine.Step(kDt);
            press(false);
            EXPECT_EQ(pick.Target() != nullptr, std::string(state) != "paused") << where;
            // Nor is a carried body let go behind the pause.
            if (pick.Target()) {
                layer.SetGamePaused(true);
                press(true);
                engine.Step(kDt);
                press(false);
                EXPECT_NE(pick.Target(), nullptr) << where << ": let go behind the pause";
                layer.SetGamePaused(false);
                press(true);
                engine.Step(kDt);
                press(false);
                EXPECT_EQ(pick.Target(), nullptr) << where;
            }
            engine.DestroyImmediate(&crate);
            engine.Step(kDt);
        }
    layer.SetGamePaused(false);
}

TEST_F(ModulesTest, CarriedBodyIsPulledAtFivePerMetreAndTurnsTheShortWay) {
    auto& pick = AddModule<Kestrum::Modules::PickUpModule>();
    engine.Step(kDt);
    engine::SceneObject& crate = Crate(Camera().GetTransform().Position() + Vector3(0, 0, 1.0f), 1);
    auto* body = crate.GetComponent<engine::RigidBody>();
    body->useGravity = false;
    input.ScriptButton("Pick Up", true);
    engine.Step(kDt);
    input.ScriptButton("Pick Up", false);
    ASSERT_EQ(pick.Target(), body);
    // Exactly lined up with the wanted rotation: a turn of nothing has no
    // axis, and no velocity is set in that frame.
    EXPECT_FLOAT_EQ(engine::Length(body->Velocity()), 0.0f);

    // Turned 190 degrees away from the wanted rotation: taken as -170 the
    // other way round; and 1 m short of the hold point, pulled at 5 m/s.
    crate.GetTransform().SetRotation(engine::Euler(0, 190, 0));
    engine.Step(kDt);
    EXPECT_NEAR(body->AngularVelocity().y, 0.9f * (170.0f * engine::kDeg2Rad) * 5.0f, 1e-3f);
    EXPECT_NEAR(body->Velocity().z, 5.0f, 0.1f);

    // A turn so small that the spin's squared length is at most 0.05: none.
    body->SetAngularVelocity(Vector3(0.0f));
    crate.GetTransform().SetRotation(engine::Euler(0, 1, 0));
    engine.Step(kDt);
    EXPECT_FLOAT_EQ(engine::Length(body->AngularVelocity()), 0.0f);
}

TEST_F(ModulesTest, WalkingIntoACratePushesItWithTenTimesThePlanarSpeed) {
    auto& push = AddModule<Kestrum::Modules::RigidbodyPushModule>();
    (void)push;
    engine::SceneObject& crate = Crate({0, 0.25f, 1.2f}, 2);
    auto* body = crate.GetComponent<engine::RigidBody>();
    float largest = 0;
    player->CollisionDetected.Subscribe([&](const engine::CapsuleContact& hit) {
        if (hit.rigidBody.Get() == body) {
            Vector3 f = player->FinalMovement();
            largest = std::max(largest, engine::Length(Vector3(f.x, 0, f.z)) * 10.0f);
        }
    });
    Hold("Vertical", 1);
    const Vector3 start = crate.GetTransform().Position();
    engine.Run(90, kDt);
    EXPECT_GT(largest, 10.0f);  // walking speed 3.5 m/s: 35 N at the contact
    EXPECT_GT(crate.GetTransform().Position().z - start.z, 0.05f);
}

TEST_F(ModulesTest, PlatformSwingsWithTheGameClockAndRotateTurnsPerFrame) {
    engine::SceneObject* platformObject = engine.Find("Platform");
    auto& platform = platformObject->AddComponent<Kestrum::Platform>();
    engine.Run(10, kDt);
    const Vector3 still = platformObject->GetTransform().Position();
    engine.Run(30, kDt);
    EXPECT_NEAR(engine::Distance(still, platformObject->GetTransform().Position()), 0.0f, 1e-6f);

    // Frequency 1: velocity = Movement × 1.414 × sin(π t): it reverses every second.
    platform.Movement = Vector3(1, 0, 0);
    auto* body = platformObject->GetComponent<engine::RigidBody>();
    int reversals = 0;
    float lastSign = 0;
    for (int i = 0; i < 300; ++i) {  // 5 s
        engine.Step(kDt);
        float v = body->Velocity().x;
        if (std::fabs(v) < 0.05f) continue;
        float sign = v > 0 ? 1.0f : -1.0f;
        if (lastSign != 0 && sign != lastSign) ++reversals;
        lastSign = sign;
    }
    EXPECT_GE(reversals, 4);
    EXPECT_LE(reversals, 5);
    EXPECT_LE(std::fabs(body->Velocity().x), 1.4142135f + 1e-3f);

    engine::SceneObject& spinner = engine.CreateObject("Spinner");
    auto& r = spinner.AddComponent<rotate>();
    r.XSpeed = r.ZSpeed = 0;
    engine.Run(60, kDt);
    EXPECT_NEAR(spinner.GetTransform().EulerAnglesWorld().y, 120.0f, 1e-2f);
}

TEST_F(ModulesTest, APlatformSlidingIntoAStandingPlayerPushesIt) {
    engine::SceneObject& wall = engine.CreateObject("Pusher");
    wall.GetTransform().SetPosition({-1.0f, 0.8f, 0});
    wall.AddComponent<engine::BoxCollider>().size = Vector3(0.4f, 1.6f, 2);
    wall.AddComponent<engine::RigidBody>().isKinematic = true;
    auto& platform = wall.AddComponent<Kestrum::Platform>();
    platform.Movement = Vector3(3, 0, 0);
    platform.Frequency = 0.25f;  // slow: moves toward +x for the first 4 s
    const float x0 = Position().x;
    engine.Run(150, kDt);
    EXPECT_GT(Position().x - x0, 0.3f);
}

}  // namespace
