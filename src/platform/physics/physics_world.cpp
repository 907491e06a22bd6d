#include "platform/physics/physics_world_internal.h"

#include <atomic>

#include "platform/physics/capsule_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace engine {
using namespace physics_detail;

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
    nearby.proxies.reserve(256);
}

PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies)
        if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
    for (auto& r : colliders)
        if (r.object && r.inWorld) world.removeCollisionObject(r.object.get());
}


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

void PhysicsWorld::SetCatchUpAudit(bool on) { impl_->audit = on; }
std::int64_t PhysicsWorld::CatchUpMisses() const { return impl_->auditMisses; }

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

// Room for every slot in a list of slots, so that filling it in play never
// allocates.
void KeepRoom(std::vector<int>& slots, std::size_t capacity) {
    if (slots.capacity() < capacity) slots.reserve(capacity);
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
    // A mesh's edits (Mesh::MarkChanged) do not go through its collider.
    r.readEachPass = dynamic_cast<MeshCollider*>(&c) != nullptr;
    c.slot_ = slot;
    ++m.colliderCount;
    KeepRoom(m.pendingColliders, m.colliders.capacity());
    KeepRoom(m.freshColliders, m.colliders.capacity());
    KeepRoom(m.writtenColliders, m.colliders.capacity());
    KeepRoom(m.readEachPass, m.colliders.capacity());
    KeepRoom(m.fullVisit, 3 * m.colliders.capacity());
    if (r.readEachPass) m.readEachPass.push_back(slot);
    if (m.freshFrame != r.addedFrame) {
        m.freshColliders.clear();
        m.freshFrame = r.addedFrame;
    }
    m.freshColliders.push_back(slot);
    c.watch_.changed = &Impl::ColliderMoved;
    c.watch_.context = &m;
    c.watch_.id = slot;
    c.Object().GetTransform().AddWatch(c.watch_);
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
    c.watch_.Unlink();
    ColliderRecord& r = m.colliders[std::size_t(slot)];
    if (r.readEachPass) std::erase(m.readEachPass, slot);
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
    KeepRoom(m.pendingBodies, m.bodies.capacity());
    KeepRoom(m.writtenBodies, m.bodies.capacity());
    KeepRoom(m.fullBodyVisit, 2 * m.bodies.capacity());
    b.watch_.changed = &Impl::BodyMoved;
    b.watch_.context = &m;
    b.watch_.id = slot;
    b.GetTransform().AddWatch(b.watch_);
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
    b.watch_.Unlink();
    m.bodies[std::size_t(slot)] = BodyRecord{};
    m.freeBodies.push_back(slot);
    b.slot_ = -1;
    --m.bodyCount;
    m.attachmentsDirty = true;
    m.recordsChanged = true;
}

void PhysicsWorld::FieldChanged(Collider& c) { static_cast<Impl*>(c.watch_.context)->MarkFields(c.slot_); }
void PhysicsWorld::FieldChanged(RigidBody& b) { static_cast<Impl*>(b.watch_.context)->MarkBodyFields(b.slot_); }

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
    m.queryGeneration = 0;
}

std::uint64_t PhysicsWorld::QueryGeneration() {
    // Numbers from one count for every world, so no two worlds share one.
    static std::atomic<std::uint64_t> next{0};
    Impl& m = *impl_;
    if (m.queryGeneration == 0 || m.queryGenerationTree != m.treeVersion) {
        m.queryGeneration = ++next;
        m.queryGenerationTree = m.treeVersion;
    }
    return m.queryGeneration;
}

}  // namespace engine
