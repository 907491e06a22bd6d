#include "platform/core/curve.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The player's two default curves: two keys with zero tangents each.
Curve SlopeSpeedCurve() { return Curve{{0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}}; }
Curve PitchOffsetCurve() { return Curve{{-90.0f, 0.2f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}}; }

struct Point {
    float t;
    float expected;
};

// With zero tangents the Hermite curve between (t0, v0) and (t1, v1) is
// v1 + (v0 - v1)(2u^3 - 3u^2 + 1), u = (t - t0) / (t1 - t0):
// u = 0.2 -> 0.896, u = 0.5 -> 0.5, u = 0.8 -> 0.104.
TEST(CurveTest, SlopeSpeedCurveFollowsItsClosedForm) {
    const Curve curve = SlopeSpeedCurve();
    const Point points[] = {
        {-1.0f, 1.0f}, {0.0f, 1.0f}, {0.5f, 1.0f},  // at or below half the limit: full speed
        {0.6f, 0.896f}, {0.75f, 0.5f}, {0.9f, 0.104f},
        {1.0f, 0.0f}, {1.5f, 0.0f},  // at and beyond the limit: held at 0
    };
    for (const auto& p : points) EXPECT_NEAR(curve.Evaluate(p.t), p.expected, 1e-6f) << "t = " << p.t;
}

TEST(CurveTest, PitchOffsetCurveFollowsItsClosedForm) {
    const Curve curve = PitchOffsetCurve();
    const Point points[] = {
        {-120.0f, 0.2f}, {-90.0f, 0.2f},  // straight down and beyond: 0.2 m
        {-72.0f, 0.2f * 0.896f}, {-45.0f, 0.1f}, {-18.0f, 0.2f * 0.104f},
        {0.0f, 0.0f}, {30.0f, 0.0f},  // level and up: no offset
    };
    for (const auto& p : points) EXPECT_NEAR(curve.Evaluate(p.t), p.expected, 1e-6f) << "pitch = " << p.t;
}

TEST(CurveTest, TangentsAreScaledByTheKeyInterval) {
    // Keys 2 apart, so at s = 0.5: h00 = 0.5, h10 = 0.125, h01 = 0.5, h11 = -0.125,
    // and the tangent terms carry a factor dt = 2.
    Curve out{{0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 1.0f, 0.0f, 0.0f}};
    EXPECT_NEAR(out.Evaluate(1.0f), 0.125f * 2.0f * 1.0f + 0.5f * 1.0f, 1e-6f);  // 0.75
    Curve in{{0.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 3.0f, 0.0f}};
    EXPECT_NEAR(in.Evaluate(1.0f), 0.5f * 1.0f - 0.125f * 2.0f * 3.0f, 1e-6f);  // -0.25
    // Tangents equal to the chord's slope reproduce the straight line.
    Curve line{{0.0f, 0.0f, 0.0f, 1.0f}, {4.0f, 4.0f, 1.0f, 0.0f}};
    for (float t : {0.5f, 1.0f, 2.0f, 3.7f}) EXPECT_NEAR(line.Evaluate(t), t, 1e-5f) << "t = " << t;
}

TEST(CurveTest, PicksTheSegmentAroundTAndSortsKeys) {
    // Given out of order; zero tangents, so mid-segment is the mean of its keys.
    Curve curve{{3.0f, 4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 10.0f, 0.0f, 0.0f}};
    ASSERT_EQ(curve.Keys().size(), 3u);
    EXPECT_EQ(curve.Keys()[0].time, 0.0f);
    EXPECT_EQ(curve.Keys()[2].time, 3.0f);
    EXPECT_NEAR(curve.Evaluate(0.5f), 5.0f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(2.0f), 7.0f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(1.0f), 10.0f, 1e-6f);

    curve.AddKey(2.0f, -2.0f);  // between 1 and 3
    ASSERT_EQ(curve.Keys().size(), 4u);
    EXPECT_EQ(curve.Keys()[2].time, 2.0f);
    EXPECT_NEAR(curve.Evaluate(2.0f), -2.0f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(1.5f), 4.0f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(2.5f), 1.0f, 1e-5f);

    curve.AddKey(2.0f, 6.0f);  // same time: goes after the existing key
    ASSERT_EQ(curve.Keys().size(), 5u);
    EXPECT_EQ(curve.Keys()[2].value, -2.0f);
    EXPECT_EQ(curve.Keys()[3].value, 6.0f);
    EXPECT_NEAR(curve.Evaluate(2.5f), 5.0f, 1e-5f);
}

TEST(CurveTest, EmptyAndSingleKeyCurves) {
    Curve empty;
    EXPECT_EQ(empty.Evaluate(-5.0f), 0.0f);
    EXPECT_EQ(empty.Evaluate(3.0f), 0.0f);
    Curve one{{2.0f, 7.0f, 5.0f, 5.0f}};
    for (float t : {-10.0f, 2.0f, 2.5f, 100.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f);
    // One key with a loop has no period: still its value, no division by zero.
    one.SetPostWrap(CurveWrap::Loop);
    EXPECT_EQ(one.Evaluate(9.0f), 7.0f);
}

TEST(CurveTest, WrapModesRepeatTheKeysOutsideTheirSpan) {
    // 0 -> 1 over [0, 1] with zero tangents: value = 3s^2 - 2s^3,
    // 0.15625 at s = 0.25 and 0.84375 at s = 0.75.
    Curve curve{{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    EXPECT_EQ(curve.Evaluate(1.25f), 1.0f);  // Hold by default
    EXPECT_EQ(curve.Evaluate(-0.75f), 0.0f);

    curve.SetPostWrap(CurveWrap::Loop);
    EXPECT_NEAR(curve.Evaluate(1.25f), 0.15625f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(7.75f), 0.84375f, 1e-5f);
    EXPECT_EQ(curve.Evaluate(-0.75f), 0.0f);  // pre-wrap still holds

    curve.SetPreWrap(CurveWrap::Loop);
    EXPECT_NEAR(curve.Evaluate(-0.75f), 0.15625f, 1e-5f);

    curve.SetPostWrap(CurveWrap::PingPong);
    EXPECT_NEAR(curve.Evaluate(1.25f), 0.84375f, 1e-5f);  // running back down
    EXPECT_NEAR(curve.Evaluate(2.25f), 0.15625f, 1e-5f);  // and up again
}

}  // namespace
}  // namespace engine
