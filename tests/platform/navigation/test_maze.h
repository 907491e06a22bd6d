// A deterministic maze for navigation tests and benchmarks: a square of
// cells on a floor slab (top at y = 0), every cell reachable from every other
// (a perfect maze carved by a depth-first walk), walls as solid boxes 0.3 m
// thick and 3 m tall.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/random.h"
#include "platform/navigation/nav_mesh_source.h"

namespace engine::testing_maze {

struct Maze {
    int cells = 0;         // per side
    float cellSize = 0;    // m
    float origin = 0;      // x and z of the maze's low corner
    NavMeshSource source;  // floor slab and walls

    Vector3 CellCentre(int x, int z) const {
        return {origin + (float(x) + 0.5f) * cellSize, 0.0f, origin + (float(z) + 0.5f) * cellSize};
    }
};

inline constexpr float kWallThickness = 0.3f;
inline constexpr float kWallHeight = 3.0f;

// `cells` × `cells` cells of `cellSize` metres, centred on the origin.
inline Maze MakeMaze(int cells = 15, float cellSize = 4.0f, std::uint64_t seed = 7) {
    Maze m;
    m.cells = cells;
    m.cellSize = cellSize;
    float side = float(cells) * cellSize;
    m.origin = -side * 0.5f;
    // openEast[x][z]: no wall between (x, z) and (x + 1, z); openNorth likewise to (x, z + 1).
    std::vector<std::vector<bool>> openEast(std::size_t(cells), std::vector<bool>(std::size_t(cells), false));
    std::vector<std::vector<bool>> openNorth = openEast, seen = openEast;
    Random random(seed);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    seen[0][0] = true;
    while (!stack.empty()) {
        auto [x, z] = stack.back();
        int options[4][2];
        int n = 0;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : steps) {
            int nx = x + s[0], nz = z + s[1];
            if (nx >= 0 && nz >= 0 && nx < cells && nz < cells && !seen[std::size_t(nx)][std::size_t(nz)]) {
                options[n][0] = nx;
                options[n][1] = nz;
                ++n;
            }
        }
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        int pick = random.Range(0, n);
        int nx = options[pick][0], nz = options[pick][1];
        if (nx != x) openEast[std::size_t(std::min(x, nx))][std::size_t(z)] = true;
        else openNorth[std::size_t(x)][std::size_t(std::min(z, nz))] = true;
        seen[std::size_t(nx)][std::size_t(nz)] = true;
        stack.push_back({nx, nz});
    }

    m.source.AddBoxSurface({0, -0.25f, 0}, {side * 0.5f + 1, 0.25f, side * 0.5f + 1});
    const float t = kWallThickness * 0.5f, h = kWallHeight * 0.5f, c = cellSize * 0.5f;
    for (int x = 0; x < cells; ++x)
        for (int z = 0; z < cells; ++z) {
            Vector3 centre = m.CellCentre(x, z);
            if (x + 1 < cells && !openEast[std::size_t(x)][std::size_t(z)])
                m.source.AddSolid({{centre.x + c, h, centre.z}, {t, h, c + t}, 0});
            if (z + 1 < cells && !openNorth[std::size_t(x)][std::size_t(z)])
                m.source.AddSolid({{centre.x, h, centre.z + c}, {c + t, h, t}, 0});
        }
    // The outer walls.
    for (int s = -1; s <= 1; s += 2) {
        m.source.AddSolid({{float(s) * side * 0.5f, h, 0}, {t, h, side * 0.5f + t}, 0});
        m.source.AddSolid({{0, h, float(s) * side * 0.5f}, {side * 0.5f + t, h, t}, 0});
    }
    return m;
}

}  // namespace engine::testing_maze
