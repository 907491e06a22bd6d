// NavMeshSource: the input geometry of a navigation mesh, in world space:
// surfaces as triangles, and solid boxes whose whole volume is unwalkable.
// Plain data filled by whoever knows the level (the scene's static colliders
// through the NavigationSystem's geometry collector, or tests by hand) and
// read once by the mesh build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Mesh;

// An upright box turned about y: a wall, a pillar, a crate. Its faces are
// obstacles and its volume is cut out of the mesh, so its top never becomes
// a walkable island that a nearest-point query could snap onto.
struct SolidBox {
    Vector3 centre{0.0f};       // world, m
    Vector3 halfExtents{0.5f};  // m, along the box's own axes
    float yaw = 0;              // degrees about y; positive turns right seen from above
};

class NavMeshSource {
public:
    // Triangles: three indices per triangle into `vertices` (world, m). Front
    // faces wind clockwise seen from the front, as in Mesh; a triangle whose
    // front faces up and is no steeper than the agent's slope is walkable,
    // any other is an obstacle.
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<SolidBox> solids;
    // Where the mesh's walkers stand (world, m): with any, the mesh keeps
    // only the walkable surface an agent can reach from one of them, so a
    // ledge above its climb or a sealed room never becomes a place it is
    // sent to and cannot reach. Empty: everything walkable is kept.
    std::vector<Vector3> seeds;

    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
    // Every sub-mesh of `mesh`, placed by a local-to-world matrix.
    void AddMesh(const Mesh& mesh, const Matrix4& localToWorld);
    // The six faces of an oriented box as surfaces, facing out: its top is
    // walkable (a floor slab, a platform, a step). Use AddSolid for walls.
    void AddBoxSurface(const Vector3& centre, const Vector3& halfExtents,
                       const Quaternion& rotation = QuaternionIdentity());
    void AddSolid(const SolidBox& box) { solids.push_back(box); }
    void AddSeed(const Vector3& standsAt) { seeds.push_back(standsAt); }

    void Clear();
    bool Empty() const { return indices.empty() && solids.empty(); }
    std::size_t TriangleCount() const { return indices.size() / 3; }
};

}  // namespace engine
