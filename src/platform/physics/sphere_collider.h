// SphereCollider: a sphere around the collider's centre. Owned by its scene
// object; the PhysicsWorld builds and follows it (see Collider).
#pragma once

#include "platform/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    // Metres, scaled by the largest axis of the object's scale.
    ColliderField<float> radius{*this, 0.5f};

    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Sphere;
        s.center = center;
        s.radius = radius;
        return s;
    }

    template <class V> void describe(V& v) {
        v.field("isTrigger", isTrigger);
        v.field("center", center);
        v.field("radius", radius);
    }
};

}  // namespace engine
