// Noise for the pictures and sounds the program makes itself: value noise
// (values on the integer lattice, smoothly blended), the lattice hashes it is
// made of, and white noise (a xorshift stream). Pure and seeded, never the
// game's random: the same arguments give the same bits on every run, so the
// textures, the interface's pictures, the menu's level pictures and the
// synthesised clips are the same whatever the run's seed. What is drawn or
// heard is made of these exact bits: changing a constant or the order of an
// operation here changes it (tests/platform/core/noise_test.cpp pins them).
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/core/math.h"

namespace engine {

// The blend between lattice points, 3t² − 2t³: 0 at 0, 1 at 1, flat at both
// ends, so value noise has no creases at the lattice lines.
constexpr float NoiseFade(float t) { return t * t * (3 - 2 * t); }

// Value noise at (x, y) in lattice units: `lattice(ix, iy)` (ints) gives the
// value at each integer point; the four around (x, y) are blended with
// NoiseFade, first along x, then along y. Continuous with a continuous slope,
// within the lattice's range (0..1 for the hashes below). The lattice is the
// look: which hash and seed, whether it wraps (a periodic lattice tiles).
template <class Lattice> float ValueNoise(float x, float y, const Lattice& lattice) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - float(ix), fy = y - float(iy);
    const float sx = NoiseFade(fx), sy = NoiseFade(fy);
    const float top = LerpUnclamped(lattice(ix, iy), lattice(ix + 1, iy), sx);
    const float bottom = LerpUnclamped(lattice(ix, iy + 1), lattice(ix + 1, iy + 1), sx);
    return LerpUnclamped(top, bottom, sy);
}

// Lattice hashes: a lattice point and a seed to a value in 0..1 (24 bits).
// Two mixes, because two families of pictures are made of them:
//  - XorHash01 (multiplies xor-ed, a murmur-style finish): the renderer's
//    built-in textures (noise, grime, the tiles' shades and specks);
//  - SumHash01 (multiplies summed): the interface's pictures (the splash's
//    and the blood overlay's wear).
// Either is fine for new work; switching a picture to the other redraws it.
// CellHash01 is the menu's level pictures' cheap sketch of the noise
// textures: one flat value a cell, 16 bits, no seed.
constexpr std::uint32_t XorHash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
constexpr float XorHash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    return float(XorHash(x, y, seed) & 0xffffffu) / 16777215.0f;
}
constexpr float SumHash01(int x, int y, std::uint32_t seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffffu) / float(0xffffff);
}

constexpr float CellHash01(int x, int y) {
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h >> 8 & 0xffff) / 65535.0f;
}

// Value noise over (u, v) in [0, 1) on a lattice of periodX × periodY cells
// (1 or more each) that wraps, XorHash01 of `seed` at its points: it tiles,
// for textures that repeat.
inline float PeriodicValueNoise(float u, float v, int periodX, int periodY, std::uint32_t seed) {
    auto wrap = [](int i, int period) { return std::uint32_t(((i % period) + period) % period); };
    return ValueNoise(u * float(periodX), v * float(periodY), [&](int x, int y) {
        return XorHash01(wrap(x, periodX), wrap(y, periodY), seed);
    });
}

// White noise in [-1, 1] (the largest states round up to 1): xorshift32.
// Same state, same stream. A state of 0 would stay 0 (silence): FromSeed
// never gives it for the seeds in use, and Raw callers keep it out.
class WhiteNoise {
public:
    // The stream of `seed`, spread so that neighbouring seeds do not start
    // alike (the synthesised ambience's and footsteps' clips).
    static WhiteNoise FromSeed(std::uint32_t seed) { return WhiteNoise(seed * 2654435761u + 1); }
    // The stream that starts from exactly `state` (non-zero).
    static WhiteNoise Raw(std::uint32_t state) { return WhiteNoise(state); }

    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_) / 2147483648.0f - 1.0f;
    }

private:
    explicit WhiteNoise(std::uint32_t state) : state_(state) {}
    std::uint32_t state_;
};

}  // namespace engine
