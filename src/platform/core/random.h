// Random: a seedable generator (PCG32) whose every result is the same on every
// platform and compiler. The engine owns one shared instance (SharedRandom),
// seeded at start-up from --seed; tests and tools may make their own.
#pragma once

#include <cstdint>

#include "platform/core/math.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x9e3779b97f4a7c15ull) { Seed(seed); }

    // Restarts the sequence: the same seed always gives the same results.
    void Seed(std::uint64_t seed);

    // The next raw 32 random bits.
    std::uint32_t Next();

    // Uniform in [lo, hi): hi itself never comes out. lo when hi <= lo.
    int Range(int lo, int hi);
    // Uniform in [lo, hi], both bounds included (also when hi < lo).
    float Range(float lo, float hi);
    // Uniform in [0, 1], both bounds included (steps of 1 / (2^24 - 1)).
    float Value();

    // Uniform in the volume of the unit ball (|p| <= 1).
    Vector3 InsideUnitSphere();
    // Uniform in the area of the unit disc, in the (x, y) plane.
    Vector2 InsideUnitCircle();
    // Uniform over the unit sphere's surface (|p| == 1 up to rounding).
    Vector3 OnUnitSphere();

private:
    // A coordinate step of 2^-23 in [-1, 1): the integer behind it is exact,
    // so the in-ball test needs no floating point.
    std::int64_t NextSignedStep() { return std::int64_t(Next() >> 8) - (std::int64_t(1) << 23); }

    std::uint64_t state_ = 0;
};

// The process-wide generator: every random draw of the game comes from here,
// so a headless run is reproducible from its seed.
Random& SharedRandom();

}  // namespace engine
