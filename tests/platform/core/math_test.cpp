#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    if (Length(actual - expected) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

bool InDegreeRange(const Vector3& e) {
    for (int i = 0; i < 3; ++i)
        if (!(e[i] >= 0.0f && e[i] < 360.0f)) return false;
    return true;
}

// ---- Euler conventions ---------------------------------------------------------

struct DirectionCase {
    Vector3 euler;
    Vector3 direction;
    Vector3 expected;
    const char* what;
};

TEST(EulerTest, TurnsDirectionsByTheAxisConventions) {
    const float h = std::sqrt(0.75f);
    const DirectionCase cases[] = {
        {{0, 90, 0}, VectorForward(), VectorRight(), "positive yaw turns forward to the right"},
        {{0, 90, 0}, VectorRight(), VectorBack(), "positive yaw turns right to back"},
        {{0, -90, 0}, VectorForward(), VectorLeft(), "negative yaw turns forward to the left"},
        {{90, 0, 0}, VectorForward(), VectorDown(), "positive pitch about x looks down"},
        {{-90, 0, 0}, VectorForward(), VectorUp(), "negative pitch about x looks up"},
        {{30, 0, 0}, VectorForward(), {0, -0.5f, h}, "30 degrees down"},
        {{0, 0, 90}, VectorRight(), VectorUp(), "positive roll turns right to up"},
        {{0, 0, 90}, VectorForward(), VectorForward(), "roll keeps forward"},
        // Ry·Rx·Rz by hand for (90, 90, 90): z takes right to up, x takes up to
        // forward, y takes forward to right; forward goes down under x and stays.
        {{90, 90, 90}, VectorRight(), VectorRight(), "z, then x, then y (right)"},
        {{90, 90, 90}, VectorUp(), VectorForward(), "z, then x, then y (up)"},
        {{90, 90, 90}, VectorForward(), VectorDown(), "z, then x, then y (forward)"},
        // Only y after z: right -> up (z), up stays up under y. In the other order
        // right would go back and then stay back.
        {{0, 90, 90}, VectorRight(), VectorUp(), "z before y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Near(Rotate(Euler(c.euler), c.direction), c.expected));
        EXPECT_TRUE(Near(Euler(c.euler.x, c.euler.y, c.euler.z) * c.direction, c.expected));
    }
}

TEST(EulerTest, AnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 in;
        Vector3 out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},
        {{0, -360, 0}, {0, 0, 0}},
        {{0, 180, 0}, {0, 180, 0}},
        {{45, 0, 0}, {45, 0, 0}},
        {{-45, 0, 0}, {315, 0, 0}},
        // x beyond 90 is the same rotation as (180 - x, y + 180, z + 180).
        {{120, 0, 0}, {60, 180, 180}},
        // Gimbal lock: Rx(90)·Rz(z) = Ry(-z)·Rx(90), and Rx(-90)·Rz(z) = Ry(z)·Rx(-90):
        // everything goes into y, z reads 0.
        {{90, 30, 40}, {90, 350, 0}},
        {{-90, 30, 40}, {270, 70, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.in.x << ", " << c.in.y << ", " << c.in.z);
        Vector3 e = EulerAngles(Euler(c.in));
        EXPECT_TRUE(InDegreeRange(e));
        // 359.99... and 0 are the same angle; compare on the circle.
        for (int i = 0; i < 3; ++i) {
            float d = std::fabs(e[i] - c.out[i]);
            EXPECT_LT(std::fmin(d, 360.0f - d), 2e-3f) << "component " << i << " is " << e[i];
        }
    }
}

TEST(EulerTest, ReadBackRebuildsTheSameRotationEverywhere) {
    // A grid over all three angles, including the gimbal rows and their
    // neighbourhood, plus negative inputs.
    const float xs[] = {-180, -135, -90.01f, -90, -89.99f, -60, -1, 0, 0.5f, 45, 89.9f, 90, 90.001f, 100, 200, 300};
    const float ys[] = {-270, -90, -30, 0, 15, 90, 179, 180, 359};
    const float zs[] = {-120, -45, 0, 10, 90, 180, 270};
    for (float x : xs)
        for (float y : ys)
            for (float z : zs) {
                Quaternion q = Euler(x, y, z);
                Vector3 e = EulerAngles(q);
                ASSERT_TRUE(InDegreeRange(e)) << x << " " << y << " " << z;
                EXPECT_LT(Angle(q, Euler(e)), 0.05f) << x << " " << y << " " << z;
            }
}

// ---- scalar and vector rules ---------------------------------------------------

TEST(MathRulesTest, InverseLerpIsClampedAndZeroForAnEmptyInterval) {
    EXPECT_FLOAT_EQ(InverseLerp(0, 10, 5), 0.5f);
    EXPECT_FLOAT_EQ(InverseLerp(10, 0, 2.5f), 0.75f);
    EXPECT_FLOAT_EQ(InverseLerp(0, 10, -5), 0.0f);
    EXPECT_FLOAT_EQ(InverseLerp(0, 10, 15), 1.0f);
    EXPECT_EQ(InverseLerp(2, 2, 5), 0.0f);
    EXPECT_EQ(InverseLerp(2, 2, 2), 0.0f);
}

TEST(MathRulesTest, LerpClampsTAndLerpUnclampedDoesNot) {
    EXPECT_FLOAT_EQ(Lerp(2, 10, 0.25f), 4.0f);
    EXPECT_FLOAT_EQ(Lerp(2, 10, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(Lerp(2, 10, -0.5f), 2.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(2, 10, 1.5f), 14.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(2, 10, -0.5f), -2.0f);
    EXPECT_TRUE(Near(Lerp(Vector3(0, 0, 0), Vector3(2, 4, -6), 2.0f), {2, 4, -6}));
    EXPECT_TRUE(Near(Lerp(Vector3(0, 0, 0), Vector3(2, 4, -6), 0.5f), {1, 2, -3}));
    EXPECT_TRUE(Near(LerpUnclamped(Vector3(0, 0, 0), Vector3(2, 4, -6), 2.0f), {4, 8, -12}));
    Vector2 v = Lerp(Vector2(1, 1), Vector2(3, 5), -1.0f);
    EXPECT_EQ(v, Vector2(1, 1));
    v = LerpUnclamped(Vector2(1, 1), Vector2(3, 5), 0.5f);
    EXPECT_EQ(v, Vector2(2, 3));
}

TEST(MathRulesTest, ClampTakesBoundsOfTheValuesType) {
    EXPECT_EQ(Clamp(0, 1, 8), 1);
    EXPECT_EQ(Clamp(20, 1, 8), 8);
    EXPECT_EQ(Clamp(1.5f, 0, 1), 1.0f);
    EXPECT_EQ(Clamp(0.0f, 0.0001f, 0.1f), 0.0001f);
    EXPECT_EQ(Clamp01(-3.0f), 0.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
}

TEST(MathRulesTest, AngleBetweenVectors) {
    EXPECT_FLOAT_EQ(Angle(VectorRight(), VectorUp()), 90.0f);
    EXPECT_NEAR(Angle(Vector3(1, 1, 0), Vector3(3, 0, 0)), 45.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Angle(VectorForward(), VectorBack()), 180.0f);
    EXPECT_EQ(Angle(VectorZero(), VectorUp()), 0.0f);
    EXPECT_EQ(Angle(VectorZero(), VectorZero()), 0.0f);
    // |u||v| = 1e-16 < 1e-15 (and would underflow in float as a product of squares).
    EXPECT_EQ(Angle(Vector3(1e-8f, 0, 0), Vector3(0, 1e-8f, 0)), 0.0f);
    // |u||v| = 1e-14: still measured.
    EXPECT_NEAR(Angle(Vector3(1e-7f, 0, 0), Vector3(0, 1e-7f, 0)), 90.0f, 1e-3f);
    // A cosine that rounds above 1 must be clamped, not give NaN.
    Vector3 u(0.1f, 0.1f, 0.1f);
    float parallel = Angle(u, u * 3.0f);
    EXPECT_FALSE(std::isnan(parallel));
    EXPECT_LT(parallel, 0.05f);
}

TEST(MathRulesTest, NormalizeGivesZeroForTinyVectors) {
    EXPECT_EQ(Normalize(Vector3(1e-6f, 0, 0)), VectorZero());
    EXPECT_EQ(Normalize(Vector3(1e-5f, 0, 0)), VectorZero());
    EXPECT_EQ(Normalize(VectorZero()), VectorZero());
    EXPECT_TRUE(Near(Normalize(Vector3(2e-5f, 0, 0)), VectorRight()));
    EXPECT_TRUE(Near(Normalize(Vector3(0, 3, 4)), {0, 0.6f, 0.8f}));
    EXPECT_EQ(Normalize(Vector2(0, 1e-6f)), Vector2(0, 0));
    Vector2 n = Normalize(Vector2(3, -4));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, -0.8f);
}

TEST(MathRulesTest, RepeatPingPongAndMoveTowards) {
    EXPECT_FLOAT_EQ(Repeat(7, 3), 1.0f);
    EXPECT_FLOAT_EQ(Repeat(-1, 3), 2.0f);
    EXPECT_EQ(Repeat(3, 3), 0.0f);
    EXPECT_EQ(Repeat(-1e-9f, 3), 0.0f);  // would round to 3 itself, outside [0, 3)
    EXPECT_EQ(Repeat(5, 0), 0.0f);
    EXPECT_FLOAT_EQ(PingPong(0.5f, 2), 0.5f);
    EXPECT_FLOAT_EQ(PingPong(3, 2), 1.0f);
    EXPECT_FLOAT_EQ(PingPong(4.5f, 2), 0.5f);

    EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3.0f);
    EXPECT_FLOAT_EQ(MoveTowards(10, 0, 3), 7.0f);
    EXPECT_FLOAT_EQ(MoveTowards(9, 10, 3), 10.0f);  // no overshoot
    EXPECT_TRUE(Near(MoveTowards(VectorZero(), Vector3(0, 3, 4), 2.5f), {0, 1.5f, 2}));
    EXPECT_EQ(MoveTowards(VectorZero(), Vector3(0, 3, 4), 6.0f), Vector3(0, 3, 4));
    EXPECT_EQ(MoveTowards(VectorOne(), VectorOne(), 1.0f), VectorOne());
}

TEST(MathRulesTest, ProjectionsAndClampLength) {
    EXPECT_TRUE(Near(Project(Vector3(1, 2, 3), Vector3(0, 2, 0)), {0, 2, 0}));
    EXPECT_TRUE(Near(ProjectOnPlane(Vector3(1, 2, 3), Vector3(0, 5, 0)), {1, 0, 3}));
    EXPECT_EQ(Project(Vector3(1, 2, 3), VectorZero()), VectorZero());
    EXPECT_TRUE(Near(ProjectOnPlane(Vector3(1, 2, 3), VectorZero()), {1, 2, 3}));
    EXPECT_TRUE(Near(ClampLength(Vector3(3, 4, 0), 2.5f), {1.5f, 2, 0}));
    EXPECT_EQ(ClampLength(Vector3(3, 4, 0), 6.0f), Vector3(3, 4, 0));
    EXPECT_FLOAT_EQ(Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
    EXPECT_TRUE(Near(Cross(VectorUp(), VectorForward()), VectorRight()));
}

// ---- quaternions ---------------------------------------------------------------

TEST(QuaternionTest, LookRotationPointsZAlongForward) {
    EXPECT_EQ(LookRotation(VectorZero()), QuaternionIdentity());
    EXPECT_LT(Angle(LookRotation(VectorForward()), QuaternionIdentity()), 1e-3f);
    EXPECT_LT(Angle(LookRotation(VectorRight()), Euler(0, 90, 0)), 1e-3f);
    EXPECT_LT(Angle(LookRotation(VectorBack()), Euler(0, 180, 0)), 1e-3f);

    // Without roll, looking along a yawed and pitched forward is that rotation.
    Quaternion aim = Euler(30, 45, 0);
    EXPECT_LT(Angle(LookRotation(aim * VectorForward()), aim), 1e-2f);

    // An oblique forward: +z along it, +x level, +y leaning up.
    Vector3 forward(1, 1, 0);
    Quaternion q = LookRotation(forward * 5.0f);
    EXPECT_TRUE(Near(q * VectorForward(), Normalize(forward)));
    EXPECT_NEAR((q * VectorRight()).y, 0.0f, 1e-6f);
    EXPECT_GT((q * VectorUp()).y, 0.0f);

    // Forward parallel to up (or a zero up): a valid rotation, no NaN.
    for (Vector3 f : {VectorUp(), VectorDown() * 3.0f}) {
        for (Vector3 up : {VectorUp(), VectorZero()}) {
            Quaternion p = LookRotation(f, up);
            EXPECT_FALSE(std::isnan(p.w) || std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
            EXPECT_TRUE(Near(p * VectorForward(), Normalize(f)));
        }
    }
}

TEST(QuaternionTest, AngleAxisAndBack) {
    float degrees = -1;
    Vector3 axis(0, 0, 0);
    ToAngleAxis(AngleAxis(90, Vector3(0, 2, 0)), degrees, axis);
    EXPECT_NEAR(degrees, 90.0f, 1e-4f);
    EXPECT_TRUE(Near(axis, VectorUp()));

    // 270 about up is the shorter 90 about down.
    ToAngleAxis(AngleAxis(270, VectorUp()), degrees, axis);
    EXPECT_NEAR(degrees, 90.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, VectorDown()));

    // q and -q are one rotation: the same answer.
    ToAngleAxis(-AngleAxis(30, VectorRight()), degrees, axis);
    EXPECT_NEAR(degrees, 30.0f, 1e-4f);
    EXPECT_TRUE(Near(axis, VectorRight()));

    ToAngleAxis(QuaternionIdentity(), degrees, axis);
    EXPECT_EQ(degrees, 0.0f);
    EXPECT_FLOAT_EQ(Length(axis), 1.0f);

    EXPECT_LT(Angle(AngleAxis(90, VectorUp()), Euler(0, 90, 0)), 1e-3f);
    EXPECT_EQ(AngleAxis(45, VectorZero()), QuaternionIdentity());
}

TEST(QuaternionTest, SlerpEndpointsMidpointAndShortestArc) {
    Quaternion a = Euler(0, 10, 0);
    Quaternion b = Euler(0, 100, 0);
    EXPECT_LT(Angle(Slerp(a, b, 0), a), 1e-3f);
    EXPECT_LT(Angle(Slerp(a, b, 1), b), 1e-3f);
    EXPECT_LT(Angle(Slerp(a, b, 0.5f), Euler(0, 55, 0)), 1e-2f);
    EXPECT_LT(Angle(Slerp(a, b, 3), b), 1e-3f);    // t clamped
    EXPECT_LT(Angle(Slerp(a, b, -1), a), 1e-3f);
    EXPECT_LT(Angle(SlerpUnclamped(a, b, 2), Euler(0, 190, 0)), 1e-2f);
    // -b is the same rotation as b; the blend still takes the 90-degree arc.
    EXPECT_LT(Angle(Slerp(a, -b, 0.5f), Euler(0, 55, 0)), 1e-2f);
    // Nearly equal rotations still give a unit result.
    Quaternion c = Slerp(a, Euler(0, 10.001f, 0), 0.5f);
    EXPECT_NEAR(glm::length(c), 1.0f, 1e-6f);
}

TEST(QuaternionTest, FromToRotationInverseAndAngle) {
    EXPECT_TRUE(Near(FromToRotation(VectorForward(), VectorRight()) * VectorForward(), VectorRight()));
    Vector3 to(1, -2, 3);
    EXPECT_TRUE(Near(FromToRotation(Vector3(0, 4, 0), to) * VectorUp(), Normalize(to)));
    // Opposite directions: a half turn, and no NaN.
    EXPECT_TRUE(Near(FromToRotation(VectorForward(), VectorBack()) * VectorForward(), VectorBack()));
    EXPECT_TRUE(Near(FromToRotation(VectorRight(), VectorLeft()) * VectorRight(), VectorLeft()));
    EXPECT_EQ(FromToRotation(VectorZero(), VectorUp()), QuaternionIdentity());

    Quaternion q = Euler(20, 40, 60);
    EXPECT_TRUE(Near(Inverse(q) * (q * Vector3(1, 2, 3)), {1, 2, 3}));
    EXPECT_NEAR(Angle(QuaternionIdentity(), Euler(0, 90, 0)), 90.0f, 1e-3f);
    EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 350, 0)), 20.0f, 1e-3f);
    EXPECT_NEAR(Angle(q, -q), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace engine
