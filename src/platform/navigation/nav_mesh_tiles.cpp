/*
 * Turns a grid and its tiles into one run of bytes and finds the tiles again. Packing writes the
 * header, then each tile's length followed by its data; unpacking walks the same layout and copies
 * no tile, only noting where each one lies. The places are offsets into the caller's bytes, so
 * they mean nothing without them.
 */
#include "platform/navigation/nav_mesh_tiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

constexpr char kPackMagic[4] = {'G', 'V', 'T', 'L'};

struct PackHeader {
    char magic[4];
    float origin[3];
    float tileSize;
    std::int32_t maxTiles, maxPolygons, tileCount;
};
static_assert(sizeof(PackHeader) == 32);

// A grid this large is damage, not a level (the build's own limit is far
// below it).
constexpr std::int32_t kMostTiles = 1 << 16;

}  // namespace

void PackNavTiles(const NavTileGrid& grid, const std::vector<std::vector<unsigned char>>& tiles,
                  std::vector<unsigned char>& out) {
    PackHeader h{};
    std::memcpy(h.magic, kPackMagic, sizeof kPackMagic);
    std::memcpy(h.origin, grid.origin, sizeof h.origin);
    h.tileSize = grid.tileSize;
    h.maxTiles = grid.maxTiles;
    h.maxPolygons = grid.maxPolygons;
    h.tileCount = std::int32_t(tiles.size());
    std::size_t total = sizeof h;
    for (const auto& t : tiles) total += sizeof(std::uint32_t) + t.size();
    out.clear();
    out.reserve(total);
    const auto put = [&out](const void* p, std::size_t n) {
        out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    put(&h, sizeof h);
    for (const auto& t : tiles) {
        const auto size = std::uint32_t(t.size());
        put(&size, sizeof size);
        put(t.data(), t.size());
    }
}

// The grid is written only once the whole pack has passed; after a false return, tiles may still
// hold the entries found before the fault.
bool UnpackNavTiles(const std::vector<unsigned char>& data, NavTileGrid& grid, std::vector<NavTileBytes>& tiles) {
    tiles.clear();
    PackHeader h{};
    if (data.size() < sizeof h) return false;
    std::memcpy(&h, data.data(), sizeof h);
    if (std::memcmp(h.magic, kPackMagic, sizeof kPackMagic) != 0) return false;
    // Written as !(tileSize > 0) so that NaN fails too. A pack with no tiles is accepted.
    if (h.maxTiles < 1 || h.maxTiles > kMostTiles || h.tileCount < 0 || h.tileCount > h.maxTiles ||
        h.maxPolygons < 1 || !(h.tileSize > 0) || !std::isfinite(h.tileSize))
        return false;
    for (float o : h.origin)
        if (!std::isfinite(o)) return false;
    std::size_t at = sizeof h;
    // Keeps at <= data.size(), so the subtractions cannot wrap. Tiles of 100 and 60 bytes: at goes
    // 32, 36, 136, 140, 200, giving offsets 36 and 140, both multiples of 4 as the header and
    // sizes are.
    for (std::int32_t i = 0; i < h.tileCount; ++i) {
        std::uint32_t size = 0;
        if (data.size() - at < sizeof size) return false;
        std::memcpy(&size, data.data() + at, sizeof size);
        at += sizeof size;
        // Detour reads its tiles in place as 4-byte fields.
        if (size == 0 || size % 4 != 0 || data.size() - at < size) return false;
        tiles.push_back({at, size});
        at += size;
    }
    if (at != data.size()) return false;
    std::memcpy(grid.origin, h.origin, sizeof grid.origin);
    grid.tileSize = h.tileSize;
    grid.maxTiles = h.maxTiles;
    grid.maxPolygons = h.maxPolygons;
    return true;
}

}  // namespace engine
