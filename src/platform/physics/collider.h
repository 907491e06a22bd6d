// Collider: the base of every shape a scene object collides with (box,
// sphere, capsule, mesh, and the capsule controller). Owned by its object.
// While enabled and active it belongs to the engine's PhysicsWorld, which
// follows it lazily: its transform and its object's layer before each query
// and physics step; its trigger flag and shape fields (size, radius...) at the
// first query of each frame, at each physics step, or at once after
// PhysicsWorld::Sync (see PhysicsWorld::CatchUp for the details). Those
// fields are ColliderFields: each write tells the world, which then looks at
// that collider alone instead of reading every collider's fields.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/physics/noticed_field.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace engine {

class Mesh;
class RigidBody;

// What a collider asks the world to build, in its object's local space
// (the world applies the object's scale and rotation).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    Vector3 center{0.0f};
    Vector3 size{1.0f};     // box: full edge lengths, metres
    float radius = 0.5f;    // sphere and capsule, metres
    float height = 2.0f;    // capsule: full height including both caps
    int axis = 1;           // capsule: 0 = x, 1 = y, 2 = z
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    bool upright = false;   // keeps world y up whatever the object's rotation
    friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

class Collider;

// A field that shapes what the world builds for a collider (trigger flag,
// centre, size...): each write tells the collider's world.
template <class T> using ColliderField = NoticedField<T, Collider>;

class Collider : public Component {
public:
    // A trigger volume reports enter, stay and exit instead of blocking.
    ColliderField<bool> isTrigger{*this, false};
    // Centre of the shape in the object's local space, metres.
    ColliderField<Vector3> center{*this, Vector3(0.0f)};

    // The rigid body on this object or the nearest parent that has one, or
    // nullptr: the body this collider moves with. Kept from the last walk
    // up the parents while SceneObject::StructureCount() is unchanged.
    RigidBody* AttachedRigidBody() const;

    // The shape to build from the current field values.
    virtual ColliderShape Shape() const = 0;
    // Shape() == built, without building one (the world asks it of each
    // collider a full pass looks at; kinds may answer faster).
    virtual bool ShapeIs(const ColliderShape& built) const { return Shape() == built; }

    // True between OnEnable and OnDisable (registered with the world).
    bool InPhysicsWorld() const { return slot_ >= 0; }

protected:
    template <class T, class Owner> friend class NoticedField;
    // Tells the world that a field Shape() reads, or the trigger flag, was
    // written (nothing while not registered: joining reads them all).
    // Kinds whose shape also hangs on something else (a mesh's version, a
    // field of their own that is not a ColliderField) are read at every
    // full pass instead (see PhysicsWorld::Add).
    void FieldChanged();

    // Derived classes that override these must call them.
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    int slot_ = -1;  // record index in the world, -1 when not registered
    mutable RigidBody* attachedBody_ = nullptr;
    mutable std::uint64_t attachedAt_ = 0;  // StructureCount of attachedBody_'s walk
    TransformWatch watch_;  // tells the world of moves while registered
};

}  // namespace engine
