/*
 * Builds a wire sphere from line segments, passing each one to Add.
 */
#include "platform/core/debug_lines.h"

#include <cmath>

namespace engine {

void DebugLines::WireSphere(const Vector3& centre, float radius, const Vector4& colour, int segments) {
    // Fewer than three segments enclose nothing, and zero would divide by zero below.
    if (!enabled_ || segments < 3) return;
    const float step = 2.0f * 3.14159265f / float(segments);
    for (int axis = 0; axis < 3; ++axis) {
        auto point = [&](int i) {
            const float a = step * float(i);
            const float c = std::cos(a) * radius, s = std::sin(a) * radius;
            if (axis == 0) return centre + Vector3(0, c, s);
            if (axis == 1) return centre + Vector3(c, 0, s);
            return centre + Vector3(c, s, 0);
        };
        // The last segment ends at a full turn, which closes the circle.
        for (int i = 0; i < segments; ++i) Add(point(i), point(i + 1), colour);
    }
}

}  // namespace engine
