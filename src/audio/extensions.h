// Extensions: small helpers of the player controller and its modules: layer
// mask membership, blank-text tests and a capsule outline for debug drawing.
// Class-wide, no state.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/math.h"

namespace Kestrum {

class Extensions {
public:
    Extensions() = delete;

    // True when `mask` has the bit of `layer`; the layer is taken modulo 32
    // (40 and -24 both mean layer 8), as a shift of a 32-bit mask does.
    static bool Contains(unsigned mask, int layer);

    // True when the text is absent, empty, or only white space (ASCII and
    // the Unicode spaces, line and paragraph separators, in UTF-8).
    static bool IsNullOrWhitespace(std::optional<std::string_view> text);

    // The outline of an upright capsule as debug lines: wire spheres of
    // `visualRadius` at the two sphere centres (max(height - 2 radius, 0) / 2
    // above and below `centre`) and four lines joining their left, forward,
    // right and back extremes. Drawn only while debug lines are on.
    static void GizmosDrawCapsule(engine::Vector3 centre, float height, float radius, float visualRadius);
};

}  // namespace Kestrum
