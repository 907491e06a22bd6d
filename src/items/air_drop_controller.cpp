/*
 * On a key press, picks an entry point, a target position and a crate, then makes a plane and
 * hands it what it needs to fly. Both kinds of drop end in Launch. After that the plane's own
 * component does the flying and releasing, and nothing here keeps track of it.
 */
#include "items/air_drop_controller.h"

#include "items/plane_behaviour.h"
#include "platform/core/random.h"
#include "platform/input/input_manager.h"
#include "platform/scene/engine.h"

namespace {

// A uniform pick from a list of object references; nullptr for an empty list
// or a destroyed entry.
const engine::SceneObject* PickObject(const std::vector<engine::Ref<engine::SceneObject>>& list) {
    if (list.empty()) return nullptr;
    return list[std::size_t(engine::SharedRandom().Range(0, int(list.size())))].Get();
}

}  // namespace

void AirDropController::OnUpdate() {
    engine::InputManager& input = engine::InputManager::Get();
    if (input.GetKeyDown(engine::KeyCode::P)) SpawnPlane();
    if (input.GetKeyDown(engine::KeyCode::O)) Special_SpawnPlane();
}

void AirDropController::SpawnPlane() {
    // Tested before anything is drawn: drops is indexed directly below, so it must not be empty.
    if (pointsToDrop.empty() || positionsToSpawn.empty() || drops.empty()) return;
    // Drop point, entry point and crate are drawn independently, in this order.
    const engine::SceneObject* point = PickObject(pointsToDrop);
    const engine::SceneObject* entry = PickObject(positionsToSpawn);
    const engine::ObjectTemplate& crate = drops[std::size_t(engine::SharedRandom().Range(0, int(drops.size())))];
    // An entry can be non-empty in the list yet refer to a destroyed object; that press then
    // launches nothing, and no other entry is tried.
    if (!point || !entry) return;
    Launch(*entry, point->GetTransform().Position(), crate);
}

void AirDropController::Special_SpawnPlane() {
    const engine::SceneObject* target = player.Get();
    const engine::SceneObject* entry = PickObject(positionsToSpawn);
    if (!target || !entry) return;
    Launch(*entry, target->GetTransform().Position(), specialDrop);
}

void AirDropController::Launch(const engine::SceneObject& entry, const engine::Vector3& target,
                               const engine::ObjectTemplate& crate) {
    const engine::Transform& from = entry.GetTransform();
    engine::SceneObject* made = engine::Engine::Get().Instantiate(plane, from.Position(), from.Rotation());
    if (!made) return;
    PlaneBehaviour* flight = made->GetComponent<PlaneBehaviour>();
    if (!flight) return;
    // The target's height is replaced by the plane's, because the plane measures a 3D distance to
    // this point. An entry at (0, 40, 0) and a target at (30, 2, 40) give (30, 40, 40), which
    // level flight can reach.
    flight->pointToDrop = engine::Vector3(target.x, from.Position().y, target.z);
    flight->drop = crate;
    engine::Vector3 towards = engine::Normalize(target - made->GetTransform().Position());
    // Dropping y keeps the nose level, so the plane holds its height; this replaces the entry
    // point's rotation.
    made->GetTransform().SetRotation(engine::LookRotation(engine::Vector3(towards.x, 0.0f, towards.z)));
}
