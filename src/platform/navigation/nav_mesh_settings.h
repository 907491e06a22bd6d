// NavMeshSettings: the agent a navigation mesh is built for and the voxel
// grid it is built on. Plain values with their defaults; a scene gives them
// in its top-level "navigation" section, read by the NavigationSystem at load.
#pragma once

#include <string_view>

namespace engine {

struct NavMeshSettings {
    // Agent radius (m): the mesh keeps this far from walls and ledges. Too
    // small and the agent grazes walls and cuts corners into them; too large
    // and narrow corridors close up (a gap narrower than twice the radius is
    // no longer walkable).
    float agentRadius = 0.5f;
    // Agent height (m): the clearance a surface needs above it to be
    // walkable. Too small and the agent walks under low ceilings it does not
    // fit under; too large and low passages disappear from the mesh.
    float agentHeight = 2.0f;
    // Climb (m): the highest step the agent walks up or down. Too small and
    // stairs cut the mesh apart; near the agent's height and low walls count
    // as steps.
    float agentClimb = 0.4f;
    // Slope (degrees, 0 to 89): the steepest surface that is still walkable.
    float agentSlope = 45.0f;
    // Cell size (m): the horizontal voxel size. Smaller is more exact and
    // slower to build (cost grows with the inverse square); about a third to
    // a half of the radius works well.
    float cellSize = 0.2f;
    // Cell height (m): the vertical voxel size. Heights on the mesh are off
    // by up to this much from the geometry; climb and height are rounded to it.
    float cellHeight = 0.1f;

    // Reads a "navigation" section (JSON object text). Keys: agentRadius,
    // agentHeight, agentClimb, agentSlope, cellSize, cellHeight; a missing key
    // keeps its value. A bad value or an unknown key gives one error line
    // naming `label` and the key, and keeps the value. False when anything
    // was bad.
    bool ReadJson(std::string_view json, std::string_view label);
};

}  // namespace engine
