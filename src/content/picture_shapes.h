// Signed distances for the pictures the program draws (interface faces and
// marks, the guns' silhouettes): in units of the canvas's width (x from 0 to
// 1, y from 0 at the top row down), negative inside a shape. Combine them
// with Union, Cut and Both; a painter fills where the distance is below 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "platform/core/math.h"

namespace picture_shapes {

using engine::Vector2;

inline float Circle(Vector2 p, Vector2 c, float r) { return glm::length(p - c) - r; }

// A box of half extents `half` with corners rounded by `r`.
inline float Box(Vector2 p, Vector2 c, Vector2 half, float r = 0) {
    const Vector2 q = glm::abs(p - c) - half + r;
    return glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A capsule from a to b of radius r.
inline float Segment(Vector2 p, Vector2 a, Vector2 b, float r) {
    const Vector2 pa = p - a, ba = b - a;
    const float h = engine::Clamp01(glm::dot(pa, ba) / glm::dot(ba, ba));
    return glm::length(pa - ba * h) - r;
}

// Any simple polygon (either winding).
inline float Polygon(Vector2 p, std::initializer_list<Vector2> points) {
    const Vector2* v = points.begin();
    const std::size_t n = points.size();
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vector2 e = v[j] - v[i], w = p - v[i];
        const Vector2 b = w - e * engine::Clamp01(glm::dot(w, e) / glm::dot(e, e));
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// The band `width` wide centred on the outline of a shape.
inline float Ring(float d, float width) { return std::fabs(d) - width * 0.5f; }
inline float Union(float a, float b) { return std::min(a, b); }
inline float Cut(float a, float b) { return std::max(a, -b); }
inline float Both(float a, float b) { return std::max(a, b); }

}  // namespace picture_shapes
