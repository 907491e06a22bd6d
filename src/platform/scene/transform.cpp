/*
 * Local setters store their value and mark this transform and its descendants out of date; the
 * next world read rebuilds the cache from the parent's. World setters first convert their argument
 * into the parent's space, then go through the local setters, so the local values are what is
 * stored and the world ones are derived. Watches hang on each transform in an intrusive linked
 * list and are told when a clean placement turns dirty.
 */
#include "platform/scene/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/scene_object.h"

namespace engine {
namespace {
// Shared by all transforms, so no two recomputations carry the same stamp; 0 stays the mark of a
// cache not yet computed.
std::uint64_t g_worldStamp = 0;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    MarkWorldDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    MarkWorldDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    MarkWorldDirty();
}

void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
    MarkWorldDirty();
}

void Transform::SetPosition(const Vector3& p) {
    const Transform* parent = Parent();
    // With an unrotated parent at (10,0,0) and scale 2, world (14,0,0) is stored as local (2,0,0).
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    const Transform* parent = Parent();
    // World rotation is parent * local, so the parent's inverse must multiply from the left.
    SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    const Transform* parent = Parent();
    if (!parent) {
        SetLocalPositionAndRotation(p, q);
        return;
    }
    SetLocalPositionAndRotation(parent->InverseTransformPoint(p), glm::inverse(parent->Rotation()) * q);
}

Vector3 Transform::TransformDirection(const Vector3& local) const {
    // A w of 0 cancels the translation column. The result is not normalised: under scale 2 a unit
    // vector comes out with length 2.
    return Vector3(World().matrix * Vector4(local, 0.0f));
}

Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return Vector3(WorldToLocal() * Vector4(world, 0.0f));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(World().matrix * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(WorldToLocal() * Vector4(world, 1.0f));
}

Matrix4 Transform::WorldToLocal() const { return glm::inverse(World().matrix); }

Transform* Transform::Parent() const {
    SceneObject* p = owner_.Parent();
    return p ? &p->GetTransform() : nullptr;
}

int Transform::ChildCount() const { return int(owner_.Children().size()); }

// A negative index turns into a huge size_t, so at() throws for it as for one past the end.
Transform& Transform::Child(int index) const { return owner_.Children().at(std::size_t(index))->GetTransform(); }

Transform* Transform::Find(std::string_view path) const {
    SceneObject* o = owner_.FindChild(path);
    return o ? &o->GetTransform() : nullptr;
}

void Transform::RecomputeWorld() const {
    // Applies right to left: scale, then rotation, then translation.
    Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(Matrix4(1.0f), localScale_);
    if (const Transform* parent = Parent()) {
        // Recomputes a dirty parent first, so the recursion climbs to the nearest clean ancestor
        // or the root.
        const WorldCache& pw = parent->World();
        world_.matrix = pw.matrix * local;
        world_.rotation = glm::normalize(pw.rotation * localRotation_);
        world_.scale = pw.scale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    world_.position = Vector3(world_.matrix[3]);
    world_.stamp = ++g_worldStamp;
    worldDirty_ = false;
}

void Transform::MarkWorldDirty() {
    ++changeCount_;
    // A clean child implies a clean parent (recomputing a child recomputes its
    // parent first), so a dirty transform already has dirty descendants.
    if (worldDirty_) return;
    // Set before the notices, so a callback that reads WorldStamp gets the new placement.
    worldDirty_ = true;
    if (watches_) NotifyWatches();
    for (const auto& child : owner_.Children()) child->GetTransform().MarkWorldDirty();
}

}  // namespace engine

namespace engine {

void TransformWatch::Unlink() {
    if (!prev_) return;
    *prev_ = next_;
    // prev_ may point at the list head or at a neighbour's next_, so removal needs no special case
    // for the first watch.
    if (next_) next_->prev_ = prev_;
    next_ = nullptr;
    prev_ = nullptr;
}

// Each Unlink moves watches_ on to the next entry, which ends the loop and leaves the watches free
// to outlive this transform.
Transform::~Transform() {
    while (watches_) watches_->Unlink();
}

void Transform::AddWatch(TransformWatch& w) {
    w.Unlink();
    w.next_ = watches_;
    // The old head is now reached through w.next_, no longer through watches_.
    if (watches_) watches_->prev_ = &w.next_;
    w.prev_ = &watches_;
    watches_ = &w;
}

void Transform::NotifyWatches() {
    // A callback may not unlink others; it may unlink itself only after
    // reading its next (kept here first).
    for (TransformWatch* w = watches_; w;) {
        TransformWatch* next = w->next_;
        if (w->changed) w->changed(*w);
        w = next;
    }
}

}  // namespace engine
