/*
 * Turns the camera's position and facing into a look ray each frame and shows the icon according
 * to the layer it hits. Interact casts the stored ray again, so it acts on what stands there at
 * the press.
 */
#include "items/interact_controller.h"

#include "items/interactive_base.h"
#include "platform/physics/collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"

void InteractController::OnCreate() {
    _instance = this;
    cameraPlayer = engine::Engine::Get().MainCamera();
}

int InteractController::CastLookRay() {
    if (!engine::PhysicsWorld::Get().Raycast(_ray.origin, _ray.direction, _hit, kReach, GameplayRayLayers())) {
        // Clearing the hit keeps an earlier target from lingering after a miss.
        _hit = {};
        return -1;
    }
    engine::Collider* c = _hit.collider.Get();
    return c ? c->Object().Layer() : -1;
}

void InteractController::OnUpdate() {
    engine::SceneObject* camera = cameraPlayer.Get();
    if (!camera) return;
    _ray = {camera->GetTransform().Position(), camera->GetTransform().Forward()};
    int layer = CastLookRay();
    if (engine::SceneObject* icon = interactIcon.Get()) icon->SetActive(layer >= 0 && engine::MaskContains(layerMask, layer));
}

void InteractController::Interact() {
    int layer = CastLookRay();
    if (layer < 0 || !engine::MaskContains(layerMask, layer) || layer != engine::LayerFromName("Interactive")) return;
    // A layer of 0 or more means the cast found a live collider, so it can be dereferenced.
    if (InteractiveBase* target = _hit.collider->Object().GetComponent<InteractiveBase>()) target->OnInteract();
}
