/*
 * Turns the contact manifolds left by a Bullet step into enter, stay and exit callbacks.
 * UpdateTriggers, which PhysicsStep calls after simulating, reduces the contacts to sorted pair
 * keys and merges them with the sorted pairs of the step before. The merge completes the event
 * list and the new pair list before the first callback runs, since callbacks can remove colliders
 * and so edit the pairs. DeliverTrigger then tells both sides; PhysicsWorld::Remove also calls it
 * directly for the exits of a collider that leaves.
 */
#include "platform/physics/physics_world_internal.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/log_once.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace engine {
using namespace physics_detail;

namespace {

// A callback that throws tends to throw at every step it stays inside: the
// engine's repeated-failure log says it once and the count when the scene goes.
void ReportTriggerFailure(std::string message) {
    if (Engine* e = Engine::Current()) e->HookFailures().Report(LogLevel::Error, message);
    else LogError(message);
}

// The smaller slot goes in the high half, so (7, 3) and (3, 7) both give 3 << 32 | 7. Slots must
// not be negative.
std::uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}

}  // namespace

void PhysicsWorld::Impl::UpdateTriggers() {
    overlaps.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = mf->getBody0();
        const btCollisionObject* o1 = mf->getBody1();
        // The user index is a collider slot only for an object marked kColliderObject, so the mark
        // is tested before indexing.
        const bool t0 = o0->getUserIndex2() == kColliderObject && colliders[std::size_t(o0->getUserIndex())].builtTrigger;
        const bool t1 = o1->getUserIndex2() == kColliderObject && colliders[std::size_t(o1->getUserIndex())].builtTrigger;
        if (!t0 && !t1) continue;
        for (int j = 0; j < mf->getNumContacts(); ++j) {
            const btManifoldPoint& pt = mf->getContactPoint(j);
            // Bullet also keeps points that are merely close; only a negative distance is an
            // overlap.
            if (pt.getDistance() >= 0) continue;
            int a = SlotOf(o0, pt.m_index0), b = SlotOf(o1, pt.m_index1);
            if (a < 0 || b < 0 || a == b) continue;
            overlaps.push_back(PairKey(a, b));
        }
    }
    // Several contact points can yield the same key. The merge needs sorted, unique keys: a
    // repeated one would raise a second enter.
    std::sort(overlaps.begin(), overlaps.end());
    overlaps.erase(std::unique(overlaps.begin(), overlaps.end()), overlaps.end());

    // Merge with the pairs of the last step (both sorted by key).
    events.clear();
    nextPairs.clear();
    std::size_t i = 0, j = 0;
    while (i < pairs.size() || j < overlaps.size()) {
        // With old keys 5, 9 and new keys 9, 12, the merge gives exit 5, stay 9, enter 12.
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
    // Swapped before delivery, so that a Remove made inside a callback searches the current pairs.
    pairs.swap(nextPairs);

    // Deliver. The callbacks may deactivate or destroy colliders, whose exits
    // are then delivered at once and their pairs removed: skip what is gone.
    for (std::size_t k = 0; k < events.size(); ++k) {
        PendingTrigger e = events[k];
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        // Removing a collider erases its pairs and sends their exits at once, so an enter or stay
        // still queued for such a pair must not follow. Exits skip the look-up because their pairs
        // have already left the list.
        if (e.kind != TriggerEvent::Exit) {
            auto it = std::lower_bound(pairs.begin(), pairs.end(), e.key,
                                       [](const TriggerPair& p, std::uint64_t key) { return p.key < key; });
            if (it == pairs.end() || it->key != e.key || it->a.Get() != a) continue;
        }
        DeliverTrigger(e.kind, *a, *b);
    }
}

void PhysicsWorld::Impl::DeliverTrigger(TriggerEvent kind, Collider& a, Collider& b) {
    // The first side's callbacks may destroy either collider, so both are checked again before the
    // second side hears.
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
        // Indexed afresh each round, with the size and both objects rechecked, because a callback
        // may change the component list.
        Component* c = object->Components()[i].get();
        if (!c->IsActiveAndEnabled()) continue;
        // Caught per component, so one failure does not keep the event from the rest.
        try {
            switch (kind) {
                case TriggerEvent::Enter: c->OnTriggerEnter(other); break;
                case TriggerEvent::Stay: c->OnTriggerStay(other); break;
                case TriggerEvent::Exit: c->OnTriggerExit(other); break;
            }
        } catch (const std::exception& ex) {
            ReportTriggerFailure(std::string(c->TypeName()) + " trigger callback on '" + to.Object().Name() +
                                 "' failed: " + ex.what());
        } catch (...) {
            ReportTriggerFailure(std::string(c->TypeName()) + " trigger callback on '" + to.Object().Name() +
                                 "' failed");
        }
    }
}

}  // namespace engine
