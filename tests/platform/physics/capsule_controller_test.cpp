// The capsule controller on scripted walks, the way the Player drives it:
// each frame one Move of (walk velocity × frame time) plus, on the ground, a
// push down by the step offset, and in the air its own velocity under
// gravity. Covers the faults public controllers are known for: corner and
// slope-foot jitter, a flickering ground flag, climbing with the round
// bottom, tunnelling.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "physics_test_util.h"
#include "platform/core/mesh.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/mesh_collider.h"

namespace engine {
namespace {

using test::Layer;
using test::MakeBox;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRadius = 0.4f;
constexpr float kHeight = 1.8f;

// Moves its kinematic body at a constant velocity every physics step.
class Mover : public Component {
public:
    Vector3 velocity{0.0f};
protected:
    void OnFixedUpdate() override {
        GetComponent<RigidBody>()->MovePosition(GetTransform().Position() + velocity * Time().deltaTime);
    }
};

class CapsuleTest : public testing::Test {
protected:
    void SetUp() override {
        floor = &MakeBox(engine, {0, -0.5f, 0}, {80, 1, 80}, {}, "Floor");
        player = &engine.CreateObject("Player");
        player->SetLayer(Layer("Player"));
        capsule = &player->AddComponent<CapsuleController>();
        capsule->radius = kRadius;
        capsule->height = kHeight;
        capsule->center = {0, kHeight / 2, 0};
        capsule->onContact = [this](const CapsuleContact& c) { contacts.push_back(c); };
    }

    Vector3 Pos() const { return player->GetTransform().Position(); }
    void Place(const Vector3& p) { player->GetTransform().SetPosition(p); }

    // One frame of walking at `walk` m/s (horizontal). Just off the ground
    // the fall starts from rest, not from the push down.
    Vector3 Frame(const Vector3& walk) {
        engine.Step(kFrame);
        const Vector3 motion = test::PlayerFrameMotion(*capsule, walk, kFrame, wasGrounded);
        contacts.clear();
        capsule->Move(motion);
        return Pos();
    }
    Vector3 Walk(const Vector3& walk, float seconds) {
        for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i) Frame(walk);
        return Pos();
    }
    // Settles on the floor first.
    void Stand(const Vector3& p) {
        Place(p);
        Walk(VectorZero(), 0.2f);
    }

    // A ramp whose top face rises along +z at `degrees`, meeting the floor
    // (y = 0) at z = footZ.
    SceneObject& Ramp(float degrees, float footZ, float length, float width = 8.0f) {
        const float a = degrees * kDeg2Rad;
        const Vector3 along(0, std::sin(a), std::cos(a)), normal(0, std::cos(a), -std::sin(a));
        const Vector3 centre = Vector3(0, 0, footZ) + along * (length / 2) - normal * 0.1f;
        return MakeBox(engine, centre, {width, 0.2f, length}, {-degrees, 0, 0}, "Ramp");
    }

    Engine engine;
    SceneObject* floor = nullptr;
    SceneObject* player = nullptr;
    CapsuleController* capsule = nullptr;
    std::vector<CapsuleContact> contacts;
    bool wasGrounded = false;
};

TEST_F(CapsuleTest, SlidesAlongAWallHitAt45Degrees) {
    // The wall's face turns 45° away from the walking direction (+z).
    SceneObject& wall = MakeBox(engine, {0, 1.5f, 3}, {12, 3, 0.5f}, {0, 45, 0}, "Wall");
    const Vector3 facing = -Rotate(wall.GetTransform().Rotation(), VectorForward());
    Stand({0, 0, 0});
    const float speed = 3.0f;
    Walk({0, 0, speed}, 0.7f);  // reaches the wall
    const Vector3 before = Pos();
    const Vector3 after = Walk({0, 0, speed}, 1.0f);
    const Vector3 moved = after - before;
    // Along the wall at the projected speed, never into it, never back.
    EXPECT_NEAR(Length(moved), speed * std::cos(45 * kDeg2Rad), 0.05f);
    EXPECT_NEAR(Dot(moved, facing), 0.0f, 0.01f);
    EXPECT_GT(moved.z, 0.0f);
    const float gap = Dot(after + Vector3(0, 1, 0) - wall.GetTransform().Position(), facing) - 0.25f - kRadius;
    EXPECT_GT(gap, 0.0f);
    EXPECT_LT(gap, 0.05f);
    EXPECT_TRUE(capsule->Flags() & kCollisionSides);
    EXPECT_TRUE(capsule->IsGrounded());
}

TEST_F(CapsuleTest, SlidesPastTheSeamOfTwoPiecesOfOneFlatWall) {
    // Two boxes meeting at z = 0 in one face, x = 1; the capsule starts in
    // touch with the face (as a push or a spawn leaves it) or nearer than the
    // skin, and walks along it (straight, or pressing into it) across the
    // seam.
    MakeBox(engine, {1.5f, 1.5f, -1.5f}, {1, 3, 3}, {}, "Wall A");
    MakeBox(engine, {1.5f, 1.5f, 1.5f}, {1, 3, 3}, {}, "Wall B");
    const float speed = 5.0f;
    struct Case {
        float gap, degrees;
    };
    // Within Bullet's box margin (1 mm) of the face, a sweep along it meets
    // the next piece's edge.
    const Case cases[] = {{0, 0},          {0, 30},          {0.0005f, 30},   {0.0008f, 0},
                          {0.0008f, 10},   {0.0008f, 45},    {0.001f, 30},    {0.01f, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.gap) + " m off, " + std::to_string(c.degrees) + " degrees");
        Stand({1 - kRadius - c.gap, 0, -1.2f});
        ASSERT_NEAR(Pos().x, 1 - kRadius - c.gap, 1e-4f);
        const float a = c.degrees * kDeg2Rad;
        const Vector3 walk(speed * std::sin(a), 0, speed * std::cos(a));
        const float z0 = Pos().z;
        const Vector3 end = Walk(walk, 0.6f);
        EXPECT_NEAR(end.z - z0, walk.z * 0.6f, 0.02f) << "stopped at the seam";
        EXPECT_LT(end.x, 1 - kRadius);
        if (c.degrees > 0) EXPECT_NEAR(end.x, 1 - kRadius - capsule->skinWidth, 2e-3f) << "not a skin off";
    }
}

TEST_F(CapsuleTest, ClimbsStepsUpToTheStepOffsetOnly) {
    struct Case {
        float step, offset;
        bool climbs;
    };
    const Case cases[] = {{0.3f, 0.3f, true}, {0.5f, 0.3f, false}, {0.3f, 0.5f, true}, {0.2f, 0.3f, true},
                          {0.3f, 0.25f, false}};
    for (const Case& c : cases) {
        SceneObject& block = MakeBox(engine, {0, c.step / 2, 4}, {8, c.step, 4}, {}, "Step");
        capsule->stepOffset = c.offset;
        Stand({0, 0, 0});
        const Vector3 end = Walk({0, 0, 3}, 2.0f);
        if (c.climbs) {
            EXPECT_NEAR(end.y, c.step, 0.03f) << c.step << " with " << c.offset;
            EXPECT_GT(end.z, 3.0f) << c.step << " with " << c.offset;
        } else {
            EXPECT_LT(end.y, 0.03f) << c.step << " with " << c.offset;
            EXPECT_LT(end.z, 2.0f - kRadius + 0.01f) << c.step << " with " << c.offset;
        }
        engine.DestroyImmediate(&block);
    }
}

TEST_F(CapsuleTest, ClimbsAStepBetweenTinyMovesOutAndBackEveryFrame) {
    // Each frame, before the walk, six moves of 1.2 cm along the axes, each
    // followed by the move back by what it achieved (the Player's collision
    // sweeps). At the foot of a step the move toward it rests the round
    // bottom on the edge; the moves back must return it there, standing, so
    // the walk still steps up.
    const Vector3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (float riser : {0.2f, 0.3f}) {
        SceneObject& block = MakeBox(engine, {0, riser / 2, 4}, {8, riser, 4}, {}, "Step");
        capsule->stepOffset = 0.3f;
        Stand({0, 0, 0});
        float worstReturn = 0;
        for (int i = 0; i < 70; ++i) {  // 4 m: onto the block, short of its end
            for (const Vector3& d : axes) {
                const Vector3 p0 = Pos();
                capsule->Move(d * 0.012f);
                capsule->Move(-(Pos() - p0));
                worstReturn = std::max(worstReturn, Length(Pos() - p0));
            }
            Frame({0, 0, 3.5f});
        }
        EXPECT_NEAR(Pos().y, riser, 0.03f) << riser;
        EXPECT_GT(Pos().z, 3.0f) << riser;
        EXPECT_LT(worstReturn, 1e-3f) << riser;
        engine.DestroyImmediate(&block);
    }
}

TEST_F(CapsuleTest, WalksUpGentleSlopesAndIsStoppedBySteepOnes) {
    capsule->slopeLimit = 45;
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const Case& c : {Case{30, true}, Case{60, false}, Case{40, true}, Case{50, false}}) {
        SceneObject& ramp = Ramp(c.degrees, 2.0f, 12.0f);
        Stand({0, 0, 0});
        const Vector3 end = Walk({0, 0, 3}, 3.0f);
        const float surface = (end.z - 2.0f) * std::tan(c.degrees * kDeg2Rad);
        if (c.climbs) {
            EXPECT_GT(end.z, 6.0f) << c.degrees;
            EXPECT_NEAR(end.y, surface, 0.15f) << c.degrees;
            // Down again: the ground flag holds in every frame.
            for (int i = 0; i < 90; ++i) {
                Frame({0, 0, -3});
                ASSERT_TRUE(capsule->IsGrounded()) << c.degrees << " frame " << i;
            }
        } else {
            EXPECT_LT(end.y, 0.03f) << c.degrees;
            EXPECT_LT(end.z, 2.0f) << c.degrees;
            EXPECT_TRUE(capsule->IsGrounded()) << c.degrees;  // on the floor at its foot
            EXPECT_TRUE(capsule->Flags() & kCollisionSides) << c.degrees;
        }
        engine.DestroyImmediate(&ramp);
    }
}

TEST_F(CapsuleTest, GroundedOnFlatGroundNotInTheAirAndAgainAfterAFall) {
    Place({0, 2, 0});
    int airborne = 0;
    while (!capsule->IsGrounded() && airborne < 120) {
        Frame(VectorZero());
        ++airborne;
    }
    EXPECT_GT(airborne, 20);  // about 0.6 s of falling from 2 m
    EXPECT_LT(airborne, 60);
    EXPECT_NEAR(Pos().y, 0.0f, 0.03f);
    EXPECT_TRUE(capsule->Flags() & kCollisionBelow);

    // Walking on flat ground: grounded in every frame, and over a 2 m wide
    // raised block (0.25 m, a step) too.
    MakeBox(engine, {0, 0.125f, 3}, {6, 0.25f, 2}, {}, "Block");
    for (int i = 0; i < 120; ++i) {
        Frame({0, 0, 3.5f});
        ASSERT_TRUE(capsule->IsGrounded()) << "frame " << i;
    }
    // Off a 1.5 m ledge: in the air, then grounded again below.
    MakeBox(engine, {0, 0.75f, 12}, {6, 1.5f, 6}, {}, "Ledge");
    Place({0, 1.52f, 12});
    Walk(VectorZero(), 0.2f);
    ASSERT_TRUE(capsule->IsGrounded());
    int frames = 0, inAir = 0;
    while (Pos().z < 17 && frames < 300) {
        Frame({0, 0, 4});
        ++frames;
        if (!capsule->IsGrounded()) ++inAir;
    }
    EXPECT_GT(inAir, 10);
    Walk(VectorZero(), 1.0f);
    EXPECT_TRUE(capsule->IsGrounded());
    EXPECT_NEAR(Pos().y, 0.0f, 0.03f);
}

TEST_F(CapsuleTest, ReportsEachContactOncePerMoveBeforeReturning) {
    SceneObject& wallA = MakeBox(engine, {2, 1.5f, 0}, {0.5f, 3, 10}, {}, "WallA");
    SceneObject& wallB = MakeBox(engine, {0, 1.5f, 2}, {10, 3, 0.5f}, {}, "WallB");
    Stand({0, 0, 0});
    // One long diagonal move into the corner: several sweeps touch the floor
    // and both walls, each reported once.
    int during = 0;
    capsule->onContact = [&](const CapsuleContact& c) {
        ++during;
        contacts.push_back(c);
    };
    contacts.clear();
    capsule->Move({2, -0.3f, 2});
    ASSERT_EQ(during, 3);
    std::vector<std::string> names;
    for (const CapsuleContact& c : contacts) {
        ASSERT_TRUE(c.collider);
        names.push_back(c.collider->Object().Name());
        EXPECT_NEAR(Length(c.moveDirection), 1.0f, 1e-4f);
        EXPECT_NEAR(Length(c.normal), 1.0f, 1e-3f);
        EXPECT_GE(c.moveLength, 0.0f);
        EXPECT_FALSE(c.rigidBody);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Floor", "WallA", "WallB"}));
    for (const CapsuleContact& c : contacts) {
        const Collider* k = c.collider.Get();
        const Vector3 expected = k == wallA.GetComponent<BoxCollider>()   ? Vector3(-1, 0, 0)
                                 : k == wallB.GetComponent<BoxCollider>() ? Vector3(0, 0, -1)
                                                                          : Vector3(0, 1, 0);
        EXPECT_GT(Dot(c.normal, expected), 0.999f) << k->Object().Name();
    }
    EXPECT_NEAR(Pos().x, 2 - 0.25f - kRadius, 0.05f);
    EXPECT_NEAR(Pos().z, 2 - 0.25f - kRadius, 0.05f);
}

TEST_F(CapsuleTest, ContactsOnAKinematicPlatformCarryItsVelocity) {
    SceneObject& platform = MakeBox(engine, {0, 0.1f, 0}, {4, 0.2f, 4}, {}, "Platform");
    platform.AddComponent<RigidBody>().isKinematic = true;
    platform.AddComponent<Mover>().velocity = {1, 0, 0};
    engine.MutableTime().fixedDeltaTime = kFrame;
    Stand({0, 0.2f, 0});
    Frame(VectorZero());
    const CapsuleContact* on = nullptr;
    for (const CapsuleContact& c : contacts)
        if (c.rigidBody) on = &c;
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->collider->Object().Name(), "Platform");
    const Vector3 v = on->rigidBody->GetPointVelocity(Pos());
    EXPECT_NEAR(v.x, 1.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    EXPECT_NEAR(on->normal.y, 1.0f, 1e-3f);
}

TEST_F(CapsuleTest, OverlapRecoveryPushesOutOfABoxAndAKinematicBody) {
    Stand({0, 0, 0});
    // A box dropped into the capsule (its left face 0.3 m inside).
    SceneObject& box = MakeBox(engine, {0.6f, 1, 0}, {1, 2, 1}, {}, "Box");
    capsule->enableOverlapRecovery = false;
    Frame(VectorZero());
    EXPECT_NEAR(Pos().x, 0.0f, 1e-4f);
    capsule->enableOverlapRecovery = true;
    Frame(VectorZero());
    EXPECT_LE(Pos().x, 0.1f - kRadius + 1e-3f);
    EXPECT_GE(Pos().x, 0.1f - kRadius - 0.05f);
    bool reported = false;
    for (const CapsuleContact& c : contacts) reported |= c.collider.Get() == box.GetComponent<BoxCollider>();
    EXPECT_TRUE(reported);
    engine.DestroyImmediate(&box);

    // A kinematic wall sliding into the standing capsule pushes it along and
    // is reported with its body and velocity.
    engine.MutableTime().fixedDeltaTime = kFrame;
    SceneObject& pusher = MakeBox(engine, {3, 1, 0}, {1, 2, 2}, {}, "Pusher");
    pusher.AddComponent<RigidBody>().isKinematic = true;
    pusher.AddComponent<Mover>().velocity = {-2, 0, 0};
    const float startX = Pos().x;
    bool sawBody = false;
    for (int i = 0; i < 180; ++i) {
        Frame(VectorZero());
        for (const CapsuleContact& c : contacts)
            if (c.rigidBody && c.rigidBody->Object().Name() == "Pusher") {
                sawBody = true;
                EXPECT_NEAR(c.rigidBody->Velocity().x, -2.0f, 1e-3f);
            }
    }
    EXPECT_TRUE(sawBody);
    const float face = pusher.GetTransform().Position().x - 0.5f;
    EXPECT_LT(Pos().x, startX - 1.0f);
    EXPECT_LE(Pos().x, face - kRadius + 0.01f);  // never left inside it
}

TEST_F(CapsuleTest, NoJitterInACornerOrAtTheFootOfASteepSlope) {
    // Pushing straight in, the capsule stands still; pushing slantwise along
    // the foot of the slope it slides at an even pace. Either way no frame's
    // move differs from the one before by a millimetre or more.
    struct Case {
        const char* what;
        Vector3 walk;
        bool corner;
    };
    const Case cases[] = {{"90 degree corner", Normalize(Vector3(1, 0, 1)) * 3.5f, true},
                          {"foot of a 60 degree slope", Vector3(0, 0, 3.5f), false},
                          {"along the foot of a 60 degree slope", Normalize(Vector3(0.5f, 0, 1)) * 3.5f, false}};
    for (const Case& c : cases) {
        std::vector<SceneObject*> built;
        if (c.corner) {
            built.push_back(&MakeBox(engine, {2.5f, 1.5f, 0}, {1, 3, 10}, {}, "WallX"));
            built.push_back(&MakeBox(engine, {0, 1.5f, 2.5f}, {10, 3, 1}, {}, "WallZ"));
        } else {
            built.push_back(&Ramp(60, 2.0f, 8.0f, 40.0f));
        }
        Stand({0, 0, 0});
        Walk(c.walk, 1.0f);  // arrive and settle
        float worst = 0;
        Vector3 prev = Pos(), prevStep = Frame(c.walk) - prev;
        prev = Pos();
        for (int i = 0; i < 300; ++i) {  // 5 s of pushing
            const Vector3 p = Frame(c.walk), step = p - prev;
            worst = std::max(worst, Length(step - prevStep));
            prev = p;
            prevStep = step;
            ASSERT_TRUE(capsule->IsGrounded()) << c.what << " frame " << i;
        }
        EXPECT_LT(worst, 0.001f) << c.what;
        EXPECT_LT(Pos().y, 0.03f) << c.what;
        if (c.walk.x == 0 || c.corner) EXPECT_LT(Length(prevStep), 1e-4f) << c.what;  // standing still
        else EXPECT_GT(prevStep.x, 0.5f * c.walk.x * kFrame) << c.what;             // sliding along
        for (SceneObject* o : built) engine.DestroyImmediate(o);
    }
}

TEST_F(CapsuleTest, RoundBottomClimbsNoBoxTallerThanTheStepOffset) {
    capsule->stepOffset = 0.3f;
    for (float h : {0.32f, 0.35f, 0.45f, 0.6f}) {
        for (float degrees : {0.0f, 35.0f, 70.0f}) {
            SceneObject& box = MakeBox(engine, {0, h / 2, 3}, {3, h, 2}, {}, "Box");
            Stand({0, 0, 0});
            const float a = degrees * kDeg2Rad;
            const Vector3 walk = Vector3(std::sin(a), 0, std::cos(a)) * 4.0f;
            float highest = 0;
            for (int i = 0; i < 150; ++i) highest = std::max(highest, Frame(walk).y);
            EXPECT_LT(highest, 0.03f) << h << " m at " << degrees << " degrees";
            engine.DestroyImmediate(&box);
        }
    }
}

TEST_F(CapsuleTest, NoTunnellingThroughAThinWallAtHighSpeed) {
    MakeBox(engine, {0, 1.5f, 5}, {10, 3, 0.05f}, {}, "Sheet");
    Stand({0, 0, 0});
    for (int i = 0; i < 60; ++i) {
        Frame({0, 0, 30});
        ASSERT_LT(Pos().z, 5 - 0.025f - kRadius + 1e-3f) << "frame " << i;
    }
    EXPECT_GT(Pos().z, 5 - 0.025f - kRadius - 0.05f);
    // In the air, falling fast onto a thin plate: also caught.
    MakeBox(engine, {20, 5, 0}, {3, 0.05f, 3}, {}, "Plate");
    Place({20, 30, 0});
    for (int i = 0; i < 60; ++i) {
        engine.Step(kFrame);
        capsule->Move({0, -40 * kFrame, 0});
    }
    EXPECT_GT(Pos().y, 5.0f);
    EXPECT_TRUE(capsule->IsGrounded());
}

TEST_F(CapsuleTest, VelocityMinimumMoveCeilingAndLayerMatrix) {
    Stand({0, 0, 0});
    engine.Step(kFrame);
    capsule->Move({0.03f, -0.01f, 0});
    EXPECT_NEAR(capsule->Velocity().x, 0.03f / kFrame, 1e-2f);
    EXPECT_NEAR(capsule->Velocity().y, 0.0f, 1e-2f);  // held up by the floor

    // Shorter than the minimum move distance: not made, but the velocity is
    // the asked one (a caller integrating from it must not stall at zero).
    capsule->minMoveDistance = 0.01f;
    const Vector3 before = Pos();
    const bool grounded = capsule->IsGrounded();
    contacts.clear();
    capsule->Move({0.005f, 0, 0});
    EXPECT_EQ(Pos(), before);
    EXPECT_NEAR(capsule->Velocity().x, 0.005f / kFrame, 1e-3f);
    EXPECT_EQ(capsule->IsGrounded(), grounded);
    EXPECT_TRUE(contacts.empty());

    // Moving up into a ceiling.
    MakeBox(engine, {0, 2.5f, 0}, {4, 0.2f, 4}, {}, "Ceiling");
    unsigned flags = capsule->Move({0, 1, 0});
    EXPECT_TRUE(flags & kCollisionAbove);
    EXPECT_FALSE(capsule->IsGrounded());
    EXPECT_NEAR(Pos().y + kHeight, 2.4f - capsule->skinWidth, 0.01f);

    // A wall on a layer the player's layer ignores is walked through.
    SceneObject& ghost = MakeBox(engine, {0, 1, 3}, {6, 2, 0.5f}, {}, "Ghost");
    ghost.SetLayer(Layer("Player"));
    Walk(VectorZero(), 1.0f);
    EXPECT_GT(Walk({0, 0, 4}, 1.5f).z, 4.0f);
}

TEST_F(CapsuleTest, DynamicBodiesBumpIntoTheCapsuleWhichPushesNothing) {
    Stand({0, 0, 0});
    SceneObject& crate = MakeBox(engine, {-3, 0.3f, 0}, {0.6f, 0.6f, 0.6f}, {}, "Crate");
    auto& body = crate.AddComponent<RigidBody>();
    engine.Step(kFrame);
    body.SetVelocity({4, 0, 0});
    float nearest = 1e9f;
    for (int i = 0; i < 120; ++i) {
        engine.Step(kFrame);
        nearest = std::min(nearest, -crate.GetTransform().Position().x);
    }
    EXPECT_GT(nearest, kRadius + 0.3f - 0.05f);  // stopped by the capsule, not through it
    EXPECT_NEAR(Pos().x, 0.0f, 1e-4f);
    // Walking into the resting crate stops at it and moves it not at all.
    const Vector3 before = crate.GetTransform().Position();
    Walk({-2, 0, 0}, 1.0f);
    EXPECT_NEAR(Length(crate.GetTransform().Position() - before), 0.0f, 0.01f);
    EXPECT_GT(Pos().x, before.x + 0.3f + kRadius - 0.01f);
}

TEST_F(CapsuleTest, WalksOnAMeshAndItsOwnRaysMissIt) {
    // A 20 m square of two triangles, one metre up.
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    mesh->subMeshes = {{0, 1, 2}, {0, 2, 3}};
    SceneObject& ground = engine.CreateObject("MeshGround");
    ground.GetTransform().SetPosition({0, 1, 0});
    ground.AddComponent<MeshCollider>().mesh = mesh;
    Place({0, 1.5f, 0});
    Walk(VectorZero(), 0.5f);
    ASSERT_TRUE(capsule->IsGrounded());
    EXPECT_NEAR(Pos().y, 1.0f + capsule->skinWidth, 2e-3f);
    const Vector3 end = Walk({2, 0, 2}, 1.0f);
    EXPECT_NEAR(end.x, 2.0f, 0.05f);
    EXPECT_NEAR(end.y, 1.0f + capsule->skinWidth, 2e-3f);
    bool onMesh = false;
    for (const CapsuleContact& c : contacts)
        if (c.collider->Object().Name() == "MeshGround") {
            onMesh = true;
            EXPECT_NEAR(c.point.y, 1.0f, 2e-3f);
            EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f);
        }
    EXPECT_TRUE(onMesh);

    // Rays from the feet or from inside the capsule never hit it; from
    // outside they do.
    PhysicsWorld& world = PhysicsWorld::Of(engine);
    RaycastHit hit;
    EXPECT_FALSE(world.Raycast(Pos(), {1, 0, 0}, hit, 0.5f));
    EXPECT_FALSE(world.Raycast(Pos() + Vector3(0, 1.5f, 0), {0, 0, 1}, hit, 0.3f));
    ASSERT_TRUE(world.Raycast(Pos() + Vector3(2, 1, 0), {-1, 0, 0}, hit, 5.0f));
    EXPECT_EQ(hit.collider.Get(), capsule);
    EXPECT_NEAR(hit.distance, 2.0f - kRadius, 1e-3f);
}

TEST_F(CapsuleTest, MovesAndQueriesOfOneFrameSeeEachOthersChanges) {
    PhysicsWorld& world = PhysicsWorld::Of(engine);
    SceneObject& shield = player->CreateChild("Shield");  // a collider that rides along
    shield.GetTransform().SetLocalPosition({0, 1, 1});
    shield.AddComponent<BoxCollider>().size = {0.6f, 0.6f, 0.2f};
    SceneObject& wall = MakeBox(engine, {0, 1, 30}, {0.2f, 2, 4}, {}, "Wall");
    Stand({0, 0, 0});
    engine.Step(kFrame);
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({0, 1, -5}, {0, 0, 1}, hit));  // the frame's first query
    EXPECT_EQ(&hit.collider->Object(), player);

    // A query after a move sees the capsule and its rider where they went
    // (half a metre aside, more than the radius).
    capsule->Move({0.5f, 0, 0});
    const Vector3 p = Pos();
    ASSERT_NEAR(p.x, 0.5f, 1e-3f);
    ASSERT_TRUE(world.Raycast({p.x, 1, p.z - 5}, {0, 0, 1}, hit));
    EXPECT_EQ(&hit.collider->Object(), player);
    EXPECT_NEAR(hit.distance, 5.0f - kRadius, 5e-3f);
    ASSERT_TRUE(world.Raycast({p.x, 1, p.z + 5}, {0, 0, -1}, hit));
    EXPECT_EQ(&hit.collider->Object(), &shield);
    EXPECT_FALSE(world.Raycast({0, 1, 5}, {0, 0, -1}, hit, 10.0f));

    // Moves in a row; then a wall put in the way between two of them stops
    // the next, a skin off it.
    capsule->Move({0.2f, 0, 0});
    capsule->Move({0.2f, 0, 0});
    ASSERT_NEAR(Pos().x, 0.9f, 1e-3f);
    wall.GetTransform().SetPosition({1.6f, 1, 0});
    capsule->Move({2, 0, 0});
    EXPECT_NEAR(Pos().x, 1.5f - kRadius - capsule->skinWidth, 2e-3f);
}


// The physics world's answers to the controller, counting the capsule sweeps
// that reach it. With `reuse` off it hides the world's query generation, so
// the controller asks the world every time, as if it kept no answers.
class Relay : public CharacterWorld {
public:
    Relay(PhysicsWorld& world, bool reuse) : w_(world), reuse_(reuse) {}
    int sweeps = 0;

    bool SweepCapsule(const CapsuleQuery& q, const Vector3& c, const Vector3& m, ShapeSweepHit& h) override {
        ++sweeps;
        return w_.SweepCapsule(q, c, m, h);
    }
    int CapsulePenetrations(const CapsuleQuery& q, const Vector3& c, ShapePenetration* out, int n) override {
        return w_.CapsulePenetrations(q, c, out, n);
    }
    bool ProbeRay(const CapsuleQuery& q, const Vector3& o, const Vector3& m, ShapeSweepHit& h) override {
        return w_.ProbeRay(q, o, m, h);
    }
    unsigned LayerCollisionMask(int layer) const override { return w_.LayerCollisionMask(layer); }
    void CatchUpFor(const Collider& self) override { w_.CatchUpFor(self); }
    void NoteOwnMove(const Collider& self, std::uint64_t before) override { w_.NoteOwnMove(self, before); }
    std::uint64_t QueryGeneration() override { return reuse_ ? w_.QueryGeneration() : 0; }
    bool CastRay(const Vector3& o, const Vector3& d, float m, unsigned l, RaycastHit* h) override {
        return w_.CastRay(o, d, m, l, h);
    }
    bool CastSphere(const Vector3& o, float r, const Vector3& d, float m, unsigned l, RaycastHit* h) override {
        return w_.CastSphere(o, r, d, m, l, h);
    }
    Vector3 Gravity() const override { return w_.Gravity(); }

private:
    PhysicsWorld& w_;
    bool reuse_;
};

// What the ground under a standing capsule can do between two of the
// Player's sweeps of one frame (its small moves out and back, each ending
// with a ground probe where the one before ended): the probe after it must
// see the new ground, never an answer kept from before.
struct GroundChange {
    const char* name;
    // Builds the ground around the origin; returns the object that changes.
    std::function<SceneObject&(Engine&)> build;
    std::function<void(Engine&, SceneObject&)> change;
};

std::string Bits(const Vector3& v) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x,%08x,%08x ", std::bit_cast<unsigned>(v.x), std::bit_cast<unsigned>(v.y),
                  std::bit_cast<unsigned>(v.z));
    return text;
}

// Settles a capsule on the case's ground, then plays one frame of sweeps out
// and back along x with the change between its first two pairs, and the
// pairs and the frame's own move after it. Returns each move's outcome (its
// place, flags, velocity and contacts, exactly) and counts the world's sweeps.
std::vector<std::string> PlaySweeps(const GroundChange& c, bool change, bool reuse, int* sweeps) {
    Engine engine;
    SceneObject& ground = c.build(engine);
    SceneObject& player = engine.CreateObject("Player");
    player.SetLayer(Layer("Player"));
    auto& capsule = player.AddComponent<CapsuleController>();
    capsule.radius = kRadius;
    capsule.height = kHeight;
    capsule.center = {0, kHeight / 2, 0};
    std::string contacts;
    capsule.onContact = [&](const CapsuleContact& k) {
        contacts += k.collider ? k.collider->Object().Name() + " " : "? ";
        contacts += Bits(k.point) + Bits(k.normal);
    };
    Relay world(PhysicsWorld::Of(engine), reuse);
    player.GetTransform().SetPosition({0, 0.05f, 0});
    std::vector<std::string> outcomes;
    const auto move = [&](const Vector3& motion) {
        contacts.clear();
        const unsigned flags = capsule.Move(motion, kFrame, world);
        outcomes.push_back(Bits(player.GetTransform().Position()) + Bits(capsule.Velocity()) +
                           std::to_string(flags) + (capsule.IsGrounded() ? " grounded " : " ") + contacts);
    };
    const auto outAndBack = [&](const Vector3& d) {
        const Vector3 p0 = player.GetTransform().Position();
        move(d);
        move(-(player.GetTransform().Position() - p0));
    };
    for (int i = 0; i < 12; ++i) {
        engine.Step(kFrame);
        move({0, -capsule.stepOffset, 0});
    }
    outcomes.clear();
    engine.Step(kFrame);
    outAndBack({0.05f, 0, 0});
    outAndBack({-0.05f, 0, 0});
    if (change) c.change(engine, ground);
    outAndBack({0.05f, 0, 0});
    outAndBack({-0.05f, 0, 0});
    move({0, -capsule.stepOffset, 0});
    *sweeps = world.sweeps;
    return outcomes;
}

SceneObject& Slab(Engine& engine) { return MakeBox(engine, {0, -0.5f, 0}, {6, 1, 6}, {}, "Slab"); }
SceneObject& Platform(Engine& engine, const Vector3& velocity) {
    SceneObject& o = Slab(engine);
    o.AddComponent<RigidBody>().isKinematic = true;
    o.AddComponent<Mover>().velocity = velocity;
    return o;
}

TEST(CapsuleGroundProbes, AProbeAfterTheGroundChangedSeesTheNewGroundAndOnlyAnUnchangedOneIsReused) {
    const auto place = [](const Vector3& p, const Vector3& euler = Vector3(0.0f)) {
        return [p, euler](Engine&, SceneObject& o) { o.GetTransform().SetPositionAndRotation(p, Euler(euler)); };
    };
    const GroundChange cases[] = {
        {"a step down", Slab, place({0, -0.65f, 0})},
        // Its edge 0.2 m from the capsule's axis, under the round bottom.
        {"a ledge edge", Slab, place({-3.2f, -0.5f, 0})},
        {"a slope change", Slab, place({0, -0.5f, 0}, {0, 0, 8})},
        {"a platform moved by code", [](Engine& e) -> SceneObject& { return Platform(e, Vector3(0.0f)); },
         place({0, -0.56f, 0})},
        {"a platform moved by a physics step",
         [](Engine& e) -> SceneObject& { return Platform(e, Vector3(0.0f)); },
         [](Engine& e, SceneObject& o) {
             o.GetComponent<Mover>()->velocity = {0, -1.5f, 0};
             e.Step(kFrame);
         }},
        // Standing on a crate on a lower floor, the crate pushed until its
        // edge is under the round bottom.
        {"a crate pushed from under it",
         [](Engine& e) -> SceneObject& {
             MakeBox(e, {0, -0.9f, 0}, {6, 1, 6}, {}, "Floor");
             SceneObject& crate = MakeBox(e, {0, -0.2f, 0}, {1, 0.4f, 1}, {}, "Crate");
             crate.AddComponent<RigidBody>().mass = 6;
             return crate;
         },
         place({0.3f, -0.2f, 0})},
        {"the ground switched off", Slab, [](Engine&, SceneObject& o) { o.SetActive(false); }},
    };
    int reused = 0, asked = 0;
    const std::vector<std::string> still = PlaySweeps(cases[0], false, true, &reused);
    const std::vector<std::string> stillAsked = PlaySweeps(cases[0], false, false, &asked);
    // Standing still, the moves back end where the ones before them did and
    // their probes are answered again, exactly as the world answers them.
    EXPECT_EQ(still, stillAsked);
    EXPECT_LT(reused, asked);
    for (const GroundChange& c : cases) {
        SCOPED_TRACE(c.name);
        int withReuse = 0, without = 0;
        const std::vector<std::string> kept = PlaySweeps(c, true, true, &withReuse);
        const std::vector<std::string> fresh = PlaySweeps(c, true, false, &without);
        ASSERT_EQ(kept.size(), still.size());
        // The change reaches the capsule (else this case would show nothing)...
        EXPECT_NE(fresh.back(), still.back());
        // ...and every move after it is what the world's own answers give.
        for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], fresh[i]) << "move " << i;
    }
}

}  // namespace
}  // namespace engine
