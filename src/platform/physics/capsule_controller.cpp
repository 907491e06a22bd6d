#include "platform/physics/capsule_controller.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

// Sweeps per pass: enough for a wall, a crease and a third plane.
constexpr int kMaxSlides = 4;
// Contacts one move reports at most without growing its lists.
constexpr std::size_t kContactsReserved = 32;
// Overlap recovery: at most this many push-outs per move, each out of the
// deepest overlap found, ending this far (m) clear of it.
constexpr int kMaxRecoveries = 4;
constexpr float kRecoveryClearance = 0.001f;
// A sweep that meets a surface at a grazing angle stops at most
// skin / kMinFacing short of it (m), so grazing hits do not throw motion away.
constexpr float kMinFacing = 0.2f;
// A contact whose normal is this near horizontal (|y| below it, about 1°) is
// on the capsule's side: a wall face beside it, not an edge under its round
// bottom (a stair edge it may be about to step onto).
constexpr float kSideContact = 0.02f;
// Ground within this distance (m) beyond the skin still counts as touched.
constexpr float kTouchTolerance = 0.002f;

}  // namespace

CapsuleController::CapsuleController() {
    center = Vector3(0.0f, 1.0f, 0.0f);
    // Made with the controller, at load: never on a first contact in play.
    contacts_.reserve(kContactsReserved);
    delivering_.reserve(kContactsReserved);
}

// The capsule's state through one attempt at the three passes.
struct CapsuleController::Attempt {
    Vector3 c{0.0f};        // capsule centre, world
    unsigned flags = kCollisionNone;
    bool grounded = false;
    bool steepBelow = false;  // the down pass met a surface steeper than the slope limit
    bool stepping = false;    // the up pass took the step offset
    bool lowBlock = false;    // the side pass was stopped by something within a step of the feet
    float moved = 0;        // path length so far, for the contacts' move length
    std::size_t firstContact = 0;
    // Height of the feet when the move began, and the tallest ledge above
    // them that counts as ground to step onto (m).
    float footStart = 0;
    float ledge = 0;
    // Height (m) of the walkable ground the down pass came to rest on, where
    // it touches the capsule: the floor under the feet, the top of an edge
    // the round bottom rests on, the point of a slope it touches.
    float groundY = 0;
};

Vector3 CapsuleController::WorldCenter() const { return GetTransform().TransformPoint(center); }

float CapsuleController::WorldRadius() const {
    Vector3 s = GetTransform().LossyScale();
    return std::max(std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z)), 1e-4f);
}

float CapsuleController::WorldHalfHeight() const {
    return std::max(std::fabs(height) * std::fabs(GetTransform().LossyScale().y) * 0.5f, WorldRadius());
}

ColliderShape CapsuleController::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = std::max(height.Get(), 2 * radius);
    s.axis = 1;
    s.upright = true;
    return s;
}

unsigned CapsuleController::Move(const Vector3& motion) {
    return Move(motion, Time().deltaTime, PhysicsWorld::Of(Engine::Get()));
}

unsigned CapsuleController::Move(const Vector3& motion, float dt, CharacterWorld& world) {
    if (!IsActiveAndEnabled()) return kCollisionNone;
    const float length = Length(motion);
    if (length < minMoveDistance || length == 0) {
        // Not made, but the velocity is the one asked for: a caller that
        // integrates from it (a fall through its apex at a high frame rate)
        // would otherwise stall on a zero velocity for good.
        velocity_ = dt > 0 ? motion / dt : VectorZero();
        return flags_;
    }
    world.CatchUpFor(*this);
    const std::uint64_t generation = world.QueryGeneration();
    if (generation == 0 || generation != probeGeneration_) {
        probeCount_ = 0;
        probeNext_ = 0;
        probeGeneration_ = generation;
    }
    contacts_.clear();

    CapsuleQuery q;
    q.self = this;
    q.layerMask = world.LayerCollisionMask(Object().Layer());
    q.radius = WorldRadius();
    q.halfSegment = WorldHalfHeight() - q.radius;

    const Vector3 start = WorldCenter();
    const Vector3 direction = motion / length;
    Vector3 c = start;
    // Nothing can have moved into the capsule while nothing at all has moved
    // since its last move ended clear of everything (it recovered then).
    const bool untouched = recovered_ && c == groundedAt_ && Transform::ChangeCount() == groundedStamp_;
    if (enableOverlapRecovery && !untouched) Recover(world, q, c, direction);
    recovered_ = enableOverlapRecovery;

    const float up = std::max(motion.y, 0.0f);
    const float down = std::max(-motion.y, 0.0f);
    const Vector3 lateral(motion.x, 0.0f, motion.z);
    const bool sideways = SqrLength(lateral) > 1e-12f;
    // Whether the capsule stands on walkable ground now, not whether the last
    // move ended on it: anything may have moved since (a platform, a
    // teleport, the capsule's own height).
    float groundY = 0;
    const bool supported = Supported(world, q, c, groundY);
    const float step = supported && sideways && motion.y <= 0 ? std::max(stepOffset, 0.0f) : 0.0f;
    // The ground under the feet: what the capsule stands on (an edge's top
    // when the round bottom rests on one), else the feet themselves.
    const float footStart = supported ? groundY : c.y - (q.halfSegment + q.radius);
    // Ledges up to this height above the feet are stepped onto by the side
    // pass; anything higher is a wall whatever its normal says (the round
    // bottom meets every box edge with a walkable-looking normal).
    const float slopeLimitRad = Clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad;
    const float roundBottom = q.radius * (1.0f - std::cos(slopeLimitRad));
    const float ledge = std::max(supported ? std::max(stepOffset, 0.0f) : 0.0f, roundBottom);

    const float skin = std::max(skinWidth, 0.0f);
    const float groundReach = GroundReach();
    auto attempt = [&](float stepUp) {
        Attempt a;
        a.c = c;
        a.firstContact = contacts_.size();
        a.footStart = footStart;
        a.ledge = ledge;
        a.stepping = stepUp > 0;
        UpPass(world, q, a, up + stepUp, up > 0);
        const float stepTaken = Clamp(a.c.y - c.y - up, 0.0f, stepUp);
        SidePass(world, q, a, lateral);
        // A move up looks below only for ground it still touches (a rise of
        // a fraction of a millimetre, the sweeps' return from a push down).
        DownPass(world, q, a, down + stepTaken, motion.y <= 0 ? groundReach : skin + kTouchTolerance);
        return a;
    };
    // The plain move first; the step is tried only when its side pass was
    // stopped by something no higher than a step above the feet (a riser, a
    // slope, a low edge: never a wall, whose contact lies higher), and kept
    // only where it climbs: a step that comes back down to where the plain
    // move ends has climbed nothing, and the plain move keeps the skin off
    // walls beside the feet that a raised capsule passes over.
    Attempt a = attempt(0.0f);
    if (step > 0 && a.lowBlock) {
        Attempt s = attempt(step);
        // Kept unless it landed on a steep surface, or on something taller
        // than a step (the capsule rose by more, or its round bottom came to
        // rest on the edge of a ledge that is: a long frame's move reaches
        // that far): without it the capsule stays at the foot of that
        // surface instead of creeping up it.
        const bool climbed = s.c.y > a.c.y + 1e-4f;
        const bool tooTall = s.steepBelow || s.c.y - c.y > step + 1e-3f ||
                             (s.grounded && s.groundY - footStart > step + 1e-3f);
        if (climbed && !tooTall) {
            contacts_.erase(contacts_.begin() + std::ptrdiff_t(a.firstContact),
                            contacts_.begin() + std::ptrdiff_t(s.firstContact));
            a = s;
        } else {
            contacts_.resize(s.firstContact);
        }
    }
    return Finish(world, start, a, dt);
}

unsigned CapsuleController::Finish(CharacterWorld& world, const Vector3& start, const Attempt& a, float dt) {
    const Vector3 delta = a.c - start;
    Transform& t = GetTransform();
    const std::uint64_t changesBefore = Transform::ChangeCount();
    t.SetPosition(t.Position() + delta);
    world.NoteOwnMove(*this, changesBefore);
    velocity_ = dt > 0 ? delta / dt : VectorZero();
    grounded_ = a.grounded;
    flags_ = a.flags;
    groundedAt_ = a.c;
    groundedStamp_ = Transform::ChangeCount();
    groundY_ = a.groundY;
    Deliver();
    return flags_;
}

bool CapsuleController::Supported(CharacterWorld& world, const CapsuleQuery& q, const Vector3& c, float& groundY) {
    // The last move's flag holds while nothing at all has moved since it
    // ended (the sweeps' tiny moves of one frame, a benchmark's static
    // world); otherwise ask the ground.
    if (c == groundedAt_ && Transform::ChangeCount() == groundedStamp_) {
        groundY = groundY_;
        return grounded_;
    }
    Attempt a;
    a.c = c;
    a.firstContact = contacts_.size();
    a.footStart = c.y - (q.halfSegment + q.radius) - std::max(skinWidth, 0.0f);
    a.ledge = std::max(stepOffset, 0.0f);
    DownPass(world, q, a, 0.0f, GroundReach());
    // A look, not a move: what it touched is reported by the passes.
    contacts_.resize(a.firstContact);
    groundY = a.groundY;
    return a.grounded;
}

void CapsuleController::Recover(CharacterWorld& world, const CapsuleQuery& q, Vector3& c, const Vector3& motionDir) {
    ShapePenetration found[8];
    for (int i = 0; i < kMaxRecoveries; ++i) {
        const int n = world.CapsulePenetrations(q, c, found, 8);
        if (n == 0) return;
        int deepest = 0;
        for (int k = 1; k < n; ++k)
            if (found[k].depth > found[deepest].depth) deepest = k;
        for (int k = 0; k < n; ++k) Record(found[k].collider, found[k].point, found[k].normal, motionDir, 0.0f);
        c += found[deepest].normal * (found[deepest].depth + kRecoveryClearance);
    }
}

void CapsuleController::UpPass(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, float distance,
                               bool reportsAbove) {
    if (distance <= 1e-6f) return;
    const float skin = std::max(skinWidth, 0.0f);
    ShapeSweepHit h;
    // Swept a little beyond the motion: a rise ending within the skin of a
    // ceiling stops a skin below it too.
    const Vector3 sweep = VectorUp() * (distance + skin / kMinFacing);
    bool hit = world.SweepCapsule(q, a.c, sweep, h);
    if (hit && -h.normal.y < kMinFacing) {
        // A wall the capsule rests against (a ladder it is pulled into)
        // grazes the sweep: rising along it is free. Ask again from a little
        // off it, for a ceiling further up.
        Vector3 off(h.normal.x, 0.0f, h.normal.z);
        off = SqrLength(off) > 1e-8f ? Normalize(off) * (skin * 0.5f) : VectorZero();
        hit = world.SweepCapsule(q, a.c + off, sweep, h) && -h.normal.y >= kMinFacing;
    }
    const float pull = hit ? skin / std::max(-h.normal.y, kMinFacing) : 0.0f;
    if (!hit || h.distance - pull >= distance) {
        a.c.y += distance;
        a.moved += distance;
        return;
    }
    const float travel = Clamp(h.distance - pull, 0.0f, distance);
    a.c.y += travel;
    a.moved += travel;
    // A ceiling met only by the step's extra rise is no contact of the motion.
    if (reportsAbove) {
        a.flags |= kCollisionAbove;
        Record(h.collider, h.point, h.normal, VectorUp(), a.moved);
    }
}

void CapsuleController::SidePass(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, Vector3 lateral) {
    const float total = Length(lateral);
    if (total < 1e-6f) return;
    const Vector3 original = lateral / total;
    const float skin = std::max(skinWidth, 0.0f);
    const float cosLimit = std::cos(Clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad);
    const float reach = skin / kMinFacing;
    Vector3 planes[3];
    int planeCount = 0;
    Vector3 remaining = lateral;
    for (int i = 0; i < kMaxSlides; ++i) {
        const float l = Length(remaining);
        if (l < 1e-6f) return;
        const Vector3 d = remaining / l;
        // A wall is looked for as far beyond the motion as the skin reaches
        // (the pull below): a move must not end nearer to it than the skin.
        ShapeSweepHit h;
        const bool hit = world.SweepCapsule(q, a.c, d * (l + reach), h);
        // The plane to slide along: the surface itself when it is walkable
        // and low enough to step onto, else a vertical wall. The wall's
        // normal is the horizontal part of the surface's, kept facing the
        // motion: a near-vertical normal whose horizontal part points along
        // the motion would otherwise flip and let the capsule climb.
        Vector3 plane = h.normal;
        const bool tall = hit && h.point.y - a.footStart > a.ledge + 1e-4f;
        const bool wall = hit && (h.normal.y < cosLimit - 1e-5f || tall);
        if (wall) {
            const Vector3 flat(h.normal.x, 0.0f, h.normal.z);
            if (SqrLength(flat) > 1e-8f && Dot(flat, d) < 0) plane = Normalize(flat);
        }
        const float facing = -Dot(d, h.normal);
        const float pull = skin / std::max(facing, kMinFacing);
        // A wall beside the capsule (met by its side, or an edge taller than
        // the step being taken) keeps the capsule a skin off wherever it is;
        // the rest (an edge under the round bottom that a step may yet climb)
        // stop the motion only where they are met.
        const bool beside = wall && ((tall && a.stepping) || std::fabs(h.normal.y) < kSideContact);
        if (!hit || h.distance - (beside ? pull : 0.0f) >= l) {
            a.c += remaining;
            a.moved += l;
            return;
        }
        const float travel = Clamp(h.distance - pull, 0.0f, l);
        a.c += d * travel;
        a.moved += travel;
        // Only something within a step of the feet can be stepped over.
        a.lowBlock = a.lowBlock || !tall;
        if (wall) {
            a.flags |= kCollisionSides;
            // Keep the skin against a wall the capsule is already nearer to
            // (pushed there, or spawned): sliding on in contact, a sweep
            // along the face meets the edge of the next piece at every seam
            // of a flat wall.
            const float gap = (h.distance - travel) * std::max(facing, 0.0f);
            if (beside && gap < skin - 1e-4f) KeepOff(world, q, a, plane, skin - gap);
        }
        Record(h.collider, h.point, h.normal, d, a.moved);

        const Vector3 rest = remaining - d * travel;
        Vector3 v = rest - plane * Dot(rest, plane);
        if (planeCount < 3) planes[planeCount++] = plane;
        // In a crease of two planes slide along their line; in a corner of
        // three, stop.
        for (int j = 0; j + 1 < planeCount; ++j) {
            if (Dot(v, planes[j]) >= -1e-6f) continue;
            Vector3 crease = Cross(planes[j], plane);
            if (SqrLength(crease) < 1e-10f) {
                v = VectorZero();
                break;
            }
            crease = Normalize(crease);
            v = crease * Dot(rest, crease);
            for (int k = 0; k < planeCount; ++k)
                if (k != j && planes[k] != plane && Dot(v, planes[k]) < -1e-6f) v = VectorZero();
            break;
        }
        // Never turn back against the asked motion: that is how sloping
        // corners make a capsule oscillate.
        if (Dot(Vector3(v.x, 0.0f, v.z), original) <= 1e-6f) return;
        remaining = v;
    }
}

void CapsuleController::KeepOff(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, const Vector3& normal,
                                float distance) {
    ShapeSweepHit h;
    // Something behind as near: stay halfway between the two.
    const float travel = world.SweepCapsule(q, a.c, normal * distance, h) ? std::min(h.distance * 0.5f, distance)
                                                                          : distance;
    a.c += normal * travel;
}

float CapsuleController::GroundReach() const {
    return std::max(skinWidth, 0.0f) / kMinFacing + kTouchTolerance;
}

void CapsuleController::DownPass(CharacterWorld& world, const CapsuleQuery& q, Attempt& a, float distance,
                                 float reach) {
    const float skin = std::max(skinWidth, 0.0f);
    Vector3 remaining = VectorDown() * distance;
    for (int i = 0; i < kMaxSlides; ++i) {
        const float l = Length(remaining);
        const bool first = i == 0;
        const float sweep = l + (first ? reach : 0.0f);
        if (sweep < 1e-6f) return;
        const Vector3 d = l > 1e-6f ? remaining / l : VectorDown();
        ShapeSweepHit h;
        if (!SweepGround(world, q, a.c, d * sweep, h)) {
            a.c += remaining;
            a.moved += l;
            return;
        }
        const float pull = skin / std::max(-Dot(d, h.normal), kMinFacing);
        if (h.distance - pull > l + kTouchTolerance) {  // beyond the motion and the probe
            a.c += remaining;
            a.moved += l;
            return;
        }
        const bool walkable = Walkable(world, q, a, h.point, h.normal);
        // Walkable ground closer than the skin lifts the capsule back to it,
        // so the rest height never depends on how it arrived.
        const float travel = Clamp(h.distance - pull, walkable ? -skin : 0.0f, l);
        a.c += d * travel;
        a.moved += std::fabs(travel);
        Record(h.collider, h.point, h.normal, d, a.moved);
        if (walkable) {
            a.grounded = true;
            a.groundY = h.point.y;
            a.flags |= kCollisionBelow;
            return;
        }
        // Too steep to stand on: a wall, down which the rest slides.
        a.flags |= kCollisionSides;
        a.steepBelow = true;
        const Vector3 rest = d * (l - travel);
        const Vector3 v = rest - h.normal * Dot(rest, h.normal);
        if (v.y > -1e-6f) return;
        remaining = v;
    }
}

namespace {
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool SameBits(const Vector3& a, const Vector3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
}  // namespace

bool CapsuleController::SweepGround(CharacterWorld& world, const CapsuleQuery& q, const Vector3& centre,
                                    const Vector3& motion, ShapeSweepHit& hit) {
    if (probeGeneration_ == 0) return world.SweepCapsule(q, centre, motion, hit);
    for (int i = 0; i < probeCount_; ++i) {
        const GroundProbe& p = probes_[i];
        if (SameBits(p.centre, centre) && SameBits(p.motion, motion) && SameBits(p.radius, q.radius) &&
            SameBits(p.halfSegment, q.halfSegment) && p.layerMask == q.layerMask) {
            hit = p.answer;
            ++reusedProbes_;
            if (reuseAudit_) {
                ShapeSweepHit asked;
                const bool found = world.SweepCapsule(q, centre, motion, asked);
                if (found != p.hit || (found && (asked.collider != hit.collider || !SameBits(asked.distance, hit.distance) ||
                                                 !SameBits(asked.point, hit.point) || !SameBits(asked.normal, hit.normal))))
                    ++reuseMisses_;
            }
            return p.hit;
        }
    }
    GroundProbe& p = probes_[probeNext_];
    probeNext_ = (probeNext_ + 1) % kGroundProbes;
    probeCount_ = std::min(probeCount_ + 1, kGroundProbes);
    p.centre = centre;
    p.motion = motion;
    p.radius = q.radius;
    p.halfSegment = q.halfSegment;
    p.layerMask = q.layerMask;
    p.hit = world.SweepCapsule(q, centre, motion, hit);
    p.answer = hit;
    return p.hit;
}

bool CapsuleController::Walkable(CharacterWorld& world, const CapsuleQuery& q, const Attempt& a, const Vector3& point,
                                 const Vector3& normal) const {
    const float cosLimit = std::cos(Clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad);
    if (normal.y >= cosLimit - 1e-5f) return true;
    if (normal.y <= 0) return false;
    // A sweep normal at an edge points at the capsule's centre, not along the
    // surface: ask the face just beyond the contact, away from the axis (the
    // top of a step, or the steep slope itself). Only for edges low enough to
    // step onto: an edge met beside the capsule is a wall's top, not ground.
    // Whether the capsule stood before this move does not matter here: an
    // edge it comes down on within a step of its feet is where it stands now
    // (so a short move up and back down lands where it stood).
    if (point.y - a.footStart > std::max(a.ledge, std::max(stepOffset, 0.0f)) + 1e-4f) return false;
    const Vector3& c = a.c;
    Vector3 out(point.x - c.x, 0.0f, point.z - c.z);
    if (SqrLength(out) < 1e-8f) return false;
    out = Normalize(out);
    const Vector3 origin = point + out * 0.01f + VectorUp() * (q.radius * 0.5f);
    ShapeSweepHit h;
    if (!world.ProbeRay(q, origin, VectorDown() * q.radius, h)) return false;
    return h.normal.y >= cosLimit - 1e-5f;
}

void CapsuleController::Record(const Collider* collider, const Vector3& point, const Vector3& normal,
                               const Vector3& direction, float moveLength) {
    if (!collider) return;
    for (const CapsuleContact& k : contacts_)
        if (k.collider.Get() == collider) return;
    CapsuleContact k;
    k.collider = const_cast<Collider*>(collider);
    k.rigidBody = collider->AttachedRigidBody();
    k.point = point;
    k.normal = normal;
    k.moveDirection = direction;
    k.moveLength = moveLength;
    // Room once for the contacts of a busy move (a corner full of crates),
    // not at every doubling in play.
    if (contacts_.capacity() < kContactsReserved) contacts_.reserve(kContactsReserved);
    contacts_.push_back(k);
}

void CapsuleController::Deliver() {
    if (!onContact || contacts_.empty()) return;
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(deliverDepth_);
    if (deliverDepth_ == 1) {
        delivering_.reserve(contacts_.capacity());
        delivering_.assign(contacts_.begin(), contacts_.end());
        for (std::size_t i = 0; i < delivering_.size(); ++i) onContact(delivering_[i]);
    } else {
        // A move made from inside the callback: rare, may allocate.
        const std::vector<CapsuleContact> nested(contacts_);
        for (const CapsuleContact& k : nested) onContact(k);
    }
}

}  // namespace engine
