// The closed-form cast of an upright capsule or sphere against a box, held
// against Bullet's own continuous convex collision (what convexSweepTest
// runs for the pair): the same hit or miss, time of impact and normal, on
// the controller's own situations and on a seeded table of random ones.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <random>

#include "platform/physics/upright_box_cast.h"

namespace engine::physics_detail {
namespace {

struct Case {
    const char* name;
    btVector3 from, motion;
    float halfSegment, radius;    // halfSegment 0: a sphere
    btVector3 boxHalf, boxAt;
    float yawDegrees = 0, margin = 0.001f;
};

struct Outcome {
    bool hit = false;
    bool pointUnique = true;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
};

std::unique_ptr<btConvexShape> CastShape(float halfSegment, float radius) {
    if (halfSegment > 0) return std::make_unique<btCapsuleShape>(radius, 2 * halfSegment);
    return std::make_unique<btSphereShape>(radius);
}

btTransform Frame(const Case& c) {
    btTransform t;
    t.setIdentity();
    t.setRotation(btQuaternion(btVector3(0, 1, 0), c.yawDegrees * SIMD_PI / 180.0f));
    t.setOrigin(c.boxAt);
    return t;
}

// What Bullet's convexSweepTest reports for the pair.
Outcome Bullet(const Case& c, const btBoxShape& box) {
    const auto shape = CastShape(c.halfSegment, c.radius);
    btTransform from, to;
    from.setIdentity();
    from.setOrigin(c.from);
    to.setIdentity();
    to.setOrigin(c.from + c.motion);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btContinuousConvexCollision cast(shape.get(), &box, &simplex, &epa);
    btConvexCast::CastResult r;
    r.m_fraction = 1;
    const btTransform frame = Frame(c);
    Outcome o;
    if (cast.calcTimeOfImpact(from, to, frame, frame, r) && r.m_normal.length2() > btScalar(0.0001)) {
        o.hit = true;
        o.fraction = r.m_fraction;
        o.normal = r.m_normal.normalized();
        o.point = r.m_hitPoint;
    }
    return o;
}

std::unique_ptr<btBoxShape> Box(const Case& c) {
    auto box = std::make_unique<btBoxShape>(c.boxHalf);
    box->setMargin(c.margin);
    return box;
}

// Ours for the pair; Unsure and boxes that do not count as upright are
// reported through `asked` (Bullet answers those in the world).
CastOutcome Ours(const Case& c, const btBoxShape& shape, Outcome& o) {
    UprightBox box;
    if (!AsUprightBox(shape, Frame(c), box)) return CastOutcome::Unsure;
    const btVector3 to = c.from + c.motion;
    UprightCastHit hit;
    const CastOutcome outcome = UprightBoxCast(c.from, to - c.from, c.halfSegment, c.radius, box, false, hit);
    o.hit = outcome == CastOutcome::Hit;
    o.pointUnique = hit.pointUnique;
    o.fraction = hit.fraction;
    o.normal = hit.normal;
    o.point = hit.point;
    return outcome;
}

// The same contact: both miss, or both hit at the same distance with the
// same normal and (where it is unique) point. The distance within GJK's own
// precision, which its advancement adds up over a long cast: 2e-5 of the
// cast (the seeded table's worst is 1.8e-5; the controller's casts are under
// half a metre) and 2 micrometres.
void ExpectSameContact(const Case& c, const Outcome& bullet, const Outcome& ours) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(bullet.hit, ours.hit);
    if (!bullet.hit) return;
    const float length = c.motion.length();
    EXPECT_NEAR(bullet.fraction * length, ours.fraction * length, 2e-5f * length + 2e-6f);
    EXPECT_NEAR(bullet.normal.dot(ours.normal), 1.0f, 1e-5f)
        << "normal (" << bullet.normal.x() << ", " << bullet.normal.y() << ", " << bullet.normal.z() << ") vs ("
        << ours.normal.x() << ", " << ours.normal.y() << ", " << ours.normal.z() << ")";
    if (ours.pointUnique) EXPECT_LT((bullet.point - ours.point).length(), 1e-3f);
}

// The capsule of the game's player: radius 0.35 m, 1.7 m tall (half segment
// 0.5 m), over floors, walls, ledges and crates.
constexpr float kR = 0.35f, kH = 0.5f;

TEST(UprightBoxCastTest, GivesBulletsContactInTheControllersSituations) {
    const Case cases[] = {
        // The ground probe of every move: standing a skin (2 cm) over a floor.
        {"probe onto the floor", {0.3f, 0.1f + kH + kR + 0.02f, -0.2f}, {0, -0.102f, 0}, kH, kR, {5, 0.1f, 5}, {0, 0, 0}},
        {"falling onto the floor", {1, 2.5f, 1}, {0, -2.0f, 0}, kH, kR, {5, 0.1f, 5}, {0, 0, 0}},
        {"probe that falls short", {0, 1.5f, 0}, {0, -0.1f, 0}, kH, kR, {5, 0.1f, 5}, {0, 0, 0}},
        // Walking into a wall, head on and at an angle.
        {"into a wall", {0, 0.9f, -1}, {0, 0, 0.8f}, kH, kR, {4, 1.5f, 0.1f}, {0, 1.5f, 0}},
        {"into a wall at 30 degrees", {0, 0.9f, -1}, {0.4f, 0, 0.693f}, kH, kR, {4, 1.5f, 0.1f}, {0, 1.5f, 0}},
        {"into a turned crate", {0, 0.9f, -1.5f}, {0.05f, 0, 1.0f}, kH, kR, {0.4f, 0.4f, 0.4f}, {0, 0.41f, 0}, 37,
         0.04f},
        // The round bottom onto a ledge's edge (a step up), and a corner.
        {"round bottom onto an edge", {-0.2f, 0.3f + kH + kR + 0.1f, 0}, {0.3f, -0.2f, 0}, kH, kR, {1, 0.15f, 1},
         {1, 0.15f, 0}},
        {"side onto a box corner", {-1, 0.9f, -1}, {0.9f, 0, 0.9f}, kH, kR, {0.3f, 0.5f, 0.3f}, {0, 0.5f, 0}},
        // A rise into a ceiling and a jump's top against one.
        {"up into a ceiling", {0, 1.0f, 0}, {0, 0.6f, 0}, kH, kR, {3, 0.1f, 3}, {0, 2.1f, 0}},
        // Moving away from a wall it touches, and missing beside a box.
        {"away from a wall", {0, 0.9f, -0.1f - kR - 0.0005f}, {0, 0, -0.5f}, kH, kR, {4, 1.5f, 0.1f}, {0, 1.5f, 0}},
        {"passing beside a box", {-2, 0.9f, 1.0f}, {4, 0, 0}, kH, kR, {0.3f, 0.5f, 0.3f}, {0, 0.5f, 0}},
        // The player's sphere casts: down to the ground and ahead.
        {"sphere down to the ground", {0.2f, 1.2f, 0.1f}, {0, -3, 0}, 0, kR, {5, 0.1f, 5}, {0, 0, 0}},
        {"sphere ahead into a wall", {0, 1.0f, -2}, {0, 0, 3}, 0, 0.2f, {4, 1.5f, 0.1f}, {0, 1.5f, 0}},
    };
    for (const Case& c : cases) {
        const auto box = Box(c);
        Outcome ours;
        ASSERT_NE(Ours(c, *box, ours), CastOutcome::Unsure) << c.name;
        ExpectSameContact(c, Bullet(c, *box), ours);
    }
}

TEST(UprightBoxCastTest, LeavesToBulletWhatOnlyItsRoundingDecides) {
    auto box = std::make_unique<btBoxShape>(btVector3(4, 1.5f, 0.1f));
    box->setMargin(0.001f);
    btTransform at;
    at.setIdentity();
    at.setOrigin({0, 1.5f, 0});
    UprightBox upright;
    ASSERT_TRUE(AsUprightBox(*box, at, upright));
    UprightCastHit hit;
    // Within the 1 mm contact gap of the wall's face and moving along it:
    // Bullet's hit at the start or miss is the sign of GJK's rounding.
    const btVector3 touching(0, 0.9f, -0.1f - kR - 0.0008f);
    EXPECT_EQ(UprightBoxCast(touching, {0, 0.4f, 0}, kH, kR, upright, false, hit), CastOutcome::Unsure);
    EXPECT_EQ(UprightBoxCast(touching, {0.3f, 0, 0}, kH, kR, upright, false, hit), CastOutcome::Unsure);
    // Sunk into the box: its penetration solver's case.
    EXPECT_EQ(UprightBoxCast({0, 1.0f, -0.05f}, {0, 0, -1}, kH, kR, upright, false, hit), CastOutcome::Unsure);
    // The capsule's side flat against the face: the height of the point is
    // GJK's pick, so a caller that needs Bullet's own point asks Bullet.
    const btVector3 before(0, 0.9f, -1);
    EXPECT_EQ(UprightBoxCast(before, {0, 0, 0.8f}, kH, kR, upright, true, hit), CastOutcome::Unsure);
    ASSERT_EQ(UprightBoxCast(before, {0, 0, 0.8f}, kH, kR, upright, false, hit), CastOutcome::Hit);
    EXPECT_NEAR(hit.point.y(), 0.9f, 1e-6f);  // level with the centre

    // A tilted box is not upright; nor is any other shape.
    btTransform tilted = at;
    tilted.setRotation(btQuaternion(btVector3(1, 0, 0), 0.1f));
    EXPECT_FALSE(AsUprightBox(*box, tilted, upright));
    btSphereShape sphere(1);
    EXPECT_FALSE(AsUprightBox(sphere, at, upright));
}

TEST(UprightBoxCastTest, GivesBulletsContactOnASeededTableOfRandomCasts) {
    std::mt19937 rng(2026);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    int compared = 0, hits = 0, asked = 0;
    for (int i = 0; i < 3000; ++i) {
        Case c{"random", {}, {}, 0, 0, {}, {}};
        c.boxHalf = {uniform(0.05f, 3), uniform(0.05f, 2), uniform(0.05f, 3)};
        c.boxAt = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        // Level walls (no turn), quarter turns and any yaw; static and body margins.
        const int turn = i % 3;
        c.yawDegrees = turn == 0 ? 0.0f : turn == 1 ? 90.0f * float(i % 4) : uniform(0, 360);
        c.margin = i % 4 == 0 ? std::min(0.04f, 0.2f * std::min({c.boxHalf.x(), c.boxHalf.y(), c.boxHalf.z()}))
                              : 0.001f;
        c.radius = uniform(0.1f, 0.5f);
        c.halfSegment = i % 5 == 0 ? 0.0f : uniform(0.05f, 0.8f);
        // Starts outside, aimed near the box (or anywhere): a mix of head-on,
        // grazing and missing casts of every length the game makes.
        const btVector3 dir = btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized();
        const float reach = std::max({c.boxHalf.x(), c.boxHalf.y(), c.boxHalf.z()}) * 1.8f + c.radius + c.halfSegment;
        c.from = c.boxAt + dir * reach * uniform(1.0f, 1.6f);
        const btVector3 aim = c.boxAt + btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) * c.boxHalf * 1.3f;
        const btVector3 towards = (aim - c.from).normalized();
        const btVector3 direction = i % 7 == 0 ? btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)).normalized()
                                               : towards;
        c.motion = direction * (c.from - aim).length() * uniform(0.3f, 1.5f);
        const auto box = Box(c);
        Outcome ours;
        if (Ours(c, *box, ours) == CastOutcome::Unsure) {
            ++asked;
            continue;
        }
        const Outcome bullet = Bullet(c, *box);
        ExpectSameContact(c, bullet, ours);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "case " << i << " from " << c.from.x() << " " << c.from.y() << " " << c.from.z() << " motion "
                          << c.motion.x() << " " << c.motion.y() << " " << c.motion.z() << " h " << c.halfSegment << " r "
                          << c.radius << " box " << c.boxHalf.x() << " " << c.boxHalf.y() << " " << c.boxHalf.z() << " at "
                          << c.boxAt.x() << " " << c.boxAt.y() << " " << c.boxAt.z() << " yaw " << c.yawDegrees << " n "
                          << bullet.normal.x() << " " << bullet.normal.y() << " " << bullet.normal.z() << " ours "
                          << ours.normal.x() << " " << ours.normal.y() << " " << ours.normal.z();
            return;
        }
        ++compared;
        hits += bullet.hit;
    }
    // The table must exercise both answers, and the closed form must answer
    // most of it itself (else it saves nothing).
    EXPECT_GT(hits, 800);
    EXPECT_GT(compared - hits, 300);
    EXPECT_LT(asked, 3000 / 5);
}

}  // namespace
}  // namespace engine::physics_detail
