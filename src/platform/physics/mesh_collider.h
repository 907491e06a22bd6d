// MeshCollider: collision against the triangles of a Mesh (all sub-meshes;
// hits report the triangle index counted over all sub-meshes in order, which
// Mesh::SubMeshOfTriangle maps back). Owned by its scene object; the mesh is
// shared with whoever built it. A mesh collider is never part of a dynamic
// body's shape: on a body it follows the body's object like a kinematic one.
#pragma once

#include <memory>

#include "platform/core/mesh.h"
#include "platform/physics/collider.h"

namespace engine {

class MeshCollider : public Collider {
public:
    // Set by code (level builders); edits to the mesh take effect after
    // Mesh::MarkChanged (the world reads a mesh collider's shape at every
    // full pass, since the mesh's version changes without a write here).
    ColliderField<std::shared_ptr<const Mesh>> mesh{*this, nullptr};

    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Mesh;
        s.center = center;
        const Mesh* m = mesh.Get().get();
        s.mesh = m;
        s.meshVersion = m ? m->Version() : 0;
        return s;
    }

    template <class V> void describe(V& v) {
        v.field("isTrigger", isTrigger);
        v.field("center", center);
    }
};

}  // namespace engine
