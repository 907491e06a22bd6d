// CapsuleController: the capsule character controller that the Player
// drives. A component on the character's object (the object's position is
// wherever `center` says, usually the capsule's bottom); it moves only when
// Move is called, by a collide-and-slide of an upright capsule built on the
// physics world's sweeps. It is also a collider of the world (trigger volumes
// see it, rays hit it, dynamic bodies bump into it) but not a dynamic body:
// it pushes nothing by itself.
//
// Move(motion), in three passes:
//   up    the upward part of the motion (plus the step offset, see below);
//   side  collide and slide of the horizontal part, surfaces steeper than the
//         slope limit (and anything higher than a step) acting as vertical
//         walls, which the capsule keeps a skin off;
//   down  the downward part plus the step taken up, sliding down steep
//         surfaces; touching a walkable surface makes the capsule grounded.
// When grounded and moving sideways without moving up, and the side pass was
// stopped by something, the move is tried again raised by the step offset,
// and that is kept only where it ends higher and not on a steep surface or
// anything taller than a step: steps never help the capsule up a steep slope.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/character_world.h"
#include "platform/physics/collider.h"
#include "platform/scene/handle.h"

namespace engine {

class RigidBody;
class CharacterWorld;
struct CapsuleQuery;

// Where the capsule touched something during its last move (bits).
enum CollisionFlags : unsigned {
    kCollisionNone = 0,
    kCollisionSides = 1,  // walls, and surfaces steeper than the slope limit
    kCollisionAbove = 2,  // a ceiling, while moving up
    kCollisionBelow = 4,  // walkable ground
};

// One contact of a move, a snapshot: safe to keep (the references read as
// empty once their targets are destroyed).
struct CapsuleContact {
    Ref<Collider> collider;
    Ref<RigidBody> rigidBody;   // the collider's attached body, if any
    Vector3 point{0.0f};        // world, on the collider's surface
    Vector3 normal{0.0f};       // unit, from the surface towards the capsule
    Vector3 moveDirection{0.0f};  // unit direction of the capsule's motion at the contact
    float moveLength = 0;       // metres moved in this Move before the contact
};

class CapsuleController : public Collider {
public:
    // Full height including both caps, metres (at least 2 × radius).
    ColliderField<float> height{*this, 2.0f};
    // Metres; scaled by the object's horizontal scale.
    ColliderField<float> radius{*this, 0.5f};
    // skinWidth (m): the gap kept between the capsule and geometry. Too small
    // and sweeps start in contact and stick; too large and the capsule floats
    // visibly and fits through nothing narrow.
    float skinWidth = 0.02f;
    // Degrees: steeper ground is a wall. 0 makes everything a wall; 90 lets
    // the capsule walk up anything it can push against.
    float slopeLimit = 45.0f;
    // Metres: the tallest ledge climbed while grounded. Too large and the
    // capsule hops onto furniture; 0 climbs nothing but gentle slopes.
    float stepOffset = 0.3f;
    // Metres: a Move shorter than this is not made (keeps the previous
    // grounded flag and collision flags); its velocity is the asked motion
    // over the frame time, so a caller integrating from it keeps going.
    float minMoveDistance = 0.001f;
    // Push the capsule out of geometry it overlaps at the start of each Move
    // (for example a kinematic body that moved into it).
    bool enableOverlapRecovery = true;

    CapsuleController();

    template <class V> void describe(V& v) {
        v.field("center", center);
        v.field("height", height);
        v.field("radius", radius);
        v.field("skinWidth", skinWidth);
        v.field("slopeLimit", slopeLimit);
        v.field("stepOffset", stepOffset);
        v.field("minMoveDistance", minMoveDistance);
        v.field("enableOverlapRecovery", enableOverlapRecovery);
    }

    // Moves by `motion` (world metres), resolving collisions against `world`;
    // `dt` (s) is the frame time the velocity is measured over. Reports every
    // contact through the contact callback before returning. Does nothing
    // while the controller is not enabled and active.
    unsigned Move(const Vector3& motion, float dt, CharacterWorld& world);
    // The same against the running engine's physics world, over its frame time.
    unsigned Move(const Vector3& motion);

    // Of the last Move: touched walkable ground below.
    bool IsGrounded() const { return grounded_; }
    unsigned Flags() const { return flags_; }
    // Displacement of the last Move divided by the frame time, m/s.
    Vector3 Velocity() const { return velocity_; }

    // Called once per touched collider per Move, after the capsule has
    // reached its final place and before Move returns.
    std::function<void(const CapsuleContact&)> onContact;

    // World centre of the capsule; its radius and half segment after scale.
    Vector3 WorldCenter() const;
    float WorldRadius() const;
    float WorldHalfHeight() const;

    ColliderShape Shape() const override;

    // Ground probes answered from an earlier one of the same world state
    // (see SweepGround) since the controller was made. Tests: with the audit
    // on, each of them is also asked of the world, and one whose answer
    // differs from the world's in any bit counts in ReuseMisses.
    std::int64_t ReusedProbes() const { return reusedProbes_; }
    void SetReuseAudit(bool on) { reuseAudit_ = on; }
    std::int64_t ReuseMisses() const { return reuseMisses_; }

private:
    struct Attempt;
    void Recover(CharacterWorld& world, const CapsuleQuery& q, Vector3& c, const Vector3& motionDir);
    void UpPass(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, float distance, bool reportsAbove);
    void SidePass(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, Vector3 lateral);
    // `reach` (m): how far below the motion ground still counts as touched.
    void DownPass(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, float distance, float reach);
    // Ground the capsule rests on counts as touched this far below it even
    // when it does not move down: as far as the pull can hold it off (on an
    // edge met at a grazing angle it rests up to skin / kMinFacing above it,
    // and must still read as standing there in the next move).
    float GroundReach() const;
    // Moves the capsule up to `distance` along the (horizontal) `normal` of
    // a wall it came nearer than the skin to.
    void KeepOff(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, const Vector3& normal, float distance);
    bool Walkable(CharacterWorld& world, const CapsuleQuery& q, const Attempt& a, const Vector3& point,
                  const Vector3& normal) const;
    void Record(const Collider* collider, const Vector3& point, const Vector3& normal, const Vector3& direction,
                float moveLength);
    void Deliver();
    // Places the capsule where attempt `a` ended and records its outcome.
    unsigned Finish(CharacterWorld& world, const Vector3& start, const Attempt& a, float dt);
    // Whether the capsule centred at `c` stands on walkable ground now, and
    // that ground's height.
    bool Supported(CharacterWorld& world, const CapsuleQuery& q, const Vector3& c, float& groundY);

    // The ground probe's sweep, answered from the probes already made under
    // the same query generation of the same world when one had exactly the
    // same arguments (bit for bit); asked of the world otherwise.
    bool SweepGround(CharacterWorld& world, const CapsuleQuery& q, const Vector3& centre, const Vector3& motion,
                     ShapeSweepHit& hit);

    bool grounded_ = false;
    unsigned flags_ = kCollisionNone;
    Vector3 velocity_{0.0f};
    // Where the last move left the centre and the transform change count
    // then: while both still hold, its grounded flag is current.
    Vector3 groundedAt_{0.0f};
    std::uint64_t groundedStamp_ = ~std::uint64_t(0);
    float groundY_ = 0;
    // The last move ran overlap recovery, so it ended clear of geometry.
    bool recovered_ = false;
    // The last ground probes' arguments and answers, good while the world's
    // QueryGeneration is probeGeneration_ (0: none kept). A sweep's move
    // out and back often ends exactly where the one before it did, and
    // probes the ground there again.
    struct GroundProbe {
        Vector3 centre{0.0f};
        Vector3 motion{0.0f};
        float radius = 0;
        float halfSegment = 0;
        unsigned layerMask = 0;
        bool hit = false;
        ShapeSweepHit answer;
    };
    static constexpr int kGroundProbes = 4;
    GroundProbe probes_[kGroundProbes];
    int probeCount_ = 0;
    int probeNext_ = 0;
    std::uint64_t probeGeneration_ = 0;
    std::int64_t reusedProbes_ = 0;
    bool reuseAudit_ = false;
    std::int64_t reuseMisses_ = 0;
    // Reused by every Move: no allocation in steady play.
    std::vector<CapsuleContact> contacts_;
    std::vector<CapsuleContact> delivering_;
    int deliverDepth_ = 0;
};

}  // namespace engine
