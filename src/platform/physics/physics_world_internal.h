// The inside of PhysicsWorld, shared by its source files (never included
// outside src/platform/physics/): Bullet's world and the records that mirror
// each collider and rigid body in it.
//
// physics_world.cpp    the public face: joining, leaving, catching up
// physics_records.cpp  records: shapes, placement, bodies' compounds, Sync
// physics_step.cpp     one physics step: kinematic moves, forces, poses back
// physics_triggers.cpp trigger pairs: enter, stay, exit
// physics_queries.cpp  ray, sphere and capsule casts, penetrations
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/scene/scene_object.h"

namespace engine {
namespace physics_detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// How a collision object moves: static ones never do (until their object is
// moved by code), kinematic ones follow code, dynamic ones the simulation.
enum class Motion : std::uint8_t { Static, Kinematic, Dynamic };

// Bullet's user index 2 tells which table the user index points into.
constexpr int kColliderObject = 0;
constexpr int kBodyObject = 1;

struct MeshData {
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct ColliderRecord {
    Collider* collider = nullptr;  // nullptr: free slot
    bool isController = false;
    std::int64_t addedFrame = -1;
    // What the Bullet shape was built from.
    bool builtOnce = false;
    ColliderShape built;
    Vector3 builtScale{1.0f};
    bool builtTrigger = false;
    int attached = -1;  // body slot of the attached rigid body, or -1
    bool pending = false;  // in the world's list of records to catch up
    // In the world's list of records whose fields were written since the
    // last full pass (ColliderField), or read at every full pass anyway
    // (mesh colliders: their shape hangs on the mesh's version too).
    bool fieldsWritten = false;
    bool readEachPass = false;
    bool wantsChild = false;  // part of the attached body's compound shape
    int child = -1;      // index in that compound, once built
    Motion motion = Motion::Static;
    int layer = 0;
    std::uint64_t stamp = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<MeshData> mesh;
    std::unique_ptr<btCollisionObject> object;  // standalone colliders only
    bool inWorld = false;
    // The exact world shape, for start-overlap tests and culling.
    Vector3 pos{0.0f};
    Quaternion rot{1, 0, 0, 0};
    Vector3 half{0.5f};   // box half extents
    float radius = 0;     // sphere, capsule
    float halfSegment = 0;
    Vector3 axisDir{0.0f, 1.0f, 0.0f};
    Vector3 aabbMin{0.0f}, aabbMax{0.0f};
};

struct BodyRecord {
    RigidBody* body = nullptr;  // nullptr: free slot
    bool dirty = true;          // compound, mass or flags need rebuilding
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    std::vector<int> children;  // collider slot of each compound child
    bool inWorld = false;
    std::uint64_t stamp = 0;
    bool movedByCode = false;   // this step's pose change is a kinematic move
    bool pending = false;       // in the world's list of bodies to catch up
    bool fieldsWritten = false;  // in the list of bodies whose fields were written
    // Built from these.
    float mass = 1;
    bool kinematic = false;
    bool gravity = true;
    float drag = 0, angularDrag = 0;
    unsigned group = 0, mask = 0;
};

struct TriggerPair {
    std::uint64_t key = 0;
    Ref<Collider> a, b;
};

enum class TriggerEvent : std::uint8_t { Enter, Stay, Exit };

struct PendingTrigger {
    TriggerEvent kind;
    std::uint64_t key;
    Ref<Collider> a, b;
};

// Does the object lie in the tree below `root` (root included)?
inline bool InTree(const SceneObject* o, const SceneObject* root) {
    for (; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using Motion = physics_detail::Motion;
    using ColliderRecord = physics_detail::ColliderRecord;
    using BodyRecord = physics_detail::BodyRecord;
    using TriggerPair = physics_detail::TriggerPair;
    using TriggerEvent = physics_detail::TriggerEvent;
    using PendingTrigger = physics_detail::PendingTrigger;
    static constexpr int kColliderObject = physics_detail::kColliderObject;
    static constexpr int kBodyObject = physics_detail::kBodyObject;

    explicit Impl(PhysicsWorld& w);
    ~Impl();

    // Which broadphase pairs Bullet looks at: the layer matrix, and only
    // pairs that can matter (something dynamic, or a trigger with something
    // that moves). Static geometry never pairs with static geometry, nor the
    // capsule controller with what it sweeps against by itself.
    struct PairFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return impl->PairWanted(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                                    *static_cast<const btCollisionObject*>(p1->m_clientObject));
        }
    };

    struct PairInfo {
        unsigned group = 0, mask = 0;
        Motion motion = Motion::Static;
        bool trigger = false;
        int body = -1;
    };

    PairInfo Info(const btCollisionObject& o) const {
        PairInfo info;
        if (o.getUserIndex2() == kBodyObject) {
            const BodyRecord& b = bodies[std::size_t(o.getUserIndex())];
            info.group = b.group;
            info.mask = b.mask;
            info.motion = b.kinematic ? Motion::Kinematic : Motion::Dynamic;
            info.body = o.getUserIndex();
        } else {
            const ColliderRecord& r = colliders[std::size_t(o.getUserIndex())];
            info.group = LayerBit(r.layer);
            info.mask = owner.matrix_.CollisionMask(r.layer);
            info.motion = r.motion;
            info.trigger = r.builtTrigger;
            info.body = r.attached;
        }
        return info;
    }

    bool PairWanted(const btCollisionObject& o0, const btCollisionObject& o1) const {
        PairInfo a = Info(o0), b = Info(o1);
        if (!(a.group & b.mask) || !(b.group & a.mask)) return false;
        if (a.body >= 0 && a.body == b.body) return false;
        bool moving = a.motion != Motion::Static || b.motion != Motion::Static;
        if (a.trigger || b.trigger) return moving;
        return a.motion == Motion::Dynamic || b.motion == Motion::Dynamic;
    }

    // ---- records ----
    int AttachedSlot(const Collider& c) const;
    void SyncCollider(int slot);
    void BuildShape(ColliderRecord& r, const ColliderShape& s, const Vector3& scale);
    void Place(ColliderRecord& r, const Transform& t);
    void Detach(int slot);
    void AddStandalone(int slot);
    void RemoveStandalone(ColliderRecord& r);
    void InvalidateBody(int b);
    // A record or body to look at in the next pass (its transform moved, its
    // layer changed, it was added or invalidated).
    void MarkCollider(int slot) { Mark(colliders, slot, &ColliderRecord::pending, pendingColliders); }
    void MarkFields(int slot) { Mark(colliders, slot, &ColliderRecord::fieldsWritten, writtenColliders); }
    void MarkBody(int slot) { Mark(bodies, slot, &BodyRecord::pending, pendingBodies); }
    void MarkBodyFields(int slot) { Mark(bodies, slot, &BodyRecord::fieldsWritten, writtenBodies); }
    // Puts a record on a list once: its flag says it is there already.
    template <class Record>
    static void Mark(std::vector<Record>& records, int slot, bool Record::*listed, std::vector<int>& list) {
        Record& r = records[std::size_t(slot)];
        if (r.*listed) return;
        r.*listed = true;
        list.push_back(slot);
    }
    static void ColliderMoved(TransformWatch& w) { static_cast<Impl*>(w.context)->MarkCollider(w.id); }
    static void BodyMoved(TransformWatch& w) { static_cast<Impl*>(w.context)->MarkBody(w.id); }
    // Test audit: records and bodies left out of date by a pass.
    void Audit(std::int64_t frame);
    void RebuildBody(int b);
    void SyncBodyPose(int b);
    btTransform BodyFrame(const BodyRecord& b) const;
    void Sync(bool full);
    // A full pass's look at one record (all of them, or those that may have
    // changed: see Sync).
    void FullSync(int slot);
    // The body's fields are those it was built from.
    bool BodyFieldsAsBuilt(const BodyRecord& b) const;
    // The record's object is where it was built, with the same layer and
    // trigger flag (what every pass checks).
    bool Placed(const ColliderRecord& r) const;
    // And on no body, built from the collider's current fields: a full pass
    // has nothing to do for it (the usual case: a level's walls).
    bool Current(const ColliderRecord& r) const;
    // For a record not told of a move or layer change (so where it was
    // built): its trigger flag and shape fields are as built, so that
    // SyncCollider would change nothing, on a body or not.
    bool FieldsCurrent(const ColliderRecord& r) const;
    // What queries do first: a full pass once per frame, else the cheap one.
    void CatchUp() {
        const Engine* e = Engine::Current();
        const std::int64_t frame = e ? e->Time().frameCount : 0;
        const bool full = frame != fullSyncFrame;
        fullSyncFrame = frame;
        Sync(full);
    }

    // Resolves a hit on a Bullet object to its collider slot; -1 if none.
    int SlotOf(const btCollisionObject* o, int childIndex) const {
        if (!o) return -1;
        if (o->getUserIndex2() == kColliderObject) return o->getUserIndex();
        const BodyRecord& b = bodies[std::size_t(o->getUserIndex())];
        if (childIndex < 0 || std::size_t(childIndex) >= b.children.size()) return -1;
        return b.children[std::size_t(childIndex)];
    }

    // A query's view of one collider.
    bool Accepts(const ColliderRecord& r, unsigned mask, bool triggers, const SceneObject* excludeTree) const {
        if (!r.collider || !r.shape) return false;
        if (!MaskContains(mask, r.layer)) return false;
        if (r.builtTrigger && !triggers) return false;
        if (excludeTree && physics_detail::InTree(&r.collider->Object(), excludeTree)) return false;
        return true;
    }

    // Does the sphere (radius 0: the point) start inside the collider?
    bool StartsInside(const ColliderRecord& r, const Vector3& c, float radius) const;

    void UpdateTriggers();
    void DeliverTrigger(TriggerEvent kind, Collider& a, Collider& b);
    void SendTrigger(TriggerEvent kind, Collider& to, Collider& other);

    float UnlimitedLength(const Vector3& origin) const {
        if (!haveBounds) return 1.0f;
        Vector3 far;
        for (int i = 0; i < 3; ++i)
            far[i] = std::max(std::fabs(origin[i] - boundsMin[i]), std::fabs(boundsMax[i] - origin[i]));
        return Length(far) + 1.0f;
    }

    btCapsuleShape& QueryCapsule(float radius, float halfSegment) {
        if (!queryCapsule || queryRadius != radius || queryHalfSegment != halfSegment) {
            queryCapsule.emplace(radius, 2.0f * halfSegment);
            queryRadius = radius;
            queryHalfSegment = halfSegment;
        }
        return *queryCapsule;
    }

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<ColliderRecord> colliders;
    std::vector<int> freeColliders;
    std::vector<BodyRecord> bodies;
    std::vector<int> freeBodies;
    int colliderCount = 0;
    int bodyCount = 0;
    bool attachmentsDirty = false;
    std::int64_t fullSyncFrame = -1;  // frame of the last full pass
    // What lets a cheap pass skip the walk over every record: the transform
    // change count it last caught up with, whether records or bodies changed
    // since (added, removed, invalidated) and the frame of the latest add
    // (whose shape fields are watched all through that frame).
    std::uint64_t syncedTransformChanges = 0;
    // What a cheap pass looks at instead of every record: the records and
    // bodies told of a change (transform, layer, invalidation) since the
    // last pass, and those added in frame freshFrame (their shape fields
    // are watched all through that frame). Each slot at most once in each
    // pending list (its flag); the lists keep room for every slot.
    std::vector<int> pendingColliders;
    std::vector<int> pendingBodies;
    std::vector<int> freshColliders;
    std::int64_t freshFrame = -1;
    // What a full pass looks at besides the told ones: the records whose
    // fields were written since the last full pass, and those it reads every
    // time (readEachPass); merged, in slot order, in fullVisit.
    std::vector<int> writtenColliders;
    std::vector<int> readEachPass;
    std::vector<int> fullVisit;
    // The same for bodies: written since the last full pass; merged with
    // the told ones in fullBodyVisit.
    std::vector<int> writtenBodies;
    std::vector<int> fullBodyVisit;
    bool audit = false;
    std::int64_t auditMisses = 0;
    bool recordsChanged = true;
    std::int64_t lastAddFrame = -1;
    // The object whose capsule controller made every transform change since
    // the last pass (its own moves), and the change count after its latest
    // move; nullptr when anything else changed.
    const SceneObject* ownMoveTree = nullptr;
    std::uint64_t ownMoveChanges = 0;

    // Bumped at every change of Bullet's broadphase (an object added,
    // removed or moved in it, each simulation step): a gathered walk of it
    // is good while this holds.
    std::uint64_t treeVersion = 0;
    void TreeChanged() { ++treeVersion; }
    // QueryGeneration's number, and the broadphase version it was taken at.
    std::uint64_t queryGeneration = 0;
    std::uint64_t queryGenerationTree = ~std::uint64_t(0);
    // The broadphase's leaves around the last sweeps, in the order its walk
    // visits them: the sweeps of a character's moves (a dozen a frame, all
    // within a metre) pick theirs from this instead of walking the tree.
    struct Nearby {
        std::uint64_t version = ~std::uint64_t(0);
        btVector3 min{0, 0, 0}, max{0, 0, 0};
        std::vector<btBroadphaseProxy*> proxies;
    } nearby;

    bool haveBounds = false;
    Vector3 boundsMin{0.0f}, boundsMax{0.0f};

    std::vector<TriggerPair> pairs;           // sorted by key
    std::vector<std::uint64_t> overlaps;      // this step's, reused
    std::vector<PendingTrigger> events;       // this step's, reused
    std::vector<TriggerPair> nextPairs;       // reused

    std::optional<btCapsuleShape> queryCapsule;
    float queryRadius = -1, queryHalfSegment = -1;
    btCollisionObject queryObject;
};

}  // namespace engine
