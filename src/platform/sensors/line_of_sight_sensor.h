// LineOfSightSensor: an eye on a scene object. Asked about a target object it
// answers whether it sees it now: within range, inside its field of view and
// with a clear line from the eye to some point of the target. A component;
// it has no frame step of its own: every question is answered at the moment
// it is asked, from the physics world as it then stands.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/physics/layer_mask.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {

class ComponentRegistry;
class Collider;

class LineOfSightSensor : public Component {
public:
    // How far the eye sees, m, from the eye to a point of the target.
    float range = 15.0f;
    // Full opening angle of the view cone around the object's forward
    // direction, degrees: 90 sees 45° to each side, 360 (or more) all around.
    float fieldOfView = 120.0f;
    // Where the eye sits in the object's local space, m.
    Vector3 eyeOffset{0.0f};
    // Heights above the target's origin (m) of the points the eye looks for:
    // the target is seen when one of them is within range, inside the view
    // cone and in clear line. The player's origin is at its feet: looking
    // only there loses it behind every kerb. Empty: the origin alone.
    std::vector<float> targetHeights{0.5f, 1.5f};
    // Layers whose colliders block the line of sight (all but "Ignore
    // Raycast" unless set); the target's own colliders never block it, nor
    // do trigger volumes.
    unsigned layerMask = DefaultRaycastLayers();
    // The object whose colliders (its whole tree) the rays pass through: the
    // body the eye belongs to. Empty: the root of the sensor's own object.
    Ref<SceneObject> owner;

    // Whether the sensor sees `target` now. A sensor that is not active and
    // enabled, or a target that is not active, gives false.
    bool Detects(const SceneObject& target);
    // The eye in world space.
    Vector3 EyePosition() const;

    template <class V> void describe(V& v) {
        v.field("range", range);
        v.field("fieldOfView", fieldOfView);
        v.field("eyeOffset", eyeOffset);
        v.field("targetHeights", targetHeights);
        v.field("layerMask", layerMask);
        v.ref("owner", owner);
    }

private:
    // Whether the segment from `from` to `to` is free of blocking colliders
    // (those of the owner's and the target's trees pass).
    bool ClearLine(const Vector3& from, const Vector3& to, const SceneObject& ownerRoot, const SceneObject& target);
    const SceneObject& OwnerRoot() const;
};

// Registers LineOfSightSensor for scene files.
void RegisterSensorComponents(ComponentRegistry& registry);

}  // namespace engine
