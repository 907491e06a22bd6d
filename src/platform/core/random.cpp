#include "platform/core/random.h"

#include <cmath>

// Reproducibility: results use integer arithmetic, IEEE-exact operations
// (+ - * / sqrt and conversions, each rounded on its own) and no library
// function such as sin or log, whose last bits differ between C libraries.
// Every floating-point expression is one operation per statement, so no
// compiler can fuse a multiply and an add into an FMA with other rounding.

namespace engine {
namespace {

// PCG32 (XSH RR): 64-bit LCG state, 32-bit output. The stream is fixed to
// the one of PCG's reference demo (sequence 54), so our first outputs can be
// checked against its published ones.
constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
constexpr std::uint64_t kIncrement = (54ull << 1) | 1ull;

constexpr std::int64_t kUnitStep = std::int64_t(1) << 23;  // 1.0 in NextSignedStep units
constexpr float kStepToUnit = 1.0f / 8388608.0f;          // 2^-23, exact

}  // namespace

void Random::Seed(std::uint64_t seed) {
    state_ = 0;
    Next();
    state_ += seed;
    Next();
}

std::uint32_t Random::Next() {
    std::uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    auto xorShifted = std::uint32_t(((old >> 18) ^ old) >> 27);
    auto rotation = std::uint32_t(old >> 59);
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    auto span = std::uint32_t(std::int64_t(hi) - std::int64_t(lo));  // 1 .. 2^32 - 1
    // Lemire's multiply-and-reject: unbiased, usually without a division.
    std::uint64_t m = std::uint64_t(Next()) * span;
    auto low = std::uint32_t(m);
    if (low < span) {
        std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = std::uint64_t(Next()) * span;
            low = std::uint32_t(m);
        }
    }
    return int(std::int64_t(lo) + std::int64_t(m >> 32));
}

float Random::Value() {
    double k = double(Next() >> 8);  // 0 .. 2^24 - 1
    return float(k / 16777215.0);
}

float Random::Range(float lo, float hi) {
    double t = Value();
    double span = double(hi) - double(lo);
    double offset = span * t;
    double result = double(lo) + offset;
    // t = 1 gives hi exactly; the clamp only guards the rounding to float.
    float low = lo < hi ? lo : hi;
    float high = lo < hi ? hi : lo;
    return Clamp(float(result), low, high);
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        std::int64_t x = NextSignedStep();
        std::int64_t y = NextSignedStep();
        std::int64_t z = NextSignedStep();
        if (x * x + y * y + z * z <= kUnitStep * kUnitStep)
            return {float(x) * kStepToUnit, float(y) * kStepToUnit, float(z) * kStepToUnit};
    }
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        std::int64_t x = NextSignedStep();
        std::int64_t y = NextSignedStep();
        if (x * x + y * y <= kUnitStep * kUnitStep) return {float(x) * kStepToUnit, float(y) * kStepToUnit};
    }
}

Vector3 Random::OnUnitSphere() {
    // A point uniform in the ball, pushed out to the surface: its direction is
    // uniform. The centre itself has no direction and is drawn again.
    for (;;) {
        std::int64_t x = NextSignedStep();
        std::int64_t y = NextSignedStep();
        std::int64_t z = NextSignedStep();
        std::int64_t sqr = x * x + y * y + z * z;  // exact, below 2^53
        if (sqr == 0 || sqr > kUnitStep * kUnitStep) continue;
        double length = std::sqrt(double(sqr));
        return {float(double(x) / length), float(double(y) / length), float(double(z) / length)};
    }
}

Random& SharedRandom() {
    static Random shared;
    return shared;
}

}  // namespace engine
