// Colour: linear RGBA in [0, 1] as a Vector4 (scene files write "#rrggbb" or
// [r, g, b(, a)]), and its packing into 8-bit RGBA. Plain values.
#pragma once

#include <cstdint>

#include "platform/core/math.h"

namespace engine {

using Colour = Vector4;

// Packs a colour into bytes R, G, B, A in memory order (R is the lowest byte
// of the returned value on little-endian machines). Components are clamped.
inline std::uint32_t PackRgba8(const Colour& c) {
    auto byte = [](float v) { return std::uint32_t(Clamp01(v) * 255.0f + 0.5f); };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

}  // namespace engine
