// PhysicsWorld: the physics of one Engine, on a Bullet discrete dynamics
// world (fixed step of the engine's clock, gravity (0, -9.81, 0)). An
// EngineService: created on first use by PhysicsWorld::Of(engine) and owned
// by the engine. Colliders and rigid bodies join it while enabled and active;
// each physics step it applies kinematic moves and pending forces, simulates,
// writes poses and velocities back and delivers trigger enter/stay/exit.
// Queries (ray and sphere casts) and the capsule controller's sweeps read it
// at any time; both first catch up with moved objects (see CatchUp and
// CatchUpFor).
//
// Trigger volumes: a pair of a trigger and another collider (one of them
// moving: a body, a trigger on a body, or a capsule controller; and their
// layers not ignored) gets enter at the first physics step they overlap,
// stay at each later step, and exit at the first step they no longer do, or
// at once when either leaves the world (deactivated, disabled, destroyed).
// Both sides' objects hear it, each with the other collider; an object that
// is being deactivated hears nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/core/math.h"
#include "platform/physics/character_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/handle.h"

namespace engine {

class PhysicsWorld final : public EngineService, public CharacterWorld {
public:
    static PhysicsWorld& Of(Engine& engine);
    // The world of the running engine (cached look-up).
    static PhysicsWorld& Get();

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // m/s²; (0, -9.81, 0) by default.
    Vector3 Gravity() const override { return gravity_; }
    void SetGravity(const Vector3& gravity);

    // Layer-collision matrix: bodies, the capsule controller and trigger
    // volumes on an ignored pair of layers pass through each other.
    bool GetIgnoreLayerCollision(int a, int b) const { return matrix_.Ignored(a, b); }
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    // The layers that collide with `layer`.
    unsigned LayerCollisionMask(int layer) const override { return matrix_.CollisionMask(layer); }
    const LayerCollisionMatrix& Matrix() const { return matrix_; }

    // Nearest hit along a ray. A zero direction hits nothing; a collider that
    // contains the origin is not hit. False when nothing is hit.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kUnlimited,
                 unsigned layerMask = DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Collide);
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kUnlimited,
                 unsigned layerMask = DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Collide);
    // Nearest hit of a sphere moved from `origin` along `direction`; the
    // distance is how far its centre moved. Colliders that the sphere already
    // overlaps at the origin are not hit.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance = kUnlimited, unsigned layerMask = DefaultRaycastLayers(),
                    QueryTriggers triggers = QueryTriggers::Collide);
    // The character queries' casts: the two above, with every argument given.
    bool CastRay(const Vector3& origin, const Vector3& direction, float maxDistance, unsigned layerMask,
                 RaycastHit* hit) override;
    bool CastSphere(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                    unsigned layerMask, RaycastHit* hit) override;
    // True when some collider overlaps the sphere.
    bool CheckSphere(const Vector3& centre, float radius, unsigned layerMask = DefaultRaycastLayers(),
                     QueryTriggers triggers = QueryTriggers::Collide);

    // The capsule controller's queries: solid colliders only, never triggers,
    // nothing in the tree of q.self. They do not catch up first (the
    // controller does, once per move).
    bool SweepCapsule(const CapsuleQuery& q, const Vector3& centre, const Vector3& motion, ShapeSweepHit& hit) override;
    // Fills up to `capacity` penetrations (one per collider, its deepest), in
    // no particular order; returns how many.
    int CapsulePenetrations(const CapsuleQuery& q, const Vector3& centre, ShapePenetration* out, int capacity) override;
    // A ray for the controller's surface probes (solid colliders only).
    bool ProbeRay(const CapsuleQuery& q, const Vector3& origin, const Vector3& motion, ShapeSweepHit& hit) override;

    // Brings Bullet up to date with every moved object and changed field.
    void Sync();
    // What every query does first: moved objects, changed layers, colliders
    // and bodies that joined or left at once. The shapes' own fields (size,
    // radius...) and the trigger flag: at the first query of each frame, all
    // through the frame a collider joined in, at each physics step, and for
    // a collider whose object moved or changed layer at the next query.
    // Between those full passes it looks only at the colliders and bodies
    // whose transforms told it of a change (TransformWatch): its own move, a
    // parent's, a new parent, a layer change. Free when nothing moved,
    // changed layer, joined or left since the last catch-up. A full pass
    // too looks only at the colliders told of a move or layer change and
    // those whose fields were written since (NoticedField), plus mesh
    // colliders (read every time); and the bodies
    // told of a move or whose fields were written.
    void CatchUp();
    // The capsule controller's catch-up before a move: as CatchUp, except
    // that when the only changes since the last one are `self`'s own moves
    // (see NoteOwnMove) it does nothing, since its queries never see its own
    // tree; the next other query or physics step catches up with that tree.
    void CatchUpFor(const Collider& self) override;
    // Called by the capsule controller right after it moved its own object:
    // `before` is Transform::ChangeCount() just before that move.
    void NoteOwnMove(const Collider& self, std::uint64_t before) override;
    // Changes at every catch-up that is not skipped and at every change of
    // the broadphase (so at every pass that moved or rebuilt anything, every
    // collider or body joining or leaving, every step).
    std::uint64_t QueryGeneration() override;

    // Tests: when on, every catch-up checks afterwards that no registered
    // collider or body is left where it was built while its object moved
    // or changed layer, and no collider whose fields differ from what was
    // built is left out of the next full pass (changes the world was not
    // told of), without reading anything that would hide one; CatchUpMisses
    // counts them.
    void SetCatchUpAudit(bool on);
    std::int64_t CatchUpMisses() const;

    // Number of colliders and bodies registered (tests).
    int ColliderCount() const;
    int BodyCount() const;
    // Number of trigger pairs currently overlapping (tests).
    int TriggerPairCount() const;

    void PhysicsStep(float dt) override;
    void SceneUnloaded() override;

    // Bullet's side (physics_world_internal.h), opaque outside the physics
    // world's own source files.
    struct Impl;

private:
    friend class Collider;
    friend class RigidBody;
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(RigidBody& b);
    void Remove(RigidBody& b);
    // A field of a registered collider or body was written (NoticedField).
    static void FieldChanged(Collider& c);
    static void FieldChanged(RigidBody& b);

    std::unique_ptr<Impl> impl_;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
    LayerCollisionMatrix matrix_;
};

}  // namespace engine
