#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

constexpr int kSamples = 100000;

TEST(RandomTest, MatchesThePublishedPcg32Output) {
    // PCG's reference demo seeds state 42 on sequence 54 and prints these:
    // the generator, and so every replay, is the same on every platform.
    Random random(42);
    const std::uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (std::uint32_t e : expected) EXPECT_EQ(random.Next(), e);
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
    auto draw = [](Random& r) {
        std::vector<float> out;
        for (int i = 0; i < 200; ++i) {
            out.push_back(float(r.Range(-5, 50)));
            out.push_back(r.Range(0.95f, 1.05f));
            out.push_back(r.Value());
            Vector3 p = r.InsideUnitSphere();
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    };
    Random a(1234);
    Random b(1234);
    std::vector<float> first = draw(a);
    EXPECT_EQ(first, draw(b));
    Random c(1235);
    EXPECT_NE(first, draw(c));
    a.Seed(1234);  // re-seeding restarts the sequence
    EXPECT_EQ(first, draw(a));

    // The shared generator is one object and seeds like any other.
    EXPECT_EQ(&SharedRandom(), &SharedRandom());
    SharedRandom().Seed(1234);
    EXPECT_EQ(first, draw(SharedRandom()));
}

TEST(RandomTest, IntegerRangeExcludesTheUpperBoundAndHitsEveryOtherValue) {
    Random random(7);
    struct Case {
        int lo, hi;
    };
    for (Case c : {Case{0, 5}, Case{-3, 2}, Case{10, 11}}) {
        std::vector<int> counts(std::size_t(c.hi - c.lo), 0);
        const int draws = 20000 * int(counts.size());
        for (int i = 0; i < draws; ++i) {
            int v = random.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            ++counts[std::size_t(v - c.lo)];
        }
        // 20000 expected per value; a standard deviation is about 130.
        for (int n : counts) EXPECT_NEAR(n, 20000, 1000) << c.lo << ".." << c.hi;
    }
    EXPECT_EQ(random.Range(4, 4), 4);
    EXPECT_EQ(random.Range(5, 1), 5);
    // The widest range must not overflow.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(random.Range(INT_MIN, INT_MAX), INT_MAX);
}

TEST(RandomTest, FloatRangeStaysWithinBothBounds) {
    Random random(99);
    double sum = 0;
    float lowest = 2, highest = 0;
    for (int i = 0; i < kSamples; ++i) {
        float v = random.Range(0.95f, 1.05f);
        ASSERT_GE(v, 0.95f);
        ASSERT_LE(v, 1.05f);
        float reversed = random.Range(3.0f, -1.0f);
        ASSERT_GE(reversed, -1.0f);
        ASSERT_LE(reversed, 3.0f);
        float unit = random.Value();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
        sum += unit;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_NEAR(sum / kSamples, 0.5, 0.005);
    // Spread over the whole range, not bunched at one end.
    EXPECT_LT(lowest, 0.951f);
    EXPECT_GT(highest, 1.049f);
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, InsideUnitSphereIsUniformInVolume) {
    Random random(2024);
    double sumCube = 0;
    Vector3 sum = VectorZero();
    for (int i = 0; i < kSamples; ++i) {
        Vector3 p = random.InsideUnitSphere();
        float sqr = SqrLength(p);
        ASSERT_LE(sqr, 1.0f + 1e-6f);
        sumCube += double(sqr) * std::sqrt(double(sqr));
        sum += p;
    }
    // Uniform in volume: P(r <= a) = a^3, so r^3 is uniform on [0, 1] with
    // mean 0.5 (a radius uniform on [0, 1] would give 0.25).
    EXPECT_NEAR(sumCube / kSamples, 0.5, 0.01);
    EXPECT_TRUE(Length(sum / float(kSamples)) < 0.01f);
}

TEST(RandomTest, InsideUnitCircleIsUniformInArea) {
    Random random(5);
    double sumSqr = 0;
    for (int i = 0; i < kSamples; ++i) {
        Vector2 p = random.InsideUnitCircle();
        float sqr = SqrLength(p);
        ASSERT_LE(sqr, 1.0f + 1e-6f);
        sumSqr += sqr;
    }
    EXPECT_NEAR(sumSqr / kSamples, 0.5, 0.01);  // r^2 is uniform on [0, 1]
}

TEST(RandomTest, OnUnitSphereIsUniformOverTheSurface) {
    Random random(11);
    double sumZ = 0, sumZ4 = 0;
    for (int i = 0; i < kSamples; ++i) {
        Vector3 p = random.OnUnitSphere();
        ASSERT_NEAR(Length(p), 1.0f, 1e-6f);
        sumZ += p.z;
        sumZ4 += double(p.z) * p.z * p.z * p.z;
    }
    // On a uniform sphere each coordinate is uniform on [-1, 1]: E[z] = 0,
    // E[z^4] = 1/5.
    EXPECT_NEAR(sumZ / kSamples, 0.0, 0.01);
    EXPECT_NEAR(sumZ4 / kSamples, 0.2, 0.005);
}

}  // namespace
}  // namespace engine
