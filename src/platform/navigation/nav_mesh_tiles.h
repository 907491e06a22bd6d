// The bytes of a built navigation mesh: its Detour tiles, all on one square
// grid, packed one after another behind a small header. What the build
// writes (NavMesh::Data), the store keeps and NavMesh::FromData reads.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

struct NavTileGrid {
    float origin[3] = {0, 0, 0};  // world, m: the lowest corner of tile (0, 0)
    float tileSize = 0;           // m, along x and z
    int maxTiles = 0;             // tiles the grid has room for
    int maxPolygons = 0;          // the most polygons in one tile
};

// Where one tile's Detour data lies in the packed bytes.
struct NavTileBytes {
    std::size_t offset = 0, size = 0;
};

// Packs the tiles' data (each a whole number of 4-byte words, as Detour
// makes it) behind the grid's header.
void PackNavTiles(const NavTileGrid& grid, const std::vector<std::vector<unsigned char>>& tiles,
                  std::vector<unsigned char>& out);
// The grid and each tile's place in `data`. False when the bytes are not one
// whole pack: another kind of data, counts out of range, a size past the end
// or bytes left over. What is inside each tile is not looked at.
bool UnpackNavTiles(const std::vector<unsigned char>& data, NavTileGrid& grid, std::vector<NavTileBytes>& tiles);

}  // namespace engine
