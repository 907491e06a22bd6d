// InteractController: casts the look ray from the player's camera every
// frame, lights the "can use" indicator while an object of `layerMask` is in
// reach, and uses the object looked at when the interaction control calls
// Interact. One per gameplay scene, reached through _instance.
#pragma once

#include "items/ray.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class InteractController : public engine::Component {
public:
    // Reach of the look ray from the camera, metres, for the indicator and the
    // action alike.
    static constexpr float kReach = 2.5f;

    static inline engine::Ref<InteractController> _instance{};
    // Layers of the objects that light the indicator. Only "Interactive"
    // objects can be used, so a layer here without it lights a promise the
    // control cannot keep.
    unsigned layerMask = 0;
    engine::Ref<engine::SceneObject> cameraPlayer;  // the main camera, at creation
    Ray _ray;                 // the last look ray
    engine::RaycastHit _hit;  // the last cast's hit (empty after a miss)
    engine::Ref<engine::SceneObject> interactIcon;

    // The interaction control's action: uses the "Interactive" object in
    // reach along the last look ray.
    void Interact();

    template <class V> void describe(V& v) {
        v.field("layerMask", layerMask);
        engine::RequiredRef(v, "interactIcon", interactIcon);
        v.action("Interact", &InteractController::Interact);
    }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    // Casts `_ray` over the reach into `_hit`; the layer of the hit
    // collider's object, or -1 when nothing is hit.
    int CastLookRay();
};
