// GunClassOf<T>(): the component type of a gun class for its catalogue row
// (weapon_models.h). Apart from the catalogue's header because it needs the
// component registry's templates.
#pragma once

#include <string>
#include <utility>

#include "content/weapon_models.h"
#include "platform/animation/animation_player.h"  // a gun's describe() names its animation players
#include "platform/scene/scene_object.h"
#include "platform/scene/registry.h"

namespace weapon_models {

template <class T> constexpr GunClass GunClassOf() {
    return {[](engine::SceneObject& o) -> WeaponBase& { return o.AddComponent<T>(); },
            [](engine::ComponentRegistry& r, std::string name) { r.Add<T>(std::move(name)); }};
}

}  // namespace weapon_models
