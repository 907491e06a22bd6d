// Ray: an origin and a unit direction in world space (metres), the record of
// the last look ray or shot ray that the interaction controller and the guns
// keep; and the layers that every gameplay ray sees.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/layer_mask.h"

struct Ray {
    engine::Vector3 origin{0.0f};
    engine::Vector3 direction{0.0f, 0.0f, 1.0f};
};

// Every layer but "Player" (the player's own capsule would block its look and
// its shots) and "NoRaycastTrigger" (volumes that must not catch rays).
inline unsigned GameplayRayLayers() { return engine::AllLayersBut({"Player", "NoRaycastTrigger"}); }
