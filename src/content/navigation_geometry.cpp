/*
 * Turns the scene's colliders into the input of a navigation mesh build: surfaces to walk on and
 * solids to cut out. The installed collector fills a NavMeshSource in two passes, first the
 * colliders that get through the filters, then the positions of the enabled path agents as seeds.
 * A collider is sorted by its shape, its tilt and whether it belongs to an obstacle, which turns a
 * would-be surface into a solid. No state is kept between calls; the source is the only output.
 */
#include "content/navigation_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/navigation/nav_mesh_obstacle.h"
#include "platform/navigation/nav_mesh_source.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/core/mesh.h"
#include "platform/scene/transform.h"

using namespace engine;

namespace {

// A box within this angle of upright (degrees) is a slab or a block; a more
// tilted one is a ramp.
constexpr float kUprightTolerance = 1.0f;

// The walk begins at the object itself and climbs to the root, so a collider on a child of the
// player or of an agent is left out too. Otherwise these movers would shape the mesh around
// wherever they stood during the build.
bool Excluded(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (o->CompareTag("Player") || o->GetComponent<PathAgent>()) return true;
    return false;
}

// On or under a NavMeshObstacle: never walked on.
bool Obstacle(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (o->GetComponent<NavMeshObstacle>()) return true;
    return false;
}

// The half extents (m) of the world-axis box around a local box of half
// extents `half` turned by `rotation`.
Vector3 AxisBounds(const Quaternion& rotation, const Vector3& half) {
    // Each column of the matrix is a turned local axis; summing their absolute values, weighted by
    // the half extents, gives the reach along each world axis. Half extents (2, 1, 1) turned 90
    // degrees about y become (1, 1, 2).
    const glm::mat3 r = glm::mat3_cast(rotation);
    Vector3 out(0.0f);
    for (int axis = 0; axis < 3; ++axis)
        out += glm::abs(r[axis]) * half[axis];
    return out;
}

// A tilted box or a mesh that is an obstacle, cut out as the world-axis box
// around it (an upright box is cut out as itself, as a wall is).
void AddObstacle(const Transform& t, const ColliderShape& shape, NavMeshSource& source) {
    if (shape.kind == ColliderShape::Kind::Box) {
        source.AddSolid({t.TransformPoint(shape.center),
                         AxisBounds(t.Rotation(), glm::abs(shape.size * t.LossyScale()) * 0.5f), 0.0f});
        return;
    }
    // Without a vertex the bounds below would stay inverted, with lo above hi.
    if (!shape.mesh || shape.mesh->vertices.empty()) return;
    const Matrix4 toWorld = glm::translate(t.LocalToWorld(), shape.center);
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Vector3& v : shape.mesh->vertices) {
        const Vector3 w(toWorld * Vector4(v, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    source.AddSolid({(lo + hi) * 0.5f, (hi - lo) * 0.5f, 0.0f});
}

void AddBox(const Transform& t, const ColliderShape& shape, NavMeshSource& source, bool obstacle) {
    const Vector3 centre = t.TransformPoint(shape.center);
    const Vector3 half = glm::abs(shape.size * t.LossyScale()) * 0.5f;
    const Quaternion rotation = t.Rotation();
    const Vector3 up = Rotate(rotation, VectorUp());
    const bool upright = Angle(up, VectorUp()) <= kUprightTolerance;
    // Flat means at most half as high as its narrower side: a 10 x 0.2 x 10 floor passes (0.1 <=
    // 2.5), while a unit cube does not (0.5 <= 0.25 fails) and becomes a solid.
    const bool slab = half.y <= 0.5f * std::min(half.x, half.z);
    if (obstacle && !upright) {
        AddObstacle(t, shape, source);
        return;
    }
    if (!obstacle && (!upright || slab)) {
        source.AddBoxSurface(centre, half, rotation);
        return;
    }
    // Only the heading is kept, so the tilt allowed by the tolerance is dropped. A forward of (1,
    // 0, 0) gives a yaw of 90.
    const Vector3 forward = Rotate(rotation, VectorForward());
    // A positive yaw turns +z towards +x.
    const float yaw = std::atan2(forward.x, forward.z) * kRad2Deg;
    source.AddSolid({centre, half, yaw});
}

void AddRound(const Transform& t, const ColliderShape& shape, NavMeshSource& source) {
    const Vector3 scale = glm::abs(t.LossyScale());
    Vector3 half(shape.radius);
    // The height includes the caps, and one shorter than the diameter counts as a sphere. Radius
    // 0.5 and height 2 along y give (0.5, 1, 0.5).
    if (shape.kind == ColliderShape::Kind::Capsule)
        half[shape.axis] = std::max(shape.radius, shape.height * 0.5f);
    half *= scale;
    const Quaternion rotation = shape.upright ? QuaternionIdentity() : t.Rotation();
    source.AddSolid({t.TransformPoint(shape.center), AxisBounds(rotation, half), 0.0f});
}

void AddCollider(const Collider& collider, NavMeshSource& source) {
    const Transform& t = collider.GetTransform();
    const ColliderShape shape = collider.Shape();
    const bool obstacle = Obstacle(collider.Object());
    switch (shape.kind) {
        case ColliderShape::Kind::Box:
            AddBox(t, shape, source, obstacle);
            break;
        case ColliderShape::Kind::Mesh:
            if (obstacle) AddObstacle(t, shape, source);
            else if (shape.mesh) source.AddMesh(*shape.mesh, glm::translate(t.LocalToWorld(), shape.center));
            break;
        case ColliderShape::Kind::Sphere:
        case ColliderShape::Kind::Capsule:
            // Round shapes are solids with or without an obstacle, so the flag is not passed on.
            AddRound(t, shape, source);
            break;
    }
}

// Calls `each` with every enabled T under an active root of the scene.
template <class T, class F> void ForEachEnabled(Engine& engine, F&& each) {
    std::vector<T*> found;
    for (const auto& root : engine.Roots()) {
        if (!root->ActiveInHierarchy()) continue;
        found.clear();
        root->template GetComponentsInChildren<T>(found);
        for (const T* t : found)
            if (t->IsActiveAndEnabled()) each(*t);
    }
}

}  // namespace

void CollectNavigationGeometry(Engine& engine, NavMeshSource& source) {
    ForEachEnabled<Collider>(engine, [&](const Collider& c) {
        if (c.isTrigger || c.AttachedRigidBody()) return;
        if (dynamic_cast<const CapsuleController*>(&c) || Excluded(c.Object())) return;
        AddCollider(c, source);
    });
}

void CollectNavigationSeeds(Engine& engine, NavMeshSource& source) {
    ForEachEnabled<PathAgent>(engine, [&](const PathAgent& a) { source.AddSeed(a.GetTransform().Position()); });
}

void InstallNavigationGeometry(Engine& engine) {
    NavigationSystem::Of(engine).SetGeometryCollector([](Engine& e, NavMeshSource& source) {
        CollectNavigationGeometry(e, source);
        CollectNavigationSeeds(e, source);
    });
}
