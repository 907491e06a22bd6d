// BoxCollider: an oriented box around the collider's centre. Owned by its
// scene object; the PhysicsWorld builds and follows it (see Collider).
#pragma once

#include "platform/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    // Full edge lengths in the object's local space, metres (scaled by the
    // object's scale).
    ColliderField<Vector3> size{*this, Vector3(1.0f)};

    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Box;
        s.center = center;
        s.size = size;
        return s;
    }
    // Member for member as Shape() == built, the rest at their defaults.
    bool ShapeIs(const ColliderShape& built) const override {
        static const ColliderShape kDefaults;
        return built.kind == ColliderShape::Kind::Box && built.center == center && built.size == size &&
               built.radius == kDefaults.radius && built.height == kDefaults.height && built.axis == kDefaults.axis &&
               built.mesh == kDefaults.mesh && built.meshVersion == kDefaults.meshVersion &&
               built.upright == kDefaults.upright;
    }

    template <class V> void describe(V& v) {
        v.field("isTrigger", isTrigger);
        v.field("center", center);
        v.field("size", size);
    }
};

}  // namespace engine
