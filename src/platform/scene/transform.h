// Transform: the position, rotation and scale of one scene object, local to
// its parent and in the world. Owned by its SceneObject; the hierarchy itself
// (parent, children, sibling order) lives in the object. World values are
// cached and recomputed lazily after any change above them.
// Conventions: metres, y up, z forward, x right; Euler angles in degrees,
// applied about z, then x, then y.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/math.h"

namespace engine {

class SceneObject;
class Transform;

// A change notice on one transform's world placement, for a service that
// follows a few objects among many (physics): `changed` is called each time
// the placement goes out of date (a change of this transform, of a parent's,
// a new parent) or the object's layer changes. A placement that is already
// out of date and not read since is not told again: read it (WorldStamp)
// when taking a notice. Owned by the watcher; it may outlive the transform
// and the transform it (either end unlinks).
struct TransformWatch {
    void (*changed)(TransformWatch&) = nullptr;
    void* context = nullptr;
    int id = -1;
    TransformWatch() = default;
    TransformWatch(const TransformWatch&) = delete;
    TransformWatch& operator=(const TransformWatch&) = delete;
    ~TransformWatch() { Unlink(); }
    bool Linked() const { return prev_ != nullptr; }
    void Unlink();

private:
    friend class Transform;
    TransformWatch* next_ = nullptr;
    TransformWatch** prev_ = nullptr;  // the pointer that points at this one
};

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return owner_; }

    // Local (relative to the parent; the world for a root object).
    const Vector3& LocalPosition() const { return localPosition_; }
    const Quaternion& LocalRotation() const { return localRotation_; }
    const Vector3& LocalScale() const { return localScale_; }
    Vector3 LocalEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Euler(degrees)); }
    void SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q);

    // World.
    Vector3 Position() const { return World().position; }
    Quaternion Rotation() const { return World().rotation; }
    Vector3 EulerAnglesWorld() const { return EulerAngles(World().rotation); }
    // The scale as seen in the world (exact without rotated non-uniform scale).
    Vector3 LossyScale() const { return World().scale; }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    // Unit axes of the object in the world.
    Vector3 Forward() const { return Rotate(World().rotation, Vector3(0, 0, 1)); }
    Vector3 Right() const { return Rotate(World().rotation, Vector3(1, 0, 0)); }
    Vector3 Up() const { return Rotate(World().rotation, Vector3(0, 1, 0)); }

    // Directions: rotation and scale, no translation (scale as in the world
    // matrix, so a mirrored parent mirrors directions).
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    const Matrix4& LocalToWorld() const { return World().matrix; }
    Matrix4 WorldToLocal() const;

    // Hierarchy shortcuts (the object owns the hierarchy).
    Transform* Parent() const;
    int ChildCount() const;
    Transform& Child(int index) const;
    // Finds a descendant by a "/"-separated path of child names.
    Transform* Find(std::string_view path) const;

    // Bumped on every change of this transform's world placement (including a
    // change of a parent's): lets services such as physics sync cheaply.
    std::uint64_t WorldStamp() const { return World().stamp; }
    // Bumped on every change of any transform's local values or parent (and
    // of any object's layer), in every engine: a service that follows many
    // objects can tell at once that none of them has moved since it last looked.
    static std::uint64_t ChangeCount() { return changeCount_; }
    // False while the world placement awaits recomputing (a read of any
    // world value does it); reading this recomputes nothing.
    bool WorldUpToDate() const { return !worldDirty_; }
    // Adds a change notice (unlinked from any other transform first).
    void AddWatch(TransformWatch& w);


private:
    friend class SceneObject;
    struct WorldCache {
        Matrix4 matrix{1.0f};
        Vector3 position{0.0f};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1.0f};
        std::uint64_t stamp = 0;
    };
    const WorldCache& World() const {
        if (worldDirty_) RecomputeWorld();
        return world_;
    }
    void RecomputeWorld() const;
    void MarkWorldDirty();  // this and every descendant
    void NotifyWatches();

    static inline std::uint64_t changeCount_ = 0;

    SceneObject& owner_;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1.0f};
    mutable WorldCache world_;
    mutable bool worldDirty_ = true;
    TransformWatch* watches_ = nullptr;
};

}  // namespace engine
