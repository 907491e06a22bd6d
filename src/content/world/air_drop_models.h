// The air drops' templates, made by code: the supply plane (a small
// propeller plane of boxes and a round fuselage, flying along its +z, with
// its PlaneBehaviour) and the supply crates (a falling wooden crate whose
// top carries pick-ups). The level builder gives them to each level's
// AirDropController.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/object_template.h"

class Item;
namespace engine {
class Material;
}

namespace air_drop_models {

// The plane: `speed` m/s along its facing, removed after `lifeSeconds`.
// It has no collider: nothing it flies over stops it, and the crate it
// releases at its own position never starts inside it.
engine::ObjectTemplate Plane(float speed, float lifeSeconds);

// What one pick-up on a crate holds.
struct Content {
    std::shared_ptr<Item> item;
    bool ammunition = false;  // an Item_Bullets, else an Item_Generic
};

// A crate of `mass` kg carrying `contents` (at most four) on its top. Where
// it is released above the roof, over no opening to the floor, it starts
// its fall just under the ceiling instead (`ceilingHeight`, m above the
// floor at 0): a crate must land where the player can reach it. It never
// lands on or around the player or another crate: it comes down on the
// nearest flat, free patch with a player's width clear all round it, within
// 6 m, or not at all (see Landing in the source).
engine::ObjectTemplate Crate(std::string name, std::vector<Content> contents, float mass, float ceilingHeight,
                             std::shared_ptr<engine::Material> look);

}  // namespace air_drop_models
