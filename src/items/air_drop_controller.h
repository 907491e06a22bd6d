// AirDropController: sends a supply plane across the level when the player
// presses P (an ordinary drop: a random crate to a random drop point) or O
// (the special crate to where the player stands). A component in the
// gameplay scene; its frame step reads the two keys. The plane, crates and
// points all come from the scene.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/object_template.h"

class AirDropController : public engine::Component {
public:
    engine::ObjectTemplate plane;  // carries a PlaneBehaviour on its root
    std::vector<engine::ObjectTemplate> drops;  // crates of ordinary drops
    engine::ObjectTemplate specialDrop;
    engine::Ref<engine::SceneObject> player;
    std::vector<engine::Ref<engine::SceneObject>> positionsToSpawn;  // planes appear here, facing as they face
    std::vector<engine::Ref<engine::SceneObject>> pointsToDrop;

    // An ordinary drop. Nothing without drop points, entry points or crates.
    void SpawnPlane();
    // The special crate on the player's position at this moment.
    void Special_SpawnPlane();

    template <class V> void describe(V& v) {
        v.field("plane", plane);
        v.field("drops", drops);
        v.field("specialDrop", specialDrop);
        engine::RequiredRef(v, "player", player);
        v.field("positionsToSpawn", positionsToSpawn);
        v.field("pointsToDrop", pointsToDrop);
        v.action("SpawnPlane", &AirDropController::SpawnPlane);
        v.action("Special_SpawnPlane", &AirDropController::Special_SpawnPlane);
    }

protected:
    void OnUpdate() override;

private:
    // Makes a plane at `entry` that releases `crate` over `target` (taken at
    // the plane's height) and faces it horizontally.
    void Launch(const engine::SceneObject& entry, const engine::Vector3& target, const engine::ObjectTemplate& crate);
};
