// The capsule controller against hand-made planes through the character
// query interface (no physics engine in the way), driven as the Player
// drives it: walk × dt plus a push down by the step offset on the ground,
// the last move's velocity less g × dt in the air. Every case at 30 to 360
// frames per second; what is expected is the geometry's answer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics_test_util.h"
#include "plane_world.h"
#include "platform/physics/capsule_controller.h"
#include "platform/scene/engine.h"

namespace engine {
namespace {

constexpr float kRadius = 0.35f;
constexpr float kHeight = 1.7f;
constexpr float kSkin = 0.02f;
const float kRates[] = {30, 60, 120, 144, 240, 360};

class CapsulePlanes : public testing::Test {
protected:
    void SetUp() override {
        SceneObject& o = engine.CreateObject("Capsule");
        capsule = &o.AddComponent<CapsuleController>();
        capsule->radius = kRadius;
        capsule->height = kHeight;
        capsule->center = {0, kHeight / 2, 0};
        capsule->skinWidth = kSkin;
        capsule->stepOffset = 0.3f;
        capsule->minMoveDistance = 0.0001f;
        world.Add({0, 1, 0}, {0, 0, 0});  // the floor
    }
    Vector3 Pos() const { return capsule->GetTransform().Position(); }
    void Place(const Vector3& p) {
        capsule->GetTransform().SetPosition(p);
        wasGrounded = false;
    }
    Vector3 Frame(const Vector3& walk, float dt) {
        capsule->Move(test::PlayerFrameMotion(*capsule, walk, dt, wasGrounded), dt, world);
        return Pos();
    }
    // Walks for `seconds`; returns the largest change of one frame's move
    // from the one before over the last `tail` seconds (jitter), m.
    float Walk(const Vector3& walk, float seconds, float hz, float tail = 0) {
        const int frames = int(std::lround(seconds * hz));
        Vector3 prev = Pos(), prevStep(0.0f);
        float worst = 0;
        for (int i = 0; i < frames; ++i) {
            const Vector3 p = Frame(walk, 1.0f / hz), step = p - prev;
            if (i > 0 && float(frames - i) <= tail * hz) worst = std::max(worst, Length(step - prevStep));
            prev = p;
            prevStep = step;
        }
        return worst;
    }

    Engine engine;
    test::PlaneWorld world;
    CapsuleController* capsule = nullptr;
    bool wasGrounded = false;
};

TEST_F(CapsulePlanes, StandsOnTheFloorAndSlidesAlongAWallWithoutJitter) {
    const Vector3 facing = Normalize(Vector3(-1, 0, -1));  // a wall turned 45° across +z
    world.Add(facing, {0, 0, 3});
    for (float hz : kRates) {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        Place({0, 0.5f, 0});
        Walk({0, 0, 0}, 0.5f, hz);
        EXPECT_TRUE(capsule->IsGrounded());
        EXPECT_NEAR(Pos().y, kSkin, 1e-3f);
        Walk({0, 0, 3.5f}, 1.0f, hz);  // reaches the wall
        const Vector3 before = Pos();
        const float jitter = Walk({0, 0, 3.5f}, 1.0f, hz, 1.0f);
        const Vector3 moved = Pos() - before;
        // Along the wall at the projected speed, never into it (a move that
        // ends within the skin without reaching the wall may stay there),
        // grounded.
        EXPECT_NEAR(Length(moved), 3.5f * std::cos(45 * kDeg2Rad), 0.02f);
        const float gap = Dot(Pos() - Vector3(0, 0, 3), facing) - kRadius;
        EXPECT_GT(gap, 0.0f);
        EXPECT_LT(gap, kSkin + 0.005f);
        EXPECT_LT(jitter, 1e-4f);
        EXPECT_TRUE(capsule->IsGrounded());
        EXPECT_TRUE(capsule->Flags() & kCollisionSides);
    }
}

TEST_F(CapsulePlanes, StandsStillInACornerAndAtTheFootOfASteepSlope) {
    struct Case {
        const char* what;
        Vector3 normalA, normalB;  // the second plane: none when zero
        Vector3 walk;
    };
    const Case cases[] = {
        {"90 degree corner", {-1, 0, 0}, {0, 0, -1}, Normalize(Vector3(1, 0, 1)) * 3.5f},
        // Two walls 60° apart, walked into slantwise: slides into the point.
        {"60 degree wedge", {-1, 0, 0}, {0.5f, 0, -0.8660254f}, Vector3(0.5f, 0, 3.5f)},
        {"60 degree slope", {0, std::cos(60 * kDeg2Rad), -std::sin(60 * kDeg2Rad)}, {0, 0, 0}, {0, 0, 3.5f}},
    };
    for (const Case& c : cases)
        for (float hz : kRates) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(int(hz)) + " Hz");
            world.planes.resize(1);
            world.Add(c.normalA, {2, 0, 2});
            if (SqrLength(c.normalB) > 0) world.Add(c.normalB, {2, 0, 2});
            Place({0, 0, 0});
            Walk({0, 0, 0}, 0.3f, hz);
            Walk(c.walk, 2.0f, hz);  // arrive
            const Vector3 arrived = Pos();
            const float jitter = Walk(c.walk, 1.0f, hz, 1.0f);
            EXPECT_LT(Length(Pos() - arrived), 1e-3f) << "crept";
            EXPECT_LT(jitter, 1e-4f);
            EXPECT_LT(Pos().y, kSkin + 0.005f) << "climbed";
            EXPECT_TRUE(capsule->IsGrounded());
        }
}

TEST_F(CapsulePlanes, WalksUpAWalkableSlopeAtItsGradient) {
    const float degrees = 30;
    const float a = degrees * kDeg2Rad;
    world.Add({0, std::cos(a), -std::sin(a)}, {0, 0, 2});
    for (float hz : kRates) {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        Place({0, 0, 0});
        Walk({0, 0, 0}, 0.3f, hz);
        Walk({0, 0, 3.5f}, 2.0f, hz);
        // The round bottom touches the slope r·sin(a) uphill of its axis.
        const float contactZ = Pos().z + kRadius * std::sin(a);
        const float surface = (contactZ - 2) * std::tan(a) - kRadius * (1 - std::cos(a));
        EXPECT_GT(Pos().z, 6.0f);
        EXPECT_NEAR(Pos().y, surface + kSkin / std::cos(a), 0.01f);
        EXPECT_TRUE(capsule->IsGrounded());
    }
}

TEST_F(CapsulePlanes, ACeilingStopsARiseAndTheFallFollowsFromTheApex) {
    world.Add({0, -1, 0}, {0, 2.5f, 0});
    for (float hz : kRates) {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        Place({0, 0, 0});
        Walk({0, 0, 0}, 0.3f, hz);
        // A jump at 6 m/s would rise 1.83 m: the head meets the ceiling
        // (0.8 m above it) and the rest of the rise is lost.
        const float dt = 1.0f / hz;
        capsule->Move({0, 6 * dt, 0}, dt, world);
        wasGrounded = false;
        float top = 0;
        bool hitCeiling = false;
        int frames = 0;
        while (!capsule->IsGrounded() && frames < int(2 * hz)) {
            Frame({0, 0, 0}, dt);
            top = std::max(top, Pos().y);
            hitCeiling = hitCeiling || (capsule->Flags() & kCollisionAbove);
            ++frames;
        }
        EXPECT_TRUE(hitCeiling);
        EXPECT_NEAR(top + kHeight, 2.5f - kSkin, 0.005f);
        // From the ceiling the fall starts near rest: 0.78 m takes about
        // sqrt(2 × 0.78 / g) = 0.4 s, not the 1.2 s left of the free flight.
        EXPECT_TRUE(capsule->IsGrounded());
        EXPECT_LT(float(frames) * dt, 0.6f);
    }
}

TEST_F(CapsulePlanes, AShortMoveThroughTheApexKeepsItsVelocity) {
    for (float hz : kRates) {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        Place({0, 1, 0});
        const float dt = 1.0f / hz;
        // At rest in the air (a move below the minimum: its velocity is the
        // asked, almost nothing). The first frames' falls g·dt² are below
        // the minimum move above 313 Hz, yet the capsule must be falling.
        capsule->Move({0, 1e-6f, 0}, dt, world);
        EXPECT_EQ(Pos().y, 1.0f);
        float v = 0;
        int frames = 0;
        // (A skipped move keeps the last flags: the last landing's here.)
        while (Pos().y > kSkin + 1e-3f && frames < int(2 * hz)) {
            v = capsule->Velocity().y - 9.81f * dt;
            capsule->Move({0, v * dt, 0}, dt, world);
            ++frames;
        }
        EXPECT_TRUE(capsule->IsGrounded());
        EXPECT_NEAR(float(frames) * dt, std::sqrt(2 * (1.0f - kSkin) / 9.81f), 2 * dt + 0.01f);
    }
}

}  // namespace
}  // namespace engine
