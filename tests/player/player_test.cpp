// The first-person controller on the controller test level, through the real
// capsule controller and the named input, at 60 frames per second.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/controller_test_level.h"
#include "player_fixture.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "player/player.h"
#include "player/player_module.h"

namespace {

using engine::Vector3;
namespace level = controller_test_level;
constexpr float kDt = 1.0f / 60.0f;

using PlayerTest = PlayerFixture;

TEST_F(PlayerTest, FreshPlayerHasTheDefaultsAndSettersClamp) {
    // This player is built on its own, with no scene object, capsule or first frame, so the checks
    // below see the constructed defaults. The player from the fixture serves only the last check,
    // which needs a real capsule.
    Kestrum::Player fresh;
    EXPECT_FLOAT_EQ(fresh.Main().Height(), 1.7f);
    EXPECT_FLOAT_EQ(fresh.Main().CameraHeight(), 1.5f);
    EXPECT_EQ(fresh.Main().Camera(), nullptr);
    EXPECT_FLOAT_EQ(fresh.Movement().Speed(), 3.5f);
    EXPECT_EQ(fresh.Movement().Crouch().CrouchToggle(),
              Kestrum::Player::MovementSettings::CrouchSettings::CrouchToggleOption::CrouchHoldOnly);
    EXPECT_FALSE(fresh.Movement().Jump().AutoJump());
    EXPECT_FALSE(fresh.Movement().Crouch().AllowCrouchJump());
    EXPECT_FLOAT_EQ(fresh.Controls().MouseSmoothing(), 0);
    EXPECT_EQ(fresh.Footstep().Asset(), nullptr);
    EXPECT_FLOAT_EQ(fresh.Movement().SlopeSpeedMultiplierCurve().Evaluate(0.75f), 0.5f);
    EXPECT_FLOAT_EQ(fresh.CameraExtras().PitchOffsetCurve().Evaluate(-90), 0.2f);

    struct Case {
        const char* what;
        float set;
        float expected;
        // Writes the value through the setter and reads it back through the getter. A plain
        // function pointer is enough because the lambdas capture nothing and get the player as an
        // argument.
        float (*apply)(Kestrum::Player&, float);
    };
    // Together the rows show both ends of two ranges, passes 1 to 8 and strength 0.0001 to 0.1.
    // Acceleration and deceleration stop at 0.0001 instead of reaching 0, while air acceleration
    // and volume may be 0 but not negative. Passes are whole numbers, cast to int and back, which
    // loses nothing at this size.
    const Case cases[] = {
        {"passes 0", 0, 1, [](Kestrum::Player& p, float v) { p.Collisions().SetContinuousCollisionDetectionPasses(int(v)); return float(p.Collisions().ContinuousCollisionDetectionPasses()); }},
        {"passes 20", 20, 8, [](Kestrum::Player& p, float v) { p.Collisions().SetContinuousCollisionDetectionPasses(int(v)); return float(p.Collisions().ContinuousCollisionDetectionPasses()); }},
        {"strength 1", 1, 0.1f, [](Kestrum::Player& p, float v) { p.Collisions().SetContinuousCollisionDetectionStrength(v); return p.Collisions().ContinuousCollisionDetectionStrength(); }},
        {"strength 0", 0, 0.0001f, [](Kestrum::Player& p, float v) { p.Collisions().SetContinuousCollisionDetectionStrength(v); return p.Collisions().ContinuousCollisionDetectionStrength(); }},
        {"acceleration 0", 0, 0.0001f, [](Kestrum::Player& p, float v) { p.Movement().SetAcceleration(v); return p.Movement().Acceleration(); }},
        {"deceleration 0", 0, 0.0001f, [](Kestrum::Player& p, float v) { p.Movement().SetDeceleration(v); return p.Movement().Deceleration(); }},
        {"air accelerate -5", -5, 0, [](Kestrum::Player& p, float v) { p.Movement().SetAirAccelerate(v); return p.Movement().AirAccelerate(); }},
        {"smoothing 1.5", 1.5f, 1, [](Kestrum::Player& p, float v) { p.Controls().SetMouseSmoothing(v); return p.Controls().MouseSmoothing(); }},
        {"volume -1", -1, 0, [](Kestrum::Player& p, float v) { p.Footstep().SetGlobalVolume(v); return p.Footstep().GlobalVolume(); }},
    };
    // The cases share one player. That is fine because a case reads its setting right after
    // writing it, so the order of the rows does not matter.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.apply(fresh, c.set), c.expected) << c.what;

    player->Collisions().SetEnableOverlapRecovery(false);  // reaches the capsule at once
    EXPECT_FALSE(capsule->enableOverlapRecovery);
}

TEST_F(PlayerTest, FirstStepSpeedDiagonalAndSlowingWithMovementOff) {
    Hold("Vertical", 1);
    engine.Step(kDt);
    // Both the smoothed input and the slope factor start from 0.
    const float expected = 3.5f * (8.0f / 60) * (8.0f / 60);
    // Each factor covers 8/60 of its way to 1 in the first frame, so the speed is 3.5 × 0.1333 ×
    // 0.1333, about 0.062 m/s. If only one of them started from 0 it would be about 0.47 m/s.
    EXPECT_NEAR(player->FinalMovement().z, expected, 1e-4f);
    EXPECT_NEAR(capsule->Velocity().z, expected, 2e-3f);

    // Diagonal input is normalised before smoothing: no faster than straight.
    Hold("Horizontal", 1);
    engine.Run(60, kDt);
    const float diagonal = engine::Length(player->PlanarVelocity());
    // Without the normalising, two full axes would give 3.5 × 1.414, about 4.95 m/s, far outside
    // the tolerance.
    EXPECT_NEAR(diagonal, 3.5f, 0.05f);
    EXPECT_NEAR(engine::Length(player->NormalizedDesiredMovement()), 1.0f, 1e-3f);

    // Movement off with the keys held: input zero, approached at the
    // acceleration rate (made distinct from the deceleration here).
    player->Movement().SetDeceleration(2);
    const float before = engine::Length(player->NormalizedDesiredMovement());
    player->Movement().SetAllowMovement(false);
    engine.Step(kDt);
    // One frame at rate 8 leaves 1 - 8/60, about 0.867 of the input. The deceleration of 2 would
    // leave about 0.967, so the check tells the two rates apart.
    EXPECT_NEAR(engine::Length(player->NormalizedDesiredMovement()), before * (1 - 8.0f / 60), 1e-4f);
}

TEST_F(PlayerTest, JumpIsRefusedOnSteepGroundAndUnderACeilingButJumpedIsSet) {
    Press("Jump", true);
    engine.Step(kDt);
    EXPECT_TRUE(player->IsJumping());  // flat floor, open sky
    Press("Jump", false);
    // One second outlasts the jump of about 0.6 s, so the player is down again. The button was let
    // go first because, without auto-jump, a held button does not jump a second time.
    engine.Run(60, kDt);

    PlaceAt(level::kUnderHeadCeiling);
    Press("Jump", true);
    engine.Step(kDt);
    EXPECT_FALSE(player->IsJumping());
    // Jumped follows the request and IsJumping the take-off, so a refused jump sets the first
    // without the second.
    EXPECT_TRUE(player->Jumped());
    Press("Jump", false);

    // On the 60° slope, higher than the foot: the ground normal is too steep.
    player->TeleportTo(level::kSlope60Foot + Vector3(0, 1.3f, 1.2f), true);
    // A single frame, not the ten of PlaceAt, leaves little time to move away from this spot on
    // the slope before the button is pressed.
    engine.Step(kDt);
    Press("Jump", true);
    engine.Step(kDt);
    EXPECT_FALSE(player->IsJumping());
    EXPECT_TRUE(player->Jumped());
}

TEST_F(PlayerTest, AutoJumpJumpsAgainAfterEachLandingOnlyWhileHeld) {
    int takeOffs = 0;
    // The handler stays subscribed for both halves of the test and refers to the local counter, so
    // setting that to 0 is enough to start the second count.
    player->OnAired.Subscribe([&] { ++takeOffs; });
    Press("Jump", true);
    engine.Run(180, kDt);  // a 3 m/s jump lasts about 0.6 s
    EXPECT_EQ(takeOffs, 1) << "without auto-jump a held button jumps once";
    Press("Jump", false);
    engine.Run(60, kDt);

    takeOffs = 0;
    player->Movement().Jump().SetAutoJump(true);
    Press("Jump", true);
    engine.Run(180, kDt);
    // 3 s of jumps lasting about 0.6 s leave room for four or five take-offs. Asking for three
    // allows for frames spent on the ground in between.
    EXPECT_GE(takeOffs, 3);
}

TEST_F(PlayerTest, CrouchStaysHeldUnderALowCeiling) {
    Press("Crouch", true);
    engine.Run(60, kDt);
    EXPECT_NEAR(player->CurrentHeight(), 0.8f, 0.01f);
    // Slide under the ceiling crouched, then let go of the key.
    player->TeleportTo(level::kUnderCeiling + Vector3(0, 0.05f, 0), true);
    // The key is still held here, so the player is already low when it arrives under the ceiling.
    // Only the release that follows asks it to stand up.
    engine.Run(10, kDt);
    Press("Crouch", false);
    // In hold-only mode letting go asks to stand. The same 60 frames are enough to rise fully in
    // the open below, so the low height here comes from the ceiling and not from a lack of time.
    engine.Run(60, kDt);
    EXPECT_TRUE(player->IsCrouching());
    EXPECT_NEAR(player->CurrentHeight(), 0.8f, 0.01f);
    // Out in the open it stands up at the crouching speed.
    player->TeleportTo(level::kStart + Vector3(0, 0.05f, 0), true);
    engine.Run(60, kDt);
    EXPECT_FALSE(player->IsCrouching());
    EXPECT_NEAR(player->CurrentHeight(), 1.7f, 0.01f);
}

TEST_F(PlayerTest, WalkingOffALedgeStartsTheFallAtTwiceGravityTimesDt) {
    PlaceAt(level::kLedgeTop, 20);
    ASSERT_TRUE(player->IsGrounded());
    player->SetTargetLookAngles({180, 0});  // face -z, toward the edge
    float firstAirborneY = 0;
    int aired = 0;
    player->OnAired.Subscribe([&] {
        // The speed is taken inside the callback, at the moment of leaving the ground, since later
        // frames add more gravity. Only the first take-off counts, so a later one cannot overwrite
        // the value.
        if (++aired == 1) firstAirborneY = player->FinalMovement().y;
    });
    Hold("Vertical", 1);
    engine.Run(120, kDt);
    // Without a take-off firstAirborneY would still be its initial 0, so the test stops here
    // before reading it.
    ASSERT_GE(aired, 1);
    // 2 × -9.81 / 60 is about -0.327 m/s. A single frame of gravity would give about -0.164, which
    // the tolerance rules out.
    EXPECT_NEAR(firstAirborneY, 2 * -9.81f * kDt, 1e-4f);
    EXPECT_LT(Position().y, 0.1f);  // down on the floor
}

// Slides the platform along +x and spins it, as a kinematic body.
class Mover : public engine::Component {
public:
    Vector3 velocity{1, 0, 0};
    float spinDegreesPerSecond = 30;
    void OnFixedUpdate() override {
        auto* body = GetComponent<engine::RigidBody>();
        const float dt = engine::Time().deltaTime;
        // The move goes through the rigid body and not straight to the transform, so the physics
        // step carries it out as motion of a kinematic body.
        body->MovePosition(GetTransform().Position() + velocity * dt);
        // Multiplying on the right turns the platform about its own y axis.
        body->MoveRotation(GetTransform().Rotation() * engine::Euler(0, spinDegreesPerSecond * dt, 0));
    }
};

TEST_F(PlayerTest, APlatformCarriesThePlayerAndTurnsItsView) {
    PlaceAt(level::kPlatform + Vector3(0, 0.05f, 0), 20);
    engine::SceneObject* platform = engine.Find("Platform");
    ASSERT_NE(platform, nullptr);
    // The mover is added only after the player has settled, so the starting values below are read
    // before any motion.
    platform->AddComponent<Mover>();
    const float yaw0 = player->TargetLookAngles().x;
    const Vector3 p0 = Position();
    const Vector3 platform0 = platform->GetTransform().Position();
    engine.Run(120, kDt);  // 2 s
    const Vector3 platformMoved = platform->GetTransform().Position() - platform0;
    EXPECT_NEAR(platformMoved.x, 2.0f, 0.05f);
    // The player is compared with the distance the platform really covered, not with the ideal 2
    // m, so an error in the platform's own motion is not counted twice.
    EXPECT_NEAR(Position().x - p0.x, platformMoved.x, 0.15f);
    // 30 degrees a second for 2 s turns the view by 60 degrees, with no look input given. The yaw
    // is the x part of the look angles.
    EXPECT_NEAR(player->TargetLookAngles().x - yaw0, 60.0f, 3.0f);
    EXPECT_TRUE(player->IsGrounded());
}

TEST_F(PlayerTest, AColliderIsReportedOncePerWindowAndTwiceAcrossASweepAndAFinalMove) {
    engine::SceneObject* wall = engine.Find("Wall East");
    ASSERT_NE(wall, nullptr);
    engine::Collider* wallCollider = wall->GetComponent<engine::Collider>();
    std::map<std::int64_t, int> perFrame;
    player->CollisionDetected.Subscribe([&](const engine::CapsuleContact& hit) {
        // Hits are counted under the frame number, so repeated reports within one frame show up as
        // a count above 1.
        if (hit.collider.Get() == wallCollider) ++perFrame[engine::Time().frameCount];
    });
    PlaceAt({18.5f, 0, 0});
    // Slowly, under a sweep's 1.2 cm a frame: the sweeps reach the wall
    // before a final move does.
    Hold("Horizontal", 0.1f);
    // At full input, 3.5 m/s, a frame would cover about 5.8 cm, well beyond one sweep. The axis
    // value of 0.1 keeps the approach slow enough for the case described above.
    engine.Run(360, kDt);
    ASSERT_FALSE(perFrame.empty());
    // Once a frame, except in the one frame whose sweeps touch it after a
    // final move that did not and whose final move touches it too: twice,
    // once in each window.
    int twice = 0;
    for (const auto& [frame, count] : perFrame) {
        EXPECT_GE(count, 1) << "frame " << frame;
        EXPECT_LE(count, 2) << "frame " << frame;
        twice += count == 2;
    }
    EXPECT_EQ(twice, 1);
    // The contact is reported again in later frames while the player keeps pressing against the
    // wall, not just on first touch.
    EXPECT_GT(perFrame.size(), 30u);
}

// Appends its name and the hook to a list shared by several modules, so that the order of calls
// across them can be compared as one sequence. The list belongs to the test and must be set before
// the first hook runs, because the hooks use the pointer unchecked.
class Recorder : public Kestrum::Modules::PlayerModule {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    void Initialize() override { log->push_back(name + ".init"); }
    void BeforeUpdate() override { log->push_back(name + ".before"); }
    void AfterUpdate() override { log->push_back(name + ".after"); }
};

TEST_F(PlayerTest, ModulesRunByExecutionOrderAndEqualOrdersKeepTheObjectsOrder) {
    // A fresh player on a fresh object, so that the modules are there at start.
    engine::SceneObject& o = engine.CreateObject("Other");
    // The object stays inactive while it is put together, so the Player starts only once the
    // modules and the camera are in place.
    o.SetActive(false);
    o.AddComponent<engine::CapsuleController>();
    std::vector<std::string> log;
    auto add = [&](const char* name, int order, bool enabled) {
        auto& m = o.AddComponent<Recorder>();
        m.log = &log;
        m.name = name;
        m.SetExecutionOrder(order);
        m.SetEnabled(enabled);
        return &m;
    };
    add("a", 0, true);
    add("b", -1, true);
    Recorder* c = add("c", 0, true);
    add("off", -5, false);
    engine::SceneObject& cam = o.CreateChild("Camera");
    o.AddComponent<Kestrum::Player>().Main().SetCamera(&cam);
    // The qualified name reaches the engine component's own SetEnabled instead of the module's,
    // which add() calls. The two flags are separate, and only the module's one holds back the
    // update hooks.
    c->engine::Component::SetEnabled(false);  // the engine's flag: hooks still run
    o.SetActive(true);
    engine.Step(kDt);
    // The hooks run in whole passes, not module by module. Order -5 puts "off" first in the init
    // pass although it is disabled, and it is then left out of the other two. "b" at -1 precedes
    // "a" and "c", which share 0 and keep the order in which they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"off.init", "b.init", "a.init", "c.init", "b.before", "a.before",
                                             "c.before", "b.after", "a.after", "c.after"}));
}

TEST_F(PlayerTest, DisabledControlsGiveNoInputAndAFreeCursor) {
    engine::VirtualInput& layer = engine::VirtualInput::Get();
    engine.Step(kDt);
    EXPECT_TRUE(layer.CursorLocked());
    EXPECT_FALSE(layer.CursorVisible());

    player->Controls().SetControlsEnabled(false);
    Hold("Vertical", 1);
    Press("Sprint", true);
    Hold("Mouse X", 5);
    // Over 30 frames even a small leak of input would add up: 5 degrees a frame would turn the
    // view by 150.
    engine.Run(30, kDt);
    EXPECT_FALSE(player->IsSprinting());
    EXPECT_NEAR(engine::Length(player->NormalizedDesiredMovement()), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(player->TargetLookAngles().x, 0.0f);
    EXPECT_FALSE(layer.CursorLocked());
    EXPECT_TRUE(layer.CursorVisible());

    player->Controls().SetControlsEnabled(true);
    engine.Step(kDt);
    EXPECT_TRUE(player->IsSprinting());
    // The keys and the mouse value are still held from before, so one frame is enough to take them
    // up again. The view turns by 5 and not more, so nothing was stored up while the controls were
    // off.
    EXPECT_FLOAT_EQ(player->TargetLookAngles().x, 5.0f);
}

}  // namespace
