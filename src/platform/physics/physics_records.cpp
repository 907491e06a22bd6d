#include "platform/physics/physics_world_internal.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mesh.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace engine {
using namespace physics_detail;

namespace {

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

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

}  // namespace

int PhysicsWorld::Impl::AttachedSlot(const Collider& c) const {
    // The body's slot is read each time: it joins and leaves the world
    // (enabled, disabled) without a change of structure.
    const RigidBody* b = c.AttachedRigidBody();
    return b ? b->slot_ : -1;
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
    TreeChanged();
    world.updateSingleAabb(&o);
    r.inWorld = true;
}

void PhysicsWorld::Impl::RemoveStandalone(ColliderRecord& r) {
    if (r.object && r.inWorld) {
        world.removeCollisionObject(r.object.get());
        TreeChanged();
    }
    r.inWorld = false;
}

void PhysicsWorld::Impl::InvalidateBody(int b) {
    BodyRecord& body = bodies[std::size_t(b)];
    recordsChanged = true;
    MarkBody(b);
    if (body.rb && body.inWorld) {
        world.removeRigidBody(body.rb.get());
        TreeChanged();
    }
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
    const bool trigger = c.isTrigger && !r.isController;

    int attached = r.attached;
    if (moved || attachmentsDirty) attached = r.isController ? -1 : AttachedSlot(c);
    ColliderShape s = c.Shape();
    if (r.isController) s.upright = true;
    const Vector3 scale = Abs(t.LossyScale());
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
        // A shape that never equals what it was built from (a NaN field) is
        // looked at, and built again, at every full pass.
        if (!r.readEachPass && !c.ShapeIs(r.built)) MarkFields(slot);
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
            TreeChanged();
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
    // Fields that never equal what was built from them (a NaN mass) are
    // looked at, and the body built again, at every full pass.
    if (!BodyFieldsAsBuilt(b)) MarkBodyFields(slot);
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
    const float mass = b.kinematic ? 0.0f : std::max(body.mass.Get(), 1e-3f);
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) b.compound->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
    info.m_startWorldTransform = frame;
    info.m_linearDamping = Clamp(body.drag.Get(), 0.0f, 1.0f);
    info.m_angularDamping = Clamp(body.angularDrag.Get(), 0.0f, 1.0f);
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
    TreeChanged();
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
    TreeChanged();
}

bool PhysicsWorld::Impl::Placed(const ColliderRecord& r) const {
    const Collider& c = *r.collider;
    return r.builtOnce && r.stamp == c.Object().GetTransform().WorldStamp() && r.layer == c.Object().Layer() &&
           (c.isTrigger && !r.isController) == r.builtTrigger;
}

bool PhysicsWorld::Impl::Current(const ColliderRecord& r) const {
    // On a body its compound, mass and motion hang on the body too: a record
    // on one that moved always goes through SyncCollider.
    return r.attached < 0 && FieldsCurrent(r) && Placed(r);
}

bool PhysicsWorld::Impl::FieldsCurrent(const ColliderRecord& r) const {
    // Unmoved, with the same layer, trigger flag and shape, SyncCollider
    // changes nothing on a body either: the same body, the same part of its
    // compound, and a record outside the compound stays kinematic (the
    // body's own fields are the body pass's).
    if (attachmentsDirty || !r.builtOnce) return false;
    const Collider& c = *r.collider;
    if ((c.isTrigger && !r.isController) != r.builtTrigger) return false;
    if (!r.isController) return c.ShapeIs(r.built);
    ColliderShape s = c.Shape();
    s.upright = true;
    return s == r.built;
}

namespace {
// A pending list in slot order, each slot once: a pass over it visits its
// records in the order a walk over all of them would.
void Ordered(std::vector<int>& slots) {
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
}
}  // namespace

void PhysicsWorld::Impl::Sync(bool full) {
    // While attachments are being worked out a full pass walks everything.
    const bool walkAll = attachmentsDirty;
    if (walkAll) full = true;
    const Engine* e = Engine::Current();
    const std::int64_t frame = e ? e->Time().frameCount : 0;
    // Nothing moved, joined, left or was rebuilt since the last pass, and no
    // collider is new this frame: every record is where its object is.
    const std::uint64_t transformChanges = Transform::ChangeCount();
    if (!full && !recordsChanged && transformChanges == syncedTransformChanges && lastAddFrame != frame) return;
    if (full) {
        // Every record while attachments are being worked out (a body joined
        // or left: each record's body may be another); else only those that
        // may differ from what was built: told of a move or layer change,
        // fields written, or read every time. Any other record is where it
        // was built, from the fields it has now, so a look at it would find
        // nothing to do. Slot order either way: the same records, looked at
        // in the same order, as a walk over all of them.
        if (walkAll) {
            writtenColliders.clear();
            for (std::size_t i = 0; i < colliders.size(); ++i) FullSync(int(i));
        } else {
            fullVisit.clear();
            fullVisit.insert(fullVisit.end(), pendingColliders.begin(), pendingColliders.end());
            fullVisit.insert(fullVisit.end(), writtenColliders.begin(), writtenColliders.end());
            fullVisit.insert(fullVisit.end(), readEachPass.begin(), readEachPass.end());
            writtenColliders.clear();
            Ordered(fullVisit);
            for (int slot : fullVisit) FullSync(slot);
        }
        pendingColliders.clear();
    } else {
        // The cheap part: placement, layer, trigger flag, of the records
        // told of a move or a layer change (every other one is where it was
        // built: its transform has not gone out of date since it was last
        // read here). The shape's own fields (a virtual read) only on a full
        // pass, and all through the frame a collider was added in: code sets
        // the fields right after AddComponent, after it has joined the world.
        if (freshFrame == frame)
            for (int slot : freshColliders) MarkCollider(slot);
        Ordered(pendingColliders);
        for (std::size_t k = 0; k < pendingColliders.size(); ++k) {
            const int slot = pendingColliders[k];
            ColliderRecord& r = colliders[std::size_t(slot)];
            r.pending = false;
            if (!r.collider || (r.addedFrame != frame && Placed(r))) continue;
            if (!Current(r)) SyncCollider(slot);
        }
        pendingColliders.clear();
    }
    attachmentsDirty = false;
    // Bodies: on a full pass their fields too, of every one while
    // attachments are being worked out, else of those moved, invalidated
    // (the records' pass above may have invalidated some) or whose fields
    // were written: any other is where it was built, from the fields it has
    // now. Between full passes, those moved or invalidated. Slot order.
    // Rebuilding a body marks it again (its own invalidation, done with
    // here): the flag is cleared after, and the list past its first `n`.
    const auto syncBody = [&](int i) {
        BodyRecord& b = bodies[std::size_t(i)];
        if (full) b.fieldsWritten = false;
        if (b.body) {
            if (full && !b.dirty && !BodyFieldsAsBuilt(b)) InvalidateBody(i);
            if (b.dirty)
                RebuildBody(i);
            else
                SyncBodyPose(i);
        }
        b.pending = false;
    };
    if (walkAll) {
        writtenBodies.clear();
        for (std::size_t i = 0; i < bodies.size(); ++i) syncBody(int(i));
    } else if (full) {
        fullBodyVisit.clear();
        fullBodyVisit.insert(fullBodyVisit.end(), pendingBodies.begin(), pendingBodies.end());
        fullBodyVisit.insert(fullBodyVisit.end(), writtenBodies.begin(), writtenBodies.end());
        writtenBodies.clear();
        Ordered(fullBodyVisit);
        for (int slot : fullBodyVisit) syncBody(slot);
    } else {
        Ordered(pendingBodies);
        const std::size_t n = pendingBodies.size();
        for (std::size_t k = 0; k < n; ++k) syncBody(pendingBodies[k]);
    }
    for (int slot : pendingBodies) bodies[std::size_t(slot)].pending = false;
    pendingBodies.clear();
    // Reading world placements recomputes caches but changes no transform.
    syncedTransformChanges = transformChanges;
    recordsChanged = false;
    ownMoveTree = nullptr;
    if (audit) Audit(frame);
}

bool PhysicsWorld::Impl::BodyFieldsAsBuilt(const BodyRecord& b) const {
    const RigidBody& c = *b.body;
    return c.isKinematic == b.kinematic && c.mass == b.mass && c.useGravity == b.gravity && c.drag == b.drag &&
           c.angularDrag == b.angularDrag;
}

void PhysicsWorld::Impl::FullSync(int slot) {
    ColliderRecord& r = colliders[std::size_t(slot)];
    // A record not told of a change since the last pass is where it was
    // built (its transform was read then and has not gone out of date
    // since): only its fields need looking at.
    const bool current = r.collider && (r.pending ? Current(r) : FieldsCurrent(r));
    r.pending = false;
    r.fieldsWritten = false;
    if (r.collider && !current) SyncCollider(slot);
}

void PhysicsWorld::Impl::Audit(std::int64_t frame) {
    for (const ColliderRecord& r : colliders) {
        if (!r.collider || r.addedFrame == frame) continue;
        const SceneObject& o = r.collider->Object();
        const Transform& t = o.GetTransform();
        if (!t.WorldUpToDate() || t.WorldStamp() != r.stamp || o.Layer() != r.layer) ++auditMisses;
        // Fields written with no notice: no full pass would look at them.
        else if (!r.fieldsWritten && !r.readEachPass && !FieldsCurrent(r)) ++auditMisses;
    }
    for (const BodyRecord& b : bodies) {
        if (!b.body || !b.rb) continue;
        const Transform& t = b.body->GetTransform();
        if (!t.WorldUpToDate() || t.WorldStamp() != b.stamp) ++auditMisses;
        else if (!b.fieldsWritten && !b.dirty && !BodyFieldsAsBuilt(b)) ++auditMisses;
    }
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

}  // namespace engine
