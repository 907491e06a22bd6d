// CapsuleCollider: a capsule (a segment swept by a sphere) along one local
// axis. Owned by its scene object; the PhysicsWorld builds and follows it.
#pragma once

#include "platform/physics/collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    ColliderField<float> radius{*this, 0.5f};  // metres
    // Full height including both caps, metres; below 2 × radius it is a sphere.
    ColliderField<float> height{*this, 2.0f};
    // Axis of the capsule: 0 = x, 1 = y, 2 = z (local).
    ColliderField<int> direction{*this, 1};

    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Capsule;
        s.center = center;
        s.radius = radius;
        s.height = height;
        s.axis = direction;
        return s;
    }

    template <class V> void describe(V& v) {
        v.field("isTrigger", isTrigger);
        v.field("center", center);
        v.field("radius", radius);
        v.field("height", height);
        v.field("direction", direction);
    }
};

}  // namespace engine
