// CharacterWorld: the few questions a character's movement asks of a world:
// sweep an upright capsule, find what it overlaps, probe with a ray, and the
// Player's own ray and sphere casts, gravity and the layer matrix. The
// capsule controller's Move and the Player's movement step take one as an
// argument; the physics world answers them for the game, and a test can hand
// the movement code a few planes instead. Implementations own no character.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/handle.h"

namespace engine {

// Whether a query hits trigger volumes.
enum class QueryTriggers { Collide, Ignore };

// Pass as a maximum distance for a query without a length limit.
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// The nearest hit of a query. The references read as empty once their
// targets are destroyed.
struct RaycastHit {
    Ref<Collider> collider;
    Ref<RigidBody> rigidBody;  // the collider's attached body, if any
    Vector3 point{0.0f};       // world, metres
    Vector3 normal{0.0f};      // unit, facing the query
    float distance = 0;        // along the query's direction, metres
    int triangleIndex = -1;    // mesh colliders: over all sub-meshes; else -1
};

// One shape-cast hit for the capsule controller: pointers valid only until
// the world next changes (the controller snapshots what it keeps). A world
// without colliders (planes in a test) leaves `collider` empty: the hit
// still stops the capsule but reports no contact.
struct ShapeSweepHit {
    Collider* collider = nullptr;
    float distance = 0;  // travelled by the shape before contact, metres
    Vector3 point{0.0f};
    Vector3 normal{0.0f};  // unit, facing the moving shape
};

// One penetration of a shape into a collider.
struct ShapePenetration {
    Collider* collider = nullptr;
    float depth = 0;         // metres, > 0
    Vector3 normal{0.0f};    // unit: moving the shape along it separates them
    Vector3 point{0.0f};
};

// A vertical capsule for the controller's queries.
struct CapsuleQuery {
    const Collider* self = nullptr;  // never hit, nor anything in its object's tree
    unsigned layerMask = kAllLayers;
    float radius = 0.5f;
    float halfSegment = 0.5f;  // half the distance between the caps' centres
};

class CharacterWorld {
public:
    virtual ~CharacterWorld() = default;

    // ---- the capsule controller's queries: solid geometry only ----
    // Nearest hit of the capsule centred at `centre` moved by `motion`;
    // geometry it already overlaps at the start is not hit.
    virtual bool SweepCapsule(const CapsuleQuery& q, const Vector3& centre, const Vector3& motion,
                              ShapeSweepHit& hit) = 0;
    // Fills up to `capacity` penetrations (one per collider, its deepest);
    // returns how many.
    virtual int CapsulePenetrations(const CapsuleQuery& q, const Vector3& centre, ShapePenetration* out,
                                    int capacity) = 0;
    // A ray for the controller's surface probes.
    virtual bool ProbeRay(const CapsuleQuery& q, const Vector3& origin, const Vector3& motion, ShapeSweepHit& hit) = 0;
    // The layers that collide with `layer`.
    virtual unsigned LayerCollisionMask(int layer) const = 0;
    // Around each Move: bring the world up to date first (`self` is the
    // moving capsule), and hear of the capsule's own move after it
    // (`before` is Transform::ChangeCount() just before it). Nothing to do
    // for a world that never changes.
    virtual void CatchUpFor(const Collider& /*self*/) {}
    virtual void NoteOwnMove(const Collider& /*self*/, std::uint64_t /*before*/) {}
    // Read right after CatchUpFor: a number that stays the same exactly
    // while everything the capsule's queries can see stays as it is (the
    // capsule's own tree aside, which they never see), so that a query asked
    // again with the same arguments under the same number would give the
    // same answer bit for bit. Never the same number for two worlds; 0 when
    // the world cannot tell (its answers are then never reused).
    virtual std::uint64_t QueryGeneration() { return 0; }

    // ---- the Player's casts: every collider on `layerMask`, triggers too ----
    // Nearest hit along a ray within `maxDistance`; a zero direction hits
    // nothing.
    virtual bool CastRay(const Vector3& origin, const Vector3& direction, float maxDistance, unsigned layerMask,
                         RaycastHit* hit) = 0;
    // Nearest hit of a sphere moved from `origin` along `direction`; the
    // distance is how far its centre moved.
    virtual bool CastSphere(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                            unsigned layerMask, RaycastHit* hit) = 0;
    // m/s².
    virtual Vector3 Gravity() const = 0;
};

}  // namespace engine
