// Pulse: makes a pick-up's glow breathe, so that guns, ammunition and
// medical kits catch the eye in the levels' dim light. Added (with Glow) by
// the level builder to every pick-up on the floor and on the air-drop
// crates, and to the pick-up's rim; at start
// it gives its object's renderer a material of its own (a copy of the shared
// one, so that one pick-up's pulse never changes the others'), and each frame
// sets that material's emission to the colour times a level that swings
// smoothly between `low` and `high` over `period` seconds of game time
// (frozen while the game is paused). No allocation after start.
#pragma once

#include <memory>

#include "platform/render/colour.h"
#include "platform/scene/component.h"

namespace engine {
class Material;
class SceneObject;
}  // namespace engine

class Pulse : public engine::Component {
public:
    // Seconds for one swing from dim to bright and back: much shorter reads
    // as an alarm, much longer as no pulse at all.
    float period = 1.2f;
    // The emission's share of the surface's colour at the dim and bright
    // ends, 0..1: a high `low` flattens the shape, a `high` near 1 glares.
    float low = 0.2f;
    float high = 0.6f;

    // The emission's share of the colour at game time `seconds`, for a pulse
    // `phase` (0..1, a fraction of the period) into its swing.
    float LevelAt(double seconds, float phase) const;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    std::shared_ptr<engine::Material> material_;  // this object's own
    engine::Colour colour_{1, 1, 1, 1};
    float phase_ = 0;  // from the position: neighbours do not blink in step
};

// Makes the pick-up `o` (a box-shaped MeshRenderer) catch the eye: a Pulse
// on its own surface and a rim, a thin frame along the box's edges (a child
// "Rim", one mesh) in a paler tint of the pick-up's colour that glows
// brighter, so its shape reads where the level is too dark for its faces to
// show. One more draw a pick-up; the frame has no collider.
void Glow(engine::SceneObject& o);
