#include "platform/physics/physics_world_internal.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/upright_box_cast.h"
#include "platform/scene/scene_object.h"

namespace engine {
using namespace physics_detail;

namespace {

bool AabbOverlap(const Vector3& amin, const Vector3& amax, const Vector3& bmin, const Vector3& bmax) {
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}

struct QueryFilter {
    const PhysicsWorld::Impl* impl;
    unsigned mask;
    bool triggers;
    const SceneObject* excludeTree;
    // Start-overlap rule: a query ignores colliders it starts inside.
    bool skipStartInside;
    Vector3 start;
    float startRadius;
    // Exact bounds of the whole query, for culling before the narrow phase.
    Vector3 boundsMin, boundsMax;
};

// Shared by the ray and sweep callbacks: is this Bullet object worth a
// narrow-phase test, and which collider (if any) does a result belong to?
struct QueryCore {
    const QueryFilter& f;

    bool Proxy(const btBroadphaseProxy* proxy) const {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex2() == kBodyObject) {
            const auto& b = f.impl->bodies[std::size_t(o->getUserIndex())];
            if (!(b.group & f.mask)) return false;
            return AabbOverlap(FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax), f.boundsMin, f.boundsMax);
        }
        const auto& r = f.impl->colliders[std::size_t(o->getUserIndex())];
        if (!AabbOverlap(r.aabbMin - Vector3(1e-3f), r.aabbMax + Vector3(1e-3f), f.boundsMin, f.boundsMax)) return false;
        return f.impl->Accepts(r, f.mask, f.triggers, f.excludeTree);
    }

    // The collider slot of a result, or -1 to ignore it.
    int Result(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) const {
        int child = -1;
        if (o->getUserIndex2() == kBodyObject) child = info && info->m_shapePart < 0 ? info->m_triangleIndex : -1;
        int slot = f.impl->SlotOf(o, child);
        if (slot < 0) return -1;
        const auto& r = f.impl->colliders[std::size_t(slot)];
        if (!f.impl->Accepts(r, f.mask, f.triggers, f.excludeTree)) return -1;
        if (f.skipStartInside && f.impl->StartsInside(r, f.start, f.startRadius)) return -1;
        return slot;
    }
};

// The closest accepted hit of a ray or a sweep: its collider slot, its world
// normal and, on a mesh collider, the triangle index. `Take` is the part the
// two Bullet callbacks share; it returns false for a hit that is refused or
// farther than the closest one so far.
struct ClosestHit {
    QueryCore core;
    int slot = -1;
    btVector3 normal{0, 0, 0};
    int triangle = -1;

    template <class LocalResult>
    bool Take(const LocalResult& r, const btCollisionObject* object, bool normalInWorldSpace, btScalar closest) {
        if (r.m_hitFraction >= closest) return false;
        const int s = core.Result(object, r.m_localShapeInfo);
        if (s < 0) return false;
        slot = s;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const auto& rec = core.f.impl->colliders[std::size_t(s)];
        triangle = rec.built.kind == ColliderShape::Kind::Mesh && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return true;
    }
};

struct RayCallback : btCollisionWorld::RayResultCallback, ClosestHit {
    explicit RayCallback(const QueryFilter& f) : ClosestHit{{f}} {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return core.Proxy(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (!Take(r, r.m_collisionObject, normalInWorldSpace, m_closestHitFraction)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        return r.m_hitFraction;
    }
    // A ray's hit lies on the ray.
    Vector3 HitPoint(const Vector3& origin, const Vector3& d, float distance) const { return origin + d * distance; }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback, ClosestHit {
    btVector3 point{0, 0, 0};
    explicit SweepCallback(const QueryFilter& f) : ClosestHit{{f}} {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return core.Proxy(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (!Take(r, r.m_hitCollisionObject, normalInWorldSpace, m_closestHitFraction)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
    // A sweep's hit is where the shapes touch (Bullet gives it in world space).
    Vector3 HitPoint(const Vector3&, const Vector3&, float) const { return FromBt(point); }
};

// How far (m) around a sweep the broadphase's leaves are gathered for the
// sweeps after it: a character's moves of one frame stay well within it.
constexpr btScalar kNearbyReach = 1.0f;

// Bullet's convexSweepTest for an upright capsule or a sphere (`halfSegment`
// 0), with the closed form of upright_box_cast.h against boxes that stay
// upright: the same walk of the broadphase (the same candidates in the same
// order, the same stop once a hit at the very start is found) and, for every
// other candidate, Bullet's own narrow phase.
class UprightSweep : public btBroadphaseRayCallback {
public:
    UprightSweep(const btConvexShape& shape, btScalar halfSegment, btScalar radius, const btVector3& from,
                 const btVector3& to, SweepCallback& result)
        : shape_(shape), halfSegment_(halfSegment), radius_(radius), result_(result) {
        from_.setIdentity();
        from_.setOrigin(from);
        to_.setIdentity();
        to_.setOrigin(to);
        motion_ = to - from;
        const btVector3 dir = motion_.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(motion_);
    }

    // The walk of Bullet's convexSweepTest: every leaf of the broadphase
    // whose box, grown by the shape's, the path crosses, in the tree's order
    // (each tree's leaves depth first, the second child before the first).
    // The leaves are picked from those gathered around the last sweeps while
    // the broadphase has not changed since and the sweep lies inside them.
    void Run(PhysicsWorld::Impl& m) {
        btVector3 linear, angular, aabbMin, aabbMax;
        btTransformUtil::calculateVelocity(from_, to_, 1.0f, linear, angular);
        btTransform still;
        still.setIdentity();
        // Without a turn (always, for the upright casts) the temporal box is
        // the shape's own box: the same numbers without the bounding sphere.
        if (angular.isZero())
            shape_.getAabb(still, aabbMin, aabbMax);
        else
            shape_.calculateTemporalAabb(still, btVector3(0, 0, 0), angular, 1.0f, aabbMin, aabbMax);
        btVector3 lo = from_.getOrigin(), hi = from_.getOrigin();
        lo.setMin(to_.getOrigin());
        hi.setMax(to_.getOrigin());
        lo += aabbMin;
        hi += aabbMax;
        PhysicsWorld::Impl::Nearby& near = m.nearby;
        if (near.version != m.treeVersion || !Contains(near.min, near.max, lo, hi)) Gather(m, lo, hi);
        for (btBroadphaseProxy* proxy : near.proxies) {
            const btDbvtAabbMm& leaf = static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
            const btVector3 bounds[2] = {leaf.Mins() - aabbMax, leaf.Maxs() - aabbMin};
            btScalar tmin = 1;
            if (btRayAabb2(from_.getOrigin(), m_rayDirectionInverse, m_signs, bounds, tmin, 0, m_lambda_max))
                process(proxy);
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result_.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result_.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        const btTransform& frame = object->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            if (compound->getNumChildShapes() == 1 &&
                Upright(*object, *compound->getChildShape(0), frame * compound->getChildTransform(0), 0))
                return true;
        } else if (Upright(*object, *shape, frame, -1)) {
            return true;
        }
        btCollisionWorld::objectQuerySingle(&shape_, from_, to_, object, shape, frame, result_, 0);
        return true;
    }

private:
    static bool Contains(const btVector3& outerMin, const btVector3& outerMax, const btVector3& min,
                         const btVector3& max) {
        for (int i = 0; i < 3; ++i)
            if (min[i] < outerMin[i] || max[i] > outerMax[i]) return false;
        return true;
    }

    // Every leaf whose box meets the sweep's grown by a metre each way, in
    // the walk's order (Bullet's box query walks the trees as its ray query
    // does).
    static void Gather(PhysicsWorld::Impl& m, const btVector3& min, const btVector3& max) {
        struct Collect : btBroadphaseAabbCallback {
            std::vector<btBroadphaseProxy*>* out = nullptr;
            bool process(const btBroadphaseProxy* proxy) override {
                out->push_back(const_cast<btBroadphaseProxy*>(proxy));
                return true;
            }
        } collect;
        PhysicsWorld::Impl::Nearby& near = m.nearby;
        near.proxies.clear();
        collect.out = &near.proxies;
        const btVector3 reach(kNearbyReach, kNearbyReach, kNearbyReach);
        near.min = min - reach;
        near.max = max + reach;
        near.version = m.treeVersion;
        m.world.getBroadphase()->aabbTest(near.min, near.max, collect);
    }

    // The closed form against one box (child: its index in a compound, or
    // -1); false when it does not apply and Bullet must answer.
    bool Upright(const btCollisionObject& object, const btCollisionShape& shape, const btTransform& frame, int child) {
        UprightBox box;
        if (!AsUprightBox(shape, frame, box)) return false;
        UprightCastHit hit;
        const CastOutcome outcome = UprightBoxCast(from_.getOrigin(), motion_, halfSegment_, radius_, box, true, hit);
        if (outcome == CastOutcome::Unsure) return false;
        if (outcome == CastOutcome::Miss || !(hit.fraction < result_.m_closestHitFraction)) return true;
        btCollisionWorld::LocalShapeInfo part;
        part.m_shapePart = -1;
        part.m_triangleIndex = child;
        btCollisionWorld::LocalConvexResult r(&object, child >= 0 ? &part : nullptr, hit.normal, hit.point,
                                              hit.fraction);
        result_.addSingleResult(r, true);
        return true;
    }

    const btConvexShape& shape_;
    btScalar halfSegment_, radius_;
    SweepCallback& result_;
    btTransform from_, to_;
    btVector3 motion_;
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    QueryCore core;
    const btCollisionObject* self;
    ShapePenetration* out;
    int capacity;
    int count = 0;
    PenetrationCallback(const QueryFilter& f, const btCollisionObject* s, ShapePenetration* o, int cap)
        : core{f}, self(s), out(o), capacity(cap) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return core.Proxy(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const float distance = cp.getDistance();
        if (distance >= -1e-5f) return 0;
        const bool selfIsA = w0->getCollisionObject() == self;
        const btCollisionObjectWrapper* other = selfIsA ? w1 : w0;
        int childIndex = other->getCollisionObject()->getUserIndex2() == kBodyObject ? other->m_index : -1;
        int slot = core.f.impl->SlotOf(other->getCollisionObject(), childIndex);
        if (slot < 0) return 0;
        const auto& rec = core.f.impl->colliders[std::size_t(slot)];
        if (!core.f.impl->Accepts(rec, core.f.mask, core.f.triggers, core.f.excludeTree)) return 0;
        // The normal points from B towards A.
        Vector3 n = FromBt(cp.m_normalWorldOnB);
        if (!selfIsA) n = -n;
        Vector3 p = FromBt(selfIsA ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA());
        for (int i = 0; i < count; ++i)
            if (out[i].collider == rec.collider) {
                if (-distance > out[i].depth) out[i] = {rec.collider, -distance, n, p};
                return 0;
            }
        if (count < capacity) out[count++] = {rec.collider, -distance, n, p};
        return 0;
    }
};

QueryFilter MakeFilter(const PhysicsWorld::Impl* impl, unsigned mask, bool triggers, const SceneObject* excludeTree) {
    QueryFilter f{impl, mask, triggers, excludeTree, false, VectorZero(), 0, VectorZero(), VectorZero()};
    return f;
}

void SweptBounds(QueryFilter& f, const Vector3& from, const Vector3& to, const Vector3& extent) {
    f.boundsMin = glm::min(from, to) - extent;
    f.boundsMax = glm::max(from, to) + extent;
}

// The closest hit of a ray or a sweep of `length` from `origin` along the
// unit `d`, into a RaycastHit or a ShapeSweepHit: its collider, the distance
// travelled, the point and the normal turned to face the cast. False when
// nothing was hit.
template <class Callback, class Hit>
bool TakeClosest(const PhysicsWorld::Impl& m, const Callback& cb, const Vector3& origin, const Vector3& d, float length,
                 Hit& hit) {
    if (cb.slot < 0) return false;
    hit.collider = m.colliders[std::size_t(cb.slot)].collider;
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = cb.HitPoint(origin, d, hit.distance);
    const Vector3 n = Normalize(FromBt(cb.normal));
    hit.normal = Dot(n, d) > 0 ? -n : n;
    return true;
}

// Raycast and SphereCast (a radius of 0 or less: the ray): the direction
// made unit, an unlimited distance cut to the world's extent, colliders the
// cast starts inside ignored, triggers as asked; the hit names the attached
// body and, on a mesh, the triangle.
bool PublicCast(PhysicsWorld::Impl& m, const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                float maxDistance, unsigned layerMask, QueryTriggers triggers) {
    if (!(radius > 0)) radius = 0;
    const Vector3 d = Normalize(direction);
    if (SqrLength(d) == 0 || !(maxDistance > 0)) return false;
    m.CatchUp();
    const float length = std::isfinite(maxDistance) ? maxDistance : m.UnlimitedLength(origin);
    const Vector3 to = origin + d * length;
    QueryFilter f = MakeFilter(&m, layerMask, triggers == QueryTriggers::Collide, nullptr);
    f.skipStartInside = true;
    f.start = origin;
    f.startRadius = radius;
    SweptBounds(f, origin, to, Vector3(radius + 1e-3f));
    const auto report = [&](const auto& cb) {
        if (!TakeClosest(m, cb, origin, d, length, hit)) return false;
        hit.rigidBody = m.colliders[std::size_t(cb.slot)].collider->AttachedRigidBody();
        hit.triangleIndex = cb.triangle;
        return true;
    };
    if (radius == 0) {
        RayCallback cb(f);
        m.world.rayTest(ToBt(origin), ToBt(to), cb);
        return report(cb);
    }
    SweepCallback cb(f);
    btSphereShape sphere(radius);
    UprightSweep(sphere, 0, radius, ToBt(origin), ToBt(to), cb).Run(m);
    return report(cb);
}

}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           unsigned layerMask, QueryTriggers triggers) {
    return PublicCast(*impl_, origin, 0.0f, direction, hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, unsigned layerMask,
                           QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, unsigned layerMask, QueryTriggers triggers) {
    return PublicCast(*impl_, origin, radius, direction, hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::CheckSphere(const Vector3& centre, float radius, unsigned layerMask, QueryTriggers triggers) {
    Impl& m = *impl_;
    m.CatchUp();
    QueryFilter f = MakeFilter(&m, layerMask, triggers == QueryTriggers::Collide, nullptr);
    SweptBounds(f, centre, centre, Vector3(radius));
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(Pose(centre, QuaternionIdentity()));
    ShapePenetration found[1];
    PenetrationCallback cb(f, &probe, found, 1);
    m.world.contactTest(&probe, cb);
    return cb.count > 0;
}

bool PhysicsWorld::CastRay(const Vector3& origin, const Vector3& direction, float maxDistance, unsigned layerMask,
                           RaycastHit* hit) {
    RaycastHit scratch;
    return Raycast(origin, direction, hit ? *hit : scratch, maxDistance, layerMask);
}

bool PhysicsWorld::CastSphere(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                              unsigned layerMask, RaycastHit* hit) {
    RaycastHit scratch;
    return SphereCast(origin, radius, direction, hit ? *hit : scratch, maxDistance, layerMask);
}

bool PhysicsWorld::SweepCapsule(const CapsuleQuery& q, const Vector3& centre, const Vector3& motion,
                                ShapeSweepHit& hit) {
    Impl& m = *impl_;
    const float length = Length(motion);
    if (length < 1e-7f) return false;
    QueryFilter f = MakeFilter(&m, q.layerMask, false, q.self ? &q.self->Object() : nullptr);
    const Vector3 extent(q.radius, q.radius + q.halfSegment, q.radius);
    SweptBounds(f, centre, centre + motion, extent + Vector3(1e-3f));
    SweepCallback cb(f);
    btCapsuleShape& capsule = m.QueryCapsule(q.radius, q.halfSegment);
    UprightSweep(capsule, q.halfSegment, q.radius, ToBt(centre), ToBt(centre + motion), cb).Run(m);
    return TakeClosest(m, cb, centre, motion / length, length, hit);
}

bool PhysicsWorld::ProbeRay(const CapsuleQuery& q, const Vector3& origin, const Vector3& motion, ShapeSweepHit& hit) {
    Impl& m = *impl_;
    const float length = Length(motion);
    if (length < 1e-7f) return false;
    QueryFilter f = MakeFilter(&m, q.layerMask, false, q.self ? &q.self->Object() : nullptr);
    SweptBounds(f, origin, origin + motion, Vector3(1e-3f));
    RayCallback cb(f);
    m.world.rayTest(ToBt(origin), ToBt(origin + motion), cb);
    return TakeClosest(m, cb, origin, motion / length, length, hit);
}

int PhysicsWorld::CapsulePenetrations(const CapsuleQuery& q, const Vector3& centre, ShapePenetration* out,
                                      int capacity) {
    Impl& m = *impl_;
    QueryFilter f = MakeFilter(&m, q.layerMask, false, q.self ? &q.self->Object() : nullptr);
    const Vector3 extent(q.radius, q.radius + q.halfSegment, q.radius);
    SweptBounds(f, centre, centre, extent);
    btCapsuleShape& capsule = m.QueryCapsule(q.radius, q.halfSegment);
    m.queryObject.setCollisionShape(&capsule);
    m.queryObject.setWorldTransform(Pose(centre, QuaternionIdentity()));
    PenetrationCallback cb(f, &m.queryObject, out, capacity);
    // A plain scan of the exact bounds: cheaper than a broadphase query for
    // the few hundred colliders of a level, and allocation-free.
    for (ColliderRecord& r : m.colliders) {
        if (!r.object || !r.inWorld || !AabbOverlap(r.aabbMin, r.aabbMax, f.boundsMin, f.boundsMax)) continue;
        if (!m.Accepts(r, q.layerMask, false, f.excludeTree)) continue;
        m.world.contactPairTest(&m.queryObject, r.object.get(), cb);
    }
    for (BodyRecord& b : m.bodies) {
        if (!b.rb || !b.inWorld || !(b.group & q.layerMask)) continue;
        btVector3 mn, mx;
        b.rb->getCollisionShape()->getAabb(b.rb->getWorldTransform(), mn, mx);
        if (!AabbOverlap(FromBt(mn), FromBt(mx), f.boundsMin, f.boundsMax)) continue;
        m.world.contactPairTest(&m.queryObject, b.rb.get(), cb);
    }
    return cb.count;
}

}  // namespace engine
