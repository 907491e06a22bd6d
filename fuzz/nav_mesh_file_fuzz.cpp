// Stored navigation meshes (the data folder's cache, and the ones shipped
// with the game): any bytes are read back or refused with a reason, and a
// mesh that loads answers every query without reading outside its data.
// Each input is tried as a whole file, and as the tiles inside one (past
// the file's key and checksum, which the fuzzer cannot forge).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_store.h"

namespace {

using engine::Vector3;

// Everything the game asks of a mesh, from and to its polygons' centres and
// points beside them.
void Exercise(std::vector<unsigned char> tiles) {
    const auto mesh = engine::NavMesh::FromData(std::move(tiles), {});
    if (!mesh) return;
    std::vector<Vector3> points = mesh->PolygonCentres();
    if (points.size() > 12) points.resize(12);
    const std::size_t centres = points.size();
    for (std::size_t i = 0; i < centres; ++i) points.push_back(points[i] + Vector3(0.7f, 1.0f, -0.4f));
    engine::NavPath path;
    engine::NavCorridor corridor;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector3& from = points[i];
        const Vector3& to = points[(i * 7 + 3) % points.size()];
        (void)mesh->Snap(from);
        (void)mesh->NearestPoint(from, 3.0f);
        if (i < 4) (void)mesh->ReachablePolygons(from);
        mesh->ComputePath(from, to, path);
        if (!corridor.Reset(mesh, from)) continue;
        corridor.PlanTo(to);
        (void)corridor.Assign(path);
        Vector3 next[4];
        bool reachesEnd = false;
        for (int step = 0; step < 3; ++step) {
            const int n = corridor.NextCorners(next, 4, reachesEnd);
            if (n > 0) corridor.Straighten(next[std::min(n, 2) - 1], 5.0f);
            corridor.MoveTo(n > 0 ? next[0] : to);
            (void)corridor.RemainingDistance();
        }
        corridor.MoveTarget(to + Vector3(0.3f, 0, 0.3f));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;
    quiet.Clear();
    // As a file, under the key it names.
    std::uint64_t key = 0;
    engine::StoredNavMeshKey(data, size, key);
    std::vector<unsigned char> tiles;
    std::string why;
    if (engine::ParseStoredNavMesh(data, size, key, tiles, why)) Exercise(tiles);
    else if (why.empty()) __builtin_trap();  // every refusal says why
    // As the tiles inside a file (or bare tiles).
    constexpr std::size_t kHeader = 32;
    const bool headed = size >= kHeader && std::memcmp(data, "GVNAVMSH", 8) == 0;
    const std::uint8_t* from = headed ? data + kHeader : data;
    Exercise(std::vector<unsigned char>(from, data + size));
    return 0;
}
