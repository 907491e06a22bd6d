#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/mesh.h"
#include "platform/physics/capsule_controller.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// How a collision object moves: static ones never do (until their object is
// moved by code), kinematic ones follow code, dynamic ones the simulation.
enum class Motion : std::uint8_t { Static, Kinematic, Dynamic };

// Bullet's user index 2 tells which table the user index points into.
constexpr int kColliderObject = 0;
constexpr int kBodyObject = 1;

// Margins (m). Boxes keep a hair of margin so Bullet's penetration solver has
// something to work with; dynamic boxes keep Bullet's usual 4 cm (rounded
// corners, steadier stacking) unless they are tiny.
constexpr float kStaticBoxMargin = 0.001f;
constexpr float kDynamicBoxMargin = 0.04f;
// Overlaps shallower than this (m) do not count as a query starting inside.
constexpr float kStartOverlapTolerance = 1e-4f;

float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 ab = b - a;
    float len2 = SqrLength(ab);
    float t = len2 > 0 ? Clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return Length(p - (a + ab * t));
}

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

std::uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}

bool AabbOverlap(const Vector3& amin, const Vector3& amax, const Vector3& bmin, const Vector3& bmax) {
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y && amin.z <= bmax.z &&
           amax.z >= bmin.z;
}

// Does the object lie in the tree below `root` (root included)?
bool InTree(const SceneObject* o, const SceneObject* root) {
    for (; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

}  // namespace

struct PhysicsWorld::Impl {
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
    void RebuildBody(int b);
    void SyncBodyPose(int b);
    btTransform BodyFrame(const BodyRecord& b) const;
    void Sync(bool full);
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
        if (excludeTree && InTree(&r.collider->Object(), excludeTree)) return false;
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
    bool recordsChanged = true;
    std::int64_t lastAddFrame = -1;
    // The object whose capsule controller made every transform change since
    // the last pass (its own moves), and the change count after its latest
    // move; nullptr when anything else changed.
    const SceneObject* ownMoveTree = nullptr;
    std::uint64_t ownMoveChanges = 0;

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

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : owner(w) {
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBt(w.gravity_));
    // Static objects sleep and keep their bounds until we move them.
    world.setForceUpdateAllAabbs(false);
    // Room for a level's trigger overlaps at once, so that the first busy
    // step in play (a crowd of pick-ups, the creature in a trigger) does
    // not grow the lists.
    constexpr std::size_t kTriggerPairs = 64;
    pairs.reserve(kTriggerPairs);
    nextPairs.reserve(kTriggerPairs);
    overlaps.reserve(kTriggerPairs);
    events.reserve(kTriggerPairs);
}

PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies)
        if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
    for (auto& r : colliders)
        if (r.object && r.inWorld) world.removeCollisionObject(r.object.get());
}

// ---- PhysicsWorld ----

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    if (auto* w = engine.GetService<PhysicsWorld>()) return *w;
    return engine.AddService(std::make_unique<PhysicsWorld>());
}

PhysicsWorld& PhysicsWorld::Get() { return CachedService<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld() : matrix_(LayerCollisionMatrix::FromContent()) {
    impl_ = std::make_unique<Impl>(*this);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    gravity_ = gravity;
    impl_->world.setGravity(ToBt(gravity));
    for (auto& b : impl_->bodies)
        if (b.rb && b.gravity) b.rb->setGravity(ToBt(gravity));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (matrix_.Ignored(a, b) == ignore) return;
    matrix_.SetIgnored(a, b, ignore);
    // Re-filter every existing pair: re-add the objects of both layers.
    Impl& m = *impl_;
    for (std::size_t i = 0; i < m.colliders.size(); ++i) {
        ColliderRecord& r = m.colliders[i];
        if (!r.collider || (r.layer != a && r.layer != b)) continue;
        if (r.object && r.inWorld) {
            m.RemoveStandalone(r);
            m.AddStandalone(int(i));
        } else if (r.attached >= 0 && r.wantsChild) {
            m.InvalidateBody(r.attached);
        }
    }
}

int PhysicsWorld::ColliderCount() const { return impl_->colliderCount; }
int PhysicsWorld::BodyCount() const { return impl_->bodyCount; }
int PhysicsWorld::TriggerPairCount() const { return int(impl_->pairs.size()); }

namespace {
// A free slot of a record table: a released one if any, else a new one.
template <class Records>
int AcquireSlot(Records& records, std::vector<int>& freeSlots) {
    if (!freeSlots.empty()) {
        const int slot = freeSlots.back();
        freeSlots.pop_back();
        return slot;
    }
    records.emplace_back();
    freeSlots.reserve(records.capacity());  // so that freeing a slot in play never allocates
    return int(records.size() - 1);
}
}  // namespace

void PhysicsWorld::Add(Collider& c) {
    Impl& m = *impl_;
    if (c.slot_ >= 0) return;
    const int slot = AcquireSlot(m.colliders, m.freeColliders);
    ColliderRecord& r = m.colliders[std::size_t(slot)];
    r = ColliderRecord{};
    r.collider = &c;
    r.addedFrame = Engine::Current() ? Engine::Current()->Time().frameCount : 0;
    m.lastAddFrame = r.addedFrame;
    m.recordsChanged = true;
    r.isController = dynamic_cast<CapsuleController*>(&c) != nullptr;
    c.slot_ = slot;
    ++m.colliderCount;
    m.SyncCollider(slot);
}

void PhysicsWorld::Remove(Collider& c) {
    Impl& m = *impl_;
    if (c.slot_ < 0) return;
    const int slot = c.slot_;
    // Trigger exits first, while the collider is still registered and alive.
    for (std::size_t i = 0; i < m.pairs.size();) {
        std::uint64_t key = m.pairs[i].key;
        int lo = int(key >> 32), hi = int(key & 0xFFFFFFFFu);
        if (lo != slot && hi != slot) {
            ++i;
            continue;
        }
        TriggerPair p = m.pairs[i];
        m.pairs.erase(m.pairs.begin() + std::ptrdiff_t(i));
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (a && b) m.DeliverTrigger(TriggerEvent::Exit, *a, *b);
        i = 0;  // the callbacks may have changed the list
    }
    m.Detach(slot);
    ColliderRecord& r = m.colliders[std::size_t(slot)];
    r = ColliderRecord{};
    m.freeColliders.push_back(slot);
    c.slot_ = -1;
    --m.colliderCount;
    m.recordsChanged = true;
    m.ownMoveTree = nullptr;
}

void PhysicsWorld::Add(RigidBody& b) {
    Impl& m = *impl_;
    if (b.slot_ >= 0) return;
    const int slot = AcquireSlot(m.bodies, m.freeBodies);
    BodyRecord& r = m.bodies[std::size_t(slot)];
    r = BodyRecord{};
    r.body = &b;
    b.slot_ = slot;
    ++m.bodyCount;
    m.attachmentsDirty = true;
    m.recordsChanged = true;
}

void PhysicsWorld::Remove(RigidBody& b) {
    Impl& m = *impl_;
    if (b.slot_ < 0) return;
    const int slot = b.slot_;
    m.InvalidateBody(slot);
    // Its colliders become standalone (static) until re-attached.
    for (std::size_t i = 0; i < m.colliders.size(); ++i)
        if (m.colliders[i].collider && m.colliders[i].attached == slot) m.Detach(int(i));
    m.bodies[std::size_t(slot)] = BodyRecord{};
    m.freeBodies.push_back(slot);
    b.slot_ = -1;
    --m.bodyCount;
    m.attachmentsDirty = true;
    m.recordsChanged = true;
}

void PhysicsWorld::Sync() { impl_->Sync(true); }

void PhysicsWorld::CatchUp() { impl_->CatchUp(); }

void PhysicsWorld::NoteOwnMove(const Collider& self, std::uint64_t before) {
    Impl& m = *impl_;
    const SceneObject* tree = &self.Object();
    const bool onlyOwn = !m.recordsChanged && (before == m.syncedTransformChanges ||
                                               (m.ownMoveTree == tree && before == m.ownMoveChanges));
    m.ownMoveTree = onlyOwn ? tree : nullptr;
    m.ownMoveChanges = Transform::ChangeCount();
}

void PhysicsWorld::CatchUpFor(const Collider& self) {
    Impl& m = *impl_;
    const Engine* e = Engine::Current();
    const std::int64_t frame = e ? e->Time().frameCount : 0;
    // Only `self`'s tree is out of date, and its queries never see that tree.
    if (m.ownMoveTree == &self.Object() && m.ownMoveChanges == Transform::ChangeCount() && !m.recordsChanged &&
        !m.attachmentsDirty && frame == m.fullSyncFrame && frame != m.lastAddFrame)
        return;
    m.CatchUp();
}

// ---- records ----

int PhysicsWorld::Impl::AttachedSlot(const Collider& c) const {
    for (const SceneObject* o = &c.Object(); o; o = o->Parent())
        if (RigidBody* b = o->GetComponent<RigidBody>()) return b->slot_;
    return -1;
}

void PhysicsWorld::Impl::BuildShape(ColliderRecord& r, const ColliderShape& s, const Vector3& scale) {
    r.shape.reset();
    r.mesh.reset();
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vector3 half = glm::max(Abs(s.size * scale) * 0.5f, Vector3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            float minHalf = std::min({half.x, half.y, half.z});
            float margin = r.motion == Motion::Dynamic && r.wantsChild ? kDynamicBoxMargin : kStaticBoxMargin;
            box->setMargin(std::min(margin, minHalf * 0.2f));
            r.half = half;
            r.shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            float radius = std::max(std::fabs(s.radius) * std::max({scale.x, scale.y, scale.z}), 1e-4f);
            r.radius = radius;
            r.shape = std::make_unique<btSphereShape>(radius);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = Clamp(s.axis, 0, 2);
            float across = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) across = std::max(across, scale[i]);
            float radius = std::max(std::fabs(s.radius) * across, 1e-4f);
            float halfSegment = std::max(std::fabs(s.height) * scale[axis] * 0.5f - radius, 0.0f);
            r.radius = radius;
            r.halfSegment = halfSegment;
            if (axis == 0)
                r.shape = std::make_unique<btCapsuleShapeX>(radius, 2 * halfSegment);
            else if (axis == 1)
                r.shape = std::make_unique<btCapsuleShape>(radius, 2 * halfSegment);
            else
                r.shape = std::make_unique<btCapsuleShapeZ>(radius, 2 * halfSegment);
            break;
        }
        case ColliderShape::Kind::Mesh: {
            if (!s.mesh || s.mesh->vertices.empty()) break;
            const Mesh& mesh = *s.mesh;
            auto data = std::make_unique<MeshData>();
            data->vertices.reserve(mesh.vertices.size() * 3);
            for (const Vector3& v : mesh.vertices) {
                Vector3 p = v * scale;
                data->vertices.insert(data->vertices.end(), {p.x, p.y, p.z});
            }
            // One index list over all sub-meshes, so Bullet's triangle index
            // is the index over all sub-meshes; a bad triangle becomes a
            // degenerate one to keep the numbering.
            const std::size_t vertexCount = mesh.vertices.size();
            for (const auto& sub : mesh.subMeshes)
                for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
                    bool ok = sub[i] < vertexCount && sub[i + 1] < vertexCount && sub[i + 2] < vertexCount;
                    for (int k = 0; k < 3; ++k) data->indices.push_back(ok ? int(sub[i + std::size_t(k)]) : 0);
                }
            if (data->indices.empty()) break;
            data->array = std::make_unique<btTriangleIndexVertexArray>(
                int(data->indices.size() / 3), data->indices.data(), int(3 * sizeof(int)), int(vertexCount),
                data->vertices.data(), int(3 * sizeof(float)));
            r.shape = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true);
            r.mesh = std::move(data);
            break;
        }
    }
}

void PhysicsWorld::Impl::Place(ColliderRecord& r, const Transform& t) {
    r.pos = t.TransformPoint(r.built.center);
    r.rot = r.built.upright ? QuaternionIdentity() : t.Rotation();
    Vector3 axis(0.0f);
    axis[Clamp(r.built.axis, 0, 2)] = 1.0f;
    r.axisDir = Rotate(r.rot, axis);
    if (!r.shape) return;
    btVector3 mn, mx;
    r.shape->getAabb(Pose(r.pos, r.rot), mn, mx);
    r.aabbMin = FromBt(mn);
    r.aabbMax = FromBt(mx);
    if (!haveBounds) {
        boundsMin = r.aabbMin;
        boundsMax = r.aabbMax;
        haveBounds = true;
    } else {
        boundsMin = glm::min(boundsMin, r.aabbMin);
        boundsMax = glm::max(boundsMax, r.aabbMax);
    }
}

void PhysicsWorld::Impl::AddStandalone(int slot) {
    ColliderRecord& r = colliders[std::size_t(slot)];
    if (!r.shape) return;
    if (!r.object) r.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *r.object;
    o.setCollisionShape(r.shape.get());
    int flags = r.motion == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (r.builtTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.forceActivationState(r.motion == Motion::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    o.setUserIndex(slot);
    o.setUserIndex2(kColliderObject);
    o.setWorldTransform(Pose(r.pos, r.rot));
    world.addCollisionObject(&o, int(LayerBit(r.layer)), int(owner.matrix_.CollisionMask(r.layer)));
    world.updateSingleAabb(&o);
    r.inWorld = true;
}

void PhysicsWorld::Impl::RemoveStandalone(ColliderRecord& r) {
    if (r.object && r.inWorld) world.removeCollisionObject(r.object.get());
    r.inWorld = false;
}

void PhysicsWorld::Impl::InvalidateBody(int b) {
    BodyRecord& body = bodies[std::size_t(b)];
    recordsChanged = true;
    if (body.rb && body.inWorld) world.removeRigidBody(body.rb.get());
    body.inWorld = false;
    body.rb.reset();
    body.compound.reset();
    body.dirty = true;
}

void PhysicsWorld::Impl::Detach(int slot) {
    ColliderRecord& r = colliders[std::size_t(slot)];
    RemoveStandalone(r);
    if (r.wantsChild && r.attached >= 0 && bodies[std::size_t(r.attached)].body) InvalidateBody(r.attached);
    r.child = -1;
    r.wantsChild = false;
    r.attached = -1;
    r.shape.reset();
    r.mesh.reset();
}

void PhysicsWorld::Impl::SyncCollider(int slot) {
    ColliderRecord& r = colliders[std::size_t(slot)];
    Collider& c = *r.collider;
    const Transform& t = c.Object().GetTransform();
    const std::uint64_t stamp = t.WorldStamp();
    const bool moved = stamp != r.stamp || !r.builtOnce;

    int attached = r.attached;
    if (moved || attachmentsDirty) attached = r.isController ? -1 : AttachedSlot(c);
    ColliderShape s = c.Shape();
    if (r.isController) s.upright = true;
    const Vector3 scale = Abs(t.LossyScale());
    const bool trigger = c.isTrigger && !r.isController;
    const bool wantsChild = attached >= 0 && !trigger && s.kind != ColliderShape::Kind::Mesh && !r.isController;
    Motion motion = Motion::Static;
    if (r.isController) motion = Motion::Kinematic;
    else if (attached >= 0) {
        const BodyRecord& b = bodies[std::size_t(attached)];
        motion = wantsChild && !b.body->isKinematic ? Motion::Dynamic : Motion::Kinematic;
    }
    const int layer = c.Object().Layer();

    const bool structural = !r.builtOnce || !(r.built == s) || scale != r.builtScale || trigger != r.builtTrigger ||
                            attached != r.attached || wantsChild != r.wantsChild ||
                            (!wantsChild && motion != r.motion) || (wantsChild && layer != r.layer);
    if (structural) {
        Detach(slot);
        r.builtOnce = true;
        r.built = s;
        r.builtScale = scale;
        r.builtTrigger = trigger;
        r.attached = attached;
        r.wantsChild = wantsChild;
        r.motion = motion;
        r.layer = layer;
        r.stamp = stamp;
        BuildShape(r, s, scale);
        Place(r, t);
        if (wantsChild)
            InvalidateBody(attached);
        else
            AddStandalone(slot);
        return;
    }
    if (layer != r.layer) {
        r.layer = layer;
        RemoveStandalone(r);
        AddStandalone(slot);
    }
    if (moved) {
        r.stamp = stamp;
        Place(r, t);
        if (r.object && r.inWorld) {
            r.object->setWorldTransform(Pose(r.pos, r.rot));
            world.updateSingleAabb(r.object.get());
        } else if (r.wantsChild && r.child >= 0) {
            BodyRecord& b = bodies[std::size_t(r.attached)];
            if (b.compound && !b.dirty) {
                btTransform rel = BodyFrame(b).inverse() * Pose(r.pos, r.rot);
                const btTransform& old = b.compound->getChildTransform(r.child);
                // Moved against its body (not with it): the centre of mass
                // and the inertia change too, so rebuild the body.
                if ((old.getOrigin() - rel.getOrigin()).length2() > 1e-8f ||
                    std::fabs(old.getRotation().dot(rel.getRotation())) < 1.0f - 1e-6f)
                    InvalidateBody(r.attached);
            }
        }
    }
}

btTransform PhysicsWorld::Impl::BodyFrame(const BodyRecord& b) const {
    const Transform& t = b.body->GetTransform();
    return Pose(t.Position() + Rotate(t.Rotation(), b.body->centerOfMassOffset_), t.Rotation());
}

void PhysicsWorld::Impl::RebuildBody(int slot) {
    BodyRecord& b = bodies[std::size_t(slot)];
    RigidBody& body = *b.body;
    InvalidateBody(slot);
    b.dirty = false;
    b.children.clear();
    b.kinematic = body.isKinematic;
    b.mass = body.mass;
    b.gravity = body.useGravity;
    b.drag = body.drag;
    b.angularDrag = body.angularDrag;
    b.group = b.mask = 0;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderRecord& r = colliders[i];
        if (r.collider && r.attached == slot && r.wantsChild && r.shape) b.children.push_back(int(i));
    }
    const Transform& t = body.GetTransform();
    b.stamp = t.WorldStamp();
    if (b.children.empty()) {
        body.centerOfMassOffset_ = VectorZero();
        return;
    }
    // Centre of mass: the children's centres weighted by their volumes.
    const Vector3 origin = t.Position();
    const Quaternion rot = t.Rotation();
    Vector3 sum(0.0f);
    float total = 0;
    for (int i : b.children) {
        const ColliderRecord& r = colliders[std::size_t(i)];
        float volume = 0;
        if (r.built.kind == ColliderShape::Kind::Box) volume = 8 * r.half.x * r.half.y * r.half.z;
        else volume = kPi * r.radius * r.radius * (4.0f / 3.0f * r.radius + 2 * r.halfSegment);
        volume = std::max(volume, 1e-9f);
        sum += Rotate(Inverse(rot), r.pos - origin) * volume;
        total += volume;
    }
    body.centerOfMassOffset_ = sum / total;
    const btTransform frame = BodyFrame(b);
    b.compound = std::make_unique<btCompoundShape>(true, int(b.children.size()));
    for (std::size_t k = 0; k < b.children.size(); ++k) {
        ColliderRecord& r = colliders[std::size_t(b.children[k])];
        r.child = int(k);
        r.motion = b.kinematic ? Motion::Kinematic : Motion::Dynamic;
        b.compound->addChildShape(frame.inverse() * Pose(r.pos, r.rot), r.shape.get());
        b.group |= LayerBit(r.layer);
        b.mask |= owner.matrix_.CollisionMask(r.layer);
    }
    const float mass = b.kinematic ? 0.0f : std::max(body.mass, 1e-3f);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) b.compound->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
    info.m_startWorldTransform = frame;
    info.m_linearDamping = Clamp(body.drag, 0.0f, 1.0f);
    info.m_angularDamping = Clamp(body.angularDrag, 0.0f, 1.0f);
    b.rb = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b.rb;
    rb.setUserIndex(slot);
    rb.setUserIndex2(kBodyObject);
    if (b.kinematic) {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
    }
    if (!b.gravity) rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(&rb, int(b.group), int(b.mask));
    if (!b.gravity) rb.setGravity(btVector3(0, 0, 0));
    if (!b.kinematic) {
        rb.setLinearVelocity(ToBt(body.velocity_));
        rb.setAngularVelocity(ToBt(body.angularVelocity_));
    }
    b.inWorld = true;
}

void PhysicsWorld::Impl::SyncBodyPose(int slot) {
    BodyRecord& b = bodies[std::size_t(slot)];
    if (!b.rb) return;
    const std::uint64_t stamp = b.body->GetTransform().WorldStamp();
    if (stamp == b.stamp) return;
    b.stamp = stamp;
    btTransform frame = BodyFrame(b);
    b.rb->setWorldTransform(frame);
    // A kinematic body moved by code keeps its old interpolation pose, from
    // which Bullet derives the velocity it pushes dynamic bodies with; a
    // teleport does not push anything.
    if (!b.movedByCode) b.rb->setInterpolationWorldTransform(frame);
    b.rb->activate(true);
    world.updateSingleAabb(b.rb.get());
}

void PhysicsWorld::Impl::Sync(bool full) {
    if (attachmentsDirty) full = true;
    const Engine* e = Engine::Current();
    const std::int64_t frame = e ? e->Time().frameCount : 0;
    // Nothing moved, joined, left or was rebuilt since the last pass, and no
    // collider is new this frame: every record is where its object is.
    const std::uint64_t transformChanges = Transform::ChangeCount();
    if (!full && !recordsChanged && transformChanges == syncedTransformChanges && lastAddFrame != frame) return;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        ColliderRecord& r = colliders[i];
        if (!r.collider) continue;
        // The cheap part every time: placement, layer, trigger flag. The
        // shape's own fields (a virtual read) only on a full pass, and all
        // through the frame a collider was added in: code sets the fields
        // right after AddComponent, after it has joined the world.
        if (full || r.addedFrame == frame || r.stamp != r.collider->Object().GetTransform().WorldStamp() ||
            r.layer != r.collider->Object().Layer() || (r.collider->isTrigger && !r.isController) != r.builtTrigger)
            SyncCollider(int(i));
    }
    attachmentsDirty = false;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord& b = bodies[i];
        if (!b.body) continue;
        const RigidBody& c = *b.body;
        if (full && !b.dirty &&
            (c.isKinematic != b.kinematic || c.mass != b.mass || c.useGravity != b.gravity || c.drag != b.drag ||
             c.angularDrag != b.angularDrag))
            InvalidateBody(int(i));
        if (b.dirty)
            RebuildBody(int(i));
        else
            SyncBodyPose(int(i));
    }
    // Reading world placements recomputes caches but changes no transform.
    syncedTransformChanges = transformChanges;
    recordsChanged = false;
    ownMoveTree = nullptr;
}

bool PhysicsWorld::Impl::StartsInside(const ColliderRecord& r, const Vector3& c, float radius) const {
    // A ray counts as inside from the surface on (a ray from a character's
    // feet never hits its own capsule); a sphere only when it overlaps, so
    // one resting on the ground still hits it.
    const float tol = radius > 0 ? -kStartOverlapTolerance : kStartOverlapTolerance;
    switch (r.built.kind) {
        case ColliderShape::Kind::Box: {
            Vector3 local = Rotate(Inverse(r.rot), c - r.pos);
            if (radius <= 0)
                return std::fabs(local.x) <= r.half.x + tol && std::fabs(local.y) <= r.half.y + tol &&
                       std::fabs(local.z) <= r.half.z + tol;
            Vector3 q = glm::clamp(local, -r.half, r.half);
            return Length(local - q) < radius + tol;
        }
        case ColliderShape::Kind::Sphere:
            return Length(c - r.pos) < r.radius + radius + tol;
        case ColliderShape::Kind::Capsule:
            return SegmentDistance(c, r.pos - r.axisDir * r.halfSegment, r.pos + r.axisDir * r.halfSegment) <
                   r.radius + radius + tol;
        case ColliderShape::Kind::Mesh:
            return false;
    }
    return false;
}

// ---- simulation step ----

void PhysicsWorld::PhysicsStep(float dt) {
    Impl& m = *impl_;
    if (dt <= 0) return;
    // 1. Kinematic moves (and placements of dynamic bodies by code).
    for (BodyRecord& b : m.bodies) {
        b.movedByCode = false;
        if (!b.body) continue;
        RigidBody& c = *b.body;
        Transform& t = c.GetTransform();
        if (!c.isKinematic) {
            if (c.hasMovePosition_ || c.hasMoveRotation_)
                t.SetPositionAndRotation(c.hasMovePosition_ ? c.movePosition_ : t.Position(),
                                         c.hasMoveRotation_ ? c.moveRotation_ : t.Rotation());
            c.hasMovePosition_ = c.hasMoveRotation_ = false;
            continue;
        }
        const Vector3 oldPos = t.Position();
        const Quaternion oldRot = t.Rotation();
        const Vector3 newPos = c.hasMovePosition_ ? c.movePosition_ : oldPos;
        const Quaternion newRot = c.hasMoveRotation_ ? glm::normalize(c.moveRotation_) : oldRot;
        const bool moving = c.hasMovePosition_ || c.hasMoveRotation_;
        c.hasMovePosition_ = c.hasMoveRotation_ = false;
        c.force_ = c.torque_ = VectorZero();
        if (!moving) {
            c.velocity_ = c.angularVelocity_ = VectorZero();
            continue;
        }
        const Vector3 oldCom = oldPos + Rotate(oldRot, c.centerOfMassOffset_);
        const Vector3 newCom = newPos + Rotate(newRot, c.centerOfMassOffset_);
        c.velocity_ = (newCom - oldCom) / dt;
        float degrees = 0;
        Vector3 axis(1, 0, 0);
        ToAngleAxis(newRot * Inverse(oldRot), degrees, axis);
        c.angularVelocity_ = degrees > 1e-6f ? axis * (degrees * kDeg2Rad / dt) : VectorZero();
        t.SetPositionAndRotation(newPos, newRot);
        b.movedByCode = true;
    }
    // 2. Catch up with every moved object and changed field.
    m.Sync(true);
    // 3. Velocities set and forces added by code.
    for (BodyRecord& b : m.bodies) {
        if (!b.body || !b.rb || b.kinematic) continue;
        RigidBody& c = *b.body;
        btRigidBody& rb = *b.rb;
        if (c.velocitySet_) rb.setLinearVelocity(ToBt(c.velocity_));
        if (c.angularVelocitySet_) rb.setAngularVelocity(ToBt(c.angularVelocity_));
        const bool pushed = SqrLength(c.force_) > 0 || SqrLength(c.torque_) > 0;
        if (pushed) {
            rb.applyCentralForce(ToBt(c.force_));
            rb.applyTorque(ToBt(c.torque_));
        }
        if (pushed || c.velocitySet_ || c.angularVelocitySet_) rb.activate(true);
        c.velocitySet_ = c.angularVelocitySet_ = false;
        c.force_ = c.torque_ = VectorZero();
    }
    // 4. One Bullet step of exactly dt (Bullet clears the forces after it).
    m.world.stepSimulation(dt, 0, dt);
    // 5. Poses and velocities of the dynamic bodies back to their objects.
    for (BodyRecord& b : m.bodies) {
        if (!b.body || !b.rb || b.kinematic) continue;
        RigidBody& c = *b.body;
        const btRigidBody& rb = *b.rb;
        c.velocity_ = FromBt(rb.getLinearVelocity());
        c.angularVelocity_ = FromBt(rb.getAngularVelocity());
        if (!rb.isActive()) continue;
        const btTransform& frame = rb.getWorldTransform();
        const Quaternion rot = glm::normalize(FromBt(frame.getRotation()));
        Transform& t = c.GetTransform();
        t.SetPositionAndRotation(FromBt(frame.getOrigin()) - Rotate(rot, c.centerOfMassOffset_), rot);
        b.stamp = t.WorldStamp();
    }
    // 6. Trigger volumes.
    m.UpdateTriggers();
}

void PhysicsWorld::SceneUnloaded() {
    // The scene's colliders left one by one as they were destroyed; nothing
    // of theirs remains. Pairs of objects kept across scenes stay.
}

// ---- triggers ----

void PhysicsWorld::Impl::UpdateTriggers() {
    overlaps.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = mf->getBody0();
        const btCollisionObject* o1 = mf->getBody1();
        const bool t0 = o0->getUserIndex2() == kColliderObject && colliders[std::size_t(o0->getUserIndex())].builtTrigger;
        const bool t1 = o1->getUserIndex2() == kColliderObject && colliders[std::size_t(o1->getUserIndex())].builtTrigger;
        if (!t0 && !t1) continue;
        for (int j = 0; j < mf->getNumContacts(); ++j) {
            const btManifoldPoint& pt = mf->getContactPoint(j);
            if (pt.getDistance() >= 0) continue;
            int a = SlotOf(o0, pt.m_index0), b = SlotOf(o1, pt.m_index1);
            if (a < 0 || b < 0 || a == b) continue;
            overlaps.push_back(PairKey(a, b));
        }
    }
    std::sort(overlaps.begin(), overlaps.end());
    overlaps.erase(std::unique(overlaps.begin(), overlaps.end()), overlaps.end());

    // Merge with the pairs of the last step (both sorted by key).
    events.clear();
    nextPairs.clear();
    std::size_t i = 0, j = 0;
    while (i < pairs.size() || j < overlaps.size()) {
        if (j == overlaps.size() || (i < pairs.size() && pairs[i].key < overlaps[j])) {
            events.push_back({TriggerEvent::Exit, pairs[i].key, pairs[i].a, pairs[i].b});
            ++i;
        } else if (i == pairs.size() || overlaps[j] < pairs[i].key) {
            const std::uint64_t key = overlaps[j];
            TriggerPair p{key, Ref<Collider>(colliders[std::size_t(key >> 32)].collider),
                          Ref<Collider>(colliders[std::size_t(key & 0xFFFFFFFFu)].collider)};
            nextPairs.push_back(p);
            events.push_back({TriggerEvent::Enter, key, p.a, p.b});
            ++j;
        } else {
            nextPairs.push_back(pairs[i]);
            events.push_back({TriggerEvent::Stay, pairs[i].key, pairs[i].a, pairs[i].b});
            ++i;
            ++j;
        }
    }
    pairs.swap(nextPairs);

    // Deliver. The callbacks may deactivate or destroy colliders, whose exits
    // are then delivered at once and their pairs removed: skip what is gone.
    for (std::size_t k = 0; k < events.size(); ++k) {
        PendingTrigger e = events[k];
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        if (e.kind != TriggerEvent::Exit) {
            auto it = std::lower_bound(pairs.begin(), pairs.end(), e.key,
                                       [](const TriggerPair& p, std::uint64_t key) { return p.key < key; });
            if (it == pairs.end() || it->key != e.key || it->a.Get() != a) continue;
        }
        DeliverTrigger(e.kind, *a, *b);
    }
}

void PhysicsWorld::Impl::DeliverTrigger(TriggerEvent kind, Collider& a, Collider& b) {
    Ref<Collider> ra(&a), rb(&b);
    SendTrigger(kind, a, b);
    if (ra && rb) SendTrigger(kind, b, a);
}

void PhysicsWorld::Impl::SendTrigger(TriggerEvent kind, Collider& to, Collider& other) {
    Ref<SceneObject> object(&to.Object());
    Ref<Collider> otherRef(&other);
    // An object being deactivated hears nothing (its components are on
    // their way out); the other side still hears the exit.
    for (std::size_t i = 0; object && object->ActiveInHierarchy() && otherRef && i < object->Components().size(); ++i) {
        Component* c = object->Components()[i].get();
        if (!c->IsActiveAndEnabled()) continue;
        try {
            switch (kind) {
                case TriggerEvent::Enter: c->OnTriggerEnter(other); break;
                case TriggerEvent::Stay: c->OnTriggerStay(other); break;
                case TriggerEvent::Exit: c->OnTriggerExit(other); break;
            }
        } catch (const std::exception& ex) {
            LogError(c->TypeName(), " trigger callback on '", to.Object().Name(), "' failed: ", ex.what());
        } catch (...) {
            LogError(c->TypeName(), " trigger callback on '", to.Object().Name(), "' failed");
        }
    }
}

// ---- queries ----

namespace {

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

}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           unsigned layerMask, QueryTriggers triggers) {
    Impl& m = *impl_;
    const Vector3 d = Normalize(direction);
    if (SqrLength(d) == 0 || !(maxDistance > 0)) return false;
    m.CatchUp();
    const float length = std::isfinite(maxDistance) ? maxDistance : m.UnlimitedLength(origin);
    const Vector3 to = origin + d * length;
    QueryFilter f = MakeFilter(&m, layerMask, triggers == QueryTriggers::Collide, nullptr);
    f.skipStartInside = true;
    f.start = origin;
    SweptBounds(f, origin, to, Vector3(1e-3f));
    RayCallback cb(f);
    m.world.rayTest(ToBt(origin), ToBt(to), cb);
    if (cb.slot < 0) return false;
    const ColliderRecord& r = m.colliders[std::size_t(cb.slot)];
    hit.collider = r.collider;
    hit.rigidBody = r.collider->AttachedRigidBody();
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = origin + d * hit.distance;
    Vector3 n = Normalize(FromBt(cb.normal));
    hit.normal = Dot(n, d) > 0 ? -n : n;
    hit.triangleIndex = cb.triangle;
    return true;
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, unsigned layerMask,
                           QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, unsigned layerMask, QueryTriggers triggers) {
    if (!(radius > 0)) return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    Impl& m = *impl_;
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
    SweepCallback cb(f);
    btSphereShape sphere(radius);
    m.world.convexSweepTest(&sphere, Pose(origin, QuaternionIdentity()), Pose(to, QuaternionIdentity()), cb);
    if (cb.slot < 0) return false;
    const ColliderRecord& r = m.colliders[std::size_t(cb.slot)];
    hit.collider = r.collider;
    hit.rigidBody = r.collider->AttachedRigidBody();
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = FromBt(cb.point);
    Vector3 n = Normalize(FromBt(cb.normal));
    hit.normal = Dot(n, d) > 0 ? -n : n;
    hit.triangleIndex = cb.triangle;
    return true;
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
    m.world.convexSweepTest(&capsule, Pose(centre, QuaternionIdentity()), Pose(centre + motion, QuaternionIdentity()),
                            cb);
    if (cb.slot < 0) return false;
    const Vector3 d = motion / length;
    hit.collider = m.colliders[std::size_t(cb.slot)].collider;
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = FromBt(cb.point);
    Vector3 n = Normalize(FromBt(cb.normal));
    hit.normal = Dot(n, d) > 0 ? -n : n;
    return true;
}

bool PhysicsWorld::ProbeRay(const CapsuleQuery& q, const Vector3& origin, const Vector3& motion, ShapeSweepHit& hit) {
    Impl& m = *impl_;
    const float length = Length(motion);
    if (length < 1e-7f) return false;
    QueryFilter f = MakeFilter(&m, q.layerMask, false, q.self ? &q.self->Object() : nullptr);
    SweptBounds(f, origin, origin + motion, Vector3(1e-3f));
    RayCallback cb(f);
    m.world.rayTest(ToBt(origin), ToBt(origin + motion), cb);
    if (cb.slot < 0) return false;
    const Vector3 d = motion / length;
    hit.collider = m.colliders[std::size_t(cb.slot)].collider;
    hit.distance = cb.m_closestHitFraction * length;
    hit.point = origin + d * hit.distance;
    Vector3 n = Normalize(FromBt(cb.normal));
    hit.normal = Dot(n, d) > 0 ? -n : n;
    return true;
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
