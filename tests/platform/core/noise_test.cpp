// The noise the program's pictures and sounds are made of gives exactly the
// bits those pictures and sounds were made with: the expected values below
// were taken from the generators before they shared one source, so any
// change to a constant, a rounding or the order of an operation shows here
// before it shows as a redrawn texture or a different clip.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "platform/core/noise.h"

namespace {

using engine::CellHash01;
using engine::SumHash01;
using engine::ValueNoise;
using engine::XorHash;
using engine::XorHash01;

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(NoiseTest, LatticeHashesGiveTheirPicturesBits) {
    struct Case {
        int x, y;
        std::uint32_t seed;
        std::uint32_t sum01, xorHash, xor01, cell01;
    };
    const Case cases[] = {
        {0, 0, 0u, 0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u},
        {1, 0, 3u, 0x3f06355fu, 0xae890a97u, 0x3f090a98u, 0x3f0c758cu},
        {-1, -1, 4u, 0x3f631642u, 0x73564bb1u, 0x3eac9763u, 0x3ebd7abdu},
        {17, -5, 6u, 0x3ec5d635u, 0x60c35d10u, 0x3f435d11u, 0x3ea2f6a3u},
        {-300, 123, 21u, 0x3eba0053u, 0x0a6f64f8u, 0x3edec9f1u, 0x3eebd6ecu},
        {2147483647, -2147483647 - 1, 0xffffffffu, 0x3ee89a05u, 0xfe189e5eu, 0x3dc4f2f1u, 0x3f3614b6u},
    };
    for (const Case& c : cases) {
        const auto ux = std::uint32_t(c.x), uy = std::uint32_t(c.y);
        EXPECT_EQ(Bits(SumHash01(c.x, c.y, c.seed)), c.sum01) << c.x << ", " << c.y;
        EXPECT_EQ(XorHash(ux, uy, c.seed), c.xorHash) << c.x << ", " << c.y;
        EXPECT_EQ(Bits(XorHash01(ux, uy, c.seed)), c.xor01) << c.x << ", " << c.y;
        EXPECT_EQ(Bits(CellHash01(c.x, c.y)), c.cell01) << c.x << ", " << c.y;
    }
}

TEST(NoiseTest, ValueNoiseBlendsTheLatticeAsThePicturesWereDrawn) {
    // The interface's lattice (SumHash01), in and between cells, both signs.
    struct Case {
        float x, y;
        std::uint32_t seed, bits;
    };
    const Case cases[] = {
        {0x0p+0f, 0x0p+0f, 3u, 0x3ec70ef9u},           {0x1p-1f, 0x1p-1f, 4u, 0x3e8fe4e8u},
        {0x1.2p+1f, 0x1.fp+2f, 6u, 0x3f4b0a14u},       {-0x1.ccccccp+1f, 0x1.19999ap+0f, 5u, 0x3e726599u},
        {0x1.abd70ap+3f, -0x1.54p+5f, 9u, 0x3f01b016u}, {0x1.edd2f2p+6f, 0x1.0624dep-10f, 11u, 0x3f1fbb8cu},
    };
    for (const Case& c : cases) {
        const float n = ValueNoise(c.x, c.y, [&](int x, int y) { return SumHash01(x, y, c.seed); });
        EXPECT_EQ(Bits(n), c.bits) << c.x << ", " << c.y;
    }
    // On a lattice point the noise is the lattice's own value.
    for (int x : {-7, 0, 3})
        EXPECT_EQ(ValueNoise(float(x), 2.0f, [](int i, int k) { return XorHash01(std::uint32_t(i), std::uint32_t(k), 1); }),
                  XorHash01(std::uint32_t(x), 2, 1));
}

TEST(NoiseTest, PeriodicValueNoiseGivesTheTexturesBitsAndTiles) {
    struct Case {
        float u, v;
        int periodX, periodY;
        std::uint32_t seed, bits;
    };
    const Case cases[] = {
        {0x0p+0f, 0x0p+0f, 4, 4, 11u, 0x3eb688d9u},
        {0x1.333334p-2f, 0x1.666666p-1f, 4, 4, 11u, 0x3f13f88cu},
        {0x1.fae148p-1f, 0x1.47ae14p-7f, 32, 4, 36u, 0x3eea2e25u},
        {0x1p-1f, 0x1p-2f, 8, 8, 23u, 0x3e9604fdu},
        {0x1.f7cedap-4f, 0x1.c10624p-1f, 64, 64, 337u, 0x3f22ae65u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(engine::PeriodicValueNoise(c.u, c.v, c.periodX, c.periodY, c.seed)), c.bits) << c.u << ", " << c.v;
    // One period on, the same value: a texture's edges meet without a seam.
    for (float v : {0.0f, 0.25f, 0.75f})
        EXPECT_EQ(engine::PeriodicValueNoise(1.0f, v, 4, 8, 11), engine::PeriodicValueNoise(0.0f, v, 4, 8, 11)) << v;
}

TEST(NoiseTest, WhiteNoiseStreamsAreTheClipsOwn) {
    struct Case {
        engine::WhiteNoise noise;
        std::uint32_t first[4];
    };
    Case cases[] = {
        {engine::WhiteNoise::FromSeed(41), {0xbf1f21e4u, 0x3f4978f8u, 0xbf5a2e71u, 0xbedb1ab4u}},
        {engine::WhiteNoise::FromSeed(0), {0xbf7ff7c0u, 0xbf77eff4u, 0x3e6e6548u, 0xbf5b54ceu}},
        {engine::WhiteNoise::Raw(5), {0xbf7fd6bfu, 0xbf57edc4u, 0x3f1dfa34u, 0x3f2ac9d6u}},
    };
    for (Case& c : cases)
        for (std::uint32_t expected : c.first) EXPECT_EQ(Bits(c.noise.Next()), expected);
    auto noise = engine::WhiteNoise::FromSeed(7);
    for (int i = 0; i < 100000; ++i) {
        const float s = noise.Next();
        ASSERT_TRUE(s >= -1.0f && s <= 1.0f) << s;
    }
}

}  // namespace
