// DebugLines: line segments that code asks to be drawn for debugging (capsule
// outlines, rays). Collected only while switched on; the renderer draws and
// then clears them every frame. Process-wide, main thread only.
#pragma once

#include <vector>

#include "platform/core/math.h"

namespace engine {

class DebugLines {
public:
    struct Line {
        Vector3 from, to;  // world metres
        Vector4 colour;
    };

    static bool Enabled() { return enabled_; }
    static void SetEnabled(bool on) {
        enabled_ = on;
        if (!on) lines_.clear();
    }
    static void Add(const Vector3& from, const Vector3& to, const Vector4& colour = Vector4(0, 1, 0, 1)) {
        if (enabled_) lines_.push_back({from, to, colour});
    }
    // A wire sphere as three circles (about x, y and z), `segments` lines each.
    static void WireSphere(const Vector3& centre, float radius, const Vector4& colour = Vector4(0, 1, 0, 1),
                           int segments = 16);
    static const std::vector<Line>& Lines() { return lines_; }
    static void Clear() { lines_.clear(); }

private:
    static inline bool enabled_ = false;
    static inline std::vector<Line> lines_{};
};

}  // namespace engine
