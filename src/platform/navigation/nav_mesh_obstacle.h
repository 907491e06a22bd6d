// NavMeshObstacle: marks a static object, and everything under it, that no
// walker ever stands on: a roof, a ceiling, the top of a machine. The
// level's geometry collector cuts its colliders out of the navigation mesh
// whole, as it does a wall, instead of giving their upward faces as floor:
// the faces still bound the room under them, but nothing on top of them
// becomes walkable. Without it a slab's top is a floor, which is right for
// a floor, a step or a ledge and wrong for the roof over the level.
#pragma once

#include "platform/scene/component.h"

namespace engine {

class NavMeshObstacle : public Component {
public:
    template <class V> void describe(V& /*v*/) {}
};

}  // namespace engine
