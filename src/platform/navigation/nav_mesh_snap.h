// Putting a point onto a Detour mesh: the nearest polygon inside a box
// around the point. Shared by the mesh's queries (NavMesh::Snap and all that
// snaps path ends and agents) and the build's reachability from its seeds;
// only this folder's sources, which hold Detour, call it.
#pragma once

class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

// The polygon (Detour's 32-bit reference; 0 when none) whose nearest point
// to `centre` lies inside the box of half extents `half` around it, that
// point in `out`. Nearest by Detour's measure: a polygon straight under or
// over the point counts as touching it within the mesh's climb.
unsigned int SnapToMesh(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* centre,
                        const float* half, float* out);

}  // namespace engine
