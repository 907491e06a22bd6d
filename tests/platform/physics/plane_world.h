// PlaneWorld: a CharacterWorld of infinite planes (half-spaces: solid behind
// each plane), answered exactly, for driving the movement code with
// hand-made geometry and no physics engine. Hits carry no collider.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/character_world.h"

namespace engine::test {

class PlaneWorld final : public CharacterWorld {
public:
    struct Plane {
        Vector3 normal;  // unit, out of the solid
        float offset;    // the plane is Dot(normal, x) = offset
    };
    std::vector<Plane> planes;
    Vector3 gravity{0.0f, -9.81f, 0.0f};

    // A plane through `point` facing `normal` (normalised here).
    void Add(const Vector3& normal, const Vector3& point) {
        const Vector3 n = Normalize(normal);
        planes.push_back({n, Dot(n, point)});
    }

    bool SweepCapsule(const CapsuleQuery& q, const Vector3& centre, const Vector3& motion,
                      ShapeSweepHit& hit) override {
        return Sweep(centre, q.halfSegment, q.radius, motion, hit);
    }
    int CapsulePenetrations(const CapsuleQuery& q, const Vector3& centre, ShapePenetration* out,
                            int capacity) override {
        int n = 0;
        for (const Plane& p : planes) {
            const float gap = Gap(p, centre, q.halfSegment, q.radius);
            if (gap >= 0 || n >= capacity) continue;
            out[n++] = {nullptr, -gap, p.normal, Nearest(p, centre, q.halfSegment) - p.normal * q.radius};
        }
        return n;
    }
    bool ProbeRay(const CapsuleQuery&, const Vector3& origin, const Vector3& motion, ShapeSweepHit& hit) override {
        return Sweep(origin, 0.0f, 0.0f, motion, hit);
    }
    unsigned LayerCollisionMask(int) const override { return kAllLayers; }
    bool CastRay(const Vector3& origin, const Vector3& direction, float maxDistance, unsigned,
                 RaycastHit* hit) override {
        return CastSphere(origin, 0.0f, direction, maxDistance, 0, hit);
    }
    bool CastSphere(const Vector3& origin, float radius, const Vector3& direction, float maxDistance, unsigned,
                    RaycastHit* hit) override {
        if (SqrLength(direction) == 0) return false;
        const Vector3 d = Normalize(direction);
        const float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
        ShapeSweepHit h;
        if (!Sweep(origin, 0.0f, radius, d * reach, h)) return false;
        if (hit) {
            hit->point = h.point;
            hit->normal = h.normal;
            hit->distance = h.distance;
        }
        return true;
    }
    Vector3 Gravity() const override { return gravity; }

private:
    // The point of the upright segment nearest the plane.
    static Vector3 Nearest(const Plane& p, const Vector3& c, float half) {
        return c - Vector3(0, half, 0) * (p.normal.y >= 0 ? 1.0f : -1.0f);
    }
    // Distance from the swept shape's surface to the plane (< 0: inside).
    static float Gap(const Plane& p, const Vector3& c, float half, float radius) {
        return Dot(p.normal, Nearest(p, c, half)) - p.offset - radius;
    }
    bool Sweep(const Vector3& c, float half, float radius, const Vector3& motion, ShapeSweepHit& hit) const {
        const float length = Length(motion);
        if (length <= 0) return false;
        const Vector3 d = motion / length;
        bool found = false;
        for (const Plane& p : planes) {
            const float gap = Gap(p, c, half, radius);
            const float closing = -Dot(p.normal, d);
            if (gap < 0 || closing <= 1e-9f) continue;  // inside already, or moving away
            const float t = gap / closing;
            if (t > length || (found && t >= hit.distance)) continue;
            found = true;
            hit.collider = nullptr;
            hit.distance = t;
            hit.normal = p.normal;
            hit.point = Nearest(p, c, half) + d * t - p.normal * radius;
        }
        return found;
    }
};

}  // namespace engine::test
