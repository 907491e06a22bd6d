// The navigation mesh build: turns a NavMeshSource into the data of a tiled
// Detour mesh with Recast's voxel pipeline, the tiles built side by side on
// worker threads (one per core). A pure function of its inputs (the same
// bytes whichever thread builds which tile), called by NavMesh::Build at
// scene load; never per frame.
#pragma once

#include <string>
#include <vector>

#include "platform/navigation/nav_mesh_settings.h"
#include "platform/navigation/nav_mesh_source.h"

namespace engine {

struct NavMeshBuildStats {
    int gridWidth = 0, gridDepth = 0;  // voxel columns along x and z
    int polygons = 0;
    // Of the source's seeds, how many stood on walkable ground (the mesh
    // keeps the polygons they can walk to; with none, it keeps everything).
    int seedsOnMesh = 0;
    float milliseconds = 0;  // wall-clock time of the build
};

// Ways the build saves work that leave its bytes exactly as they would be
// without them; each can be turned off to check just that.
struct NavMeshBuildOptions {
    // Leaves out the faces whose voxels cannot change a walkable span (see
    // the soup in nav_mesh_builder.cpp).
    bool skipFacesThatChangeNothing = true;
    // Gives a flat rectangle along the grid's axes its spans directly
    // instead of clipping its triangles to every column.
    bool rectanglesAsSpans = true;
};

// Fills `data` with the mesh's bytes (packed tiles, see nav_mesh_tiles.h;
// its owner keeps them alive as long as the loaded mesh). False, with a reason in `error`, when the input is empty
// or too large for the grid, or nothing in it is walkable.
bool BuildNavMeshData(const NavMeshSource& source, const NavMeshSettings& settings, std::vector<unsigned char>& data,
                      NavMeshBuildStats& stats, std::string& error, const NavMeshBuildOptions& options = {});

}  // namespace engine
