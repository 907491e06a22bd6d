#include "platform/navigation/nav_mesh_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace engine {

namespace {

// The one walkable area id of our meshes (Detour side), and the flags every
// polygon carries: a polygon with no flags is refused by the default filter.
constexpr unsigned char kWalkableArea = 0;
constexpr unsigned short kWalkableFlags = 1;

// Beyond this many voxel columns the build would take seconds and hundreds
// of megabytes: a coarser cell size is the answer.
constexpr long long kMaxColumns = 2048LL * 2048LL;

// Recast reports failures through its context's log; keep the first error.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, std::size_t(len > 0 ? len : 0));
    }
};

struct FreeHeightfield {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct FreeCompact {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct FreeContours {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct FreePolyMesh {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct FreeDetail {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The four footprint corners of a solid box on the xz plane, grown by
// `grow` metres on every side.
void BoxFootprint(const SolidBox& box, float grow, float out[12]) {
    float yaw = box.yaw * kDeg2Rad;
    // A positive yaw turns +z towards +x (right, seen from above).
    Vector3 ax(std::cos(yaw), 0, -std::sin(yaw));
    Vector3 az(std::sin(yaw), 0, std::cos(yaw));
    float hx = box.halfExtents.x + grow, hz = box.halfExtents.z + grow;
    const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        Vector3 p = box.centre + ax * (sx[i] * hx) + az * (sz[i] * hz);
        out[i * 3 + 0] = p.x;
        out[i * 3 + 1] = box.centre.y;
        out[i * 3 + 2] = p.z;
    }
}

// The flat triangle soup Recast reads: the source's triangles (walkable or
// not by slope) and the faces of every solid box (never walkable), less the
// faces whose voxels change nothing in the mesh. Rasterising is most of a
// build and its cost is the area of what it is given, so two whole layers of
// a level are left out:
//  - a solid's top face: the solid's volume is cut out of the mesh whatever
//    lies on it, and nothing lies between its top and the rest of it;
//  - the underside of the ground: an unwalkable surface lying flat at the
//    level's lowest height has nothing under it to be a ceiling for, and the
//    top of the slab it closes is the floor.
// Every vertex is kept, so the grid's bounds (and so every voxel) are those
// of the whole geometry.
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;

    int VertexCount() const { return int(verts.size() / 3); }
    int TriangleCount() const { return int(tris.size() / 3); }
    void Add(const Vector3& v) {
        verts.push_back(v.x);
        verts.push_back(v.y);
        verts.push_back(v.z);
    }
};

bool MakeSoup(const NavMeshSource& source, const NavMeshSettings& settings, BuildContext& ctx, Soup& soup,
              std::string& error) {
    float lowest = std::numeric_limits<float>::max();
    for (std::uint32_t i : source.indices) {
        if (i >= source.vertices.size()) {
            error = "a triangle index is past the end of the vertices";
            return false;
        }
        lowest = std::min(lowest, source.vertices[i].y);
    }
    for (const SolidBox& box : source.solids) lowest = std::min(lowest, box.centre.y - box.halfExtents.y);
    for (const Vector3& v : source.vertices) soup.Add(v);

    std::vector<int> tris(source.indices.begin(), source.indices.end());
    std::vector<unsigned char> areas(source.TriangleCount(), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, settings.agentSlope, soup.verts.data(), soup.VertexCount(), tris.data(),
                            int(areas.size()), areas.data());
    const auto atTheBottom = [&](const int* t) {
        for (int k = 0; k < 3; ++k)
            if (source.vertices[std::size_t(t[k])].y != lowest) return false;
        return true;
    };
    for (std::size_t t = 0; t < areas.size(); ++t) {
        if (areas[t] == RC_NULL_AREA && atTheBottom(&tris[t * 3])) continue;
        soup.tris.insert(soup.tris.end(), &tris[t * 3], &tris[t * 3] + 3);
        soup.areas.push_back(areas[t]);
    }

    // Box faces: the bottom as two triangles, four sides (the top is left
    // out, above). Winding does not matter, they are obstacles either way.
    for (const SolidBox& box : source.solids) {
        float foot[12];
        BoxFootprint(box, 0, foot);
        int base = soup.VertexCount();
        for (int level = 0; level < 2; ++level)
            for (int i = 0; i < 4; ++i)
                soup.Add({foot[i * 3], box.centre.y + (level ? box.halfExtents.y : -box.halfExtents.y), foot[i * 3 + 2]});
        static constexpr int kQuads[5][4] = {{0, 1, 2, 3}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        for (const auto& q : kQuads) {
            const int tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            for (int t : tri) soup.tris.push_back(base + t);
            soup.areas.push_back(RC_NULL_AREA);
            soup.areas.push_back(RC_NULL_AREA);
        }
    }
    return true;
}

// The walkable span nearest `seed` within `reach` metres sideways and
// `height` up or down: the one an agent standing there is on. -1 if none.
int SeedSpan(const rcCompactHeightfield& chf, const Vector3& seed, float reach, float height, int& outX, int& outZ) {
    const int cx = int(std::floor((seed.x - chf.bmin[0]) / chf.cs));
    const int cz = int(std::floor((seed.z - chf.bmin[2]) / chf.cs));
    const int r = int(std::ceil(reach / chf.cs));
    int best = -1;
    float bestDistance = 0;
    for (int z = std::max(0, cz - r); z <= std::min(chf.height - 1, cz + r); ++z)
        for (int x = std::max(0, cx - r); x <= std::min(chf.width - 1, cx + r); ++x) {
            const rcCompactCell& cell = chf.cells[x + z * chf.width];
            for (int i = int(cell.index), end = int(cell.index + cell.count); i < end; ++i) {
                if (chf.areas[i] == RC_NULL_AREA) continue;
                const float dy = chf.bmin[1] + float(chf.spans[i].y) * chf.ch - seed.y;
                if (std::fabs(dy) > height) continue;
                const float dx = chf.bmin[0] + (float(x) + 0.5f) * chf.cs - seed.x;
                const float dz = chf.bmin[2] + (float(z) + 0.5f) * chf.cs - seed.z;
                const float d = dx * dx + dy * dy + dz * dz;
                if (best < 0 || d < bestDistance) {
                    best = i;
                    bestDistance = d;
                    outX = x;
                    outZ = z;
                }
            }
        }
    return best;
}

// Clears every walkable span an agent cannot walk to from a seed (over the
// voxel grid's own links: steps up to the climb, room for the height). The
// number of seeds that stood on the surface; 0 leaves everything as it was.
int KeepReachable(rcCompactHeightfield& chf, const std::vector<Vector3>& seeds, const NavMeshSettings& settings) {
    std::vector<unsigned char> reached(std::size_t(chf.spanCount), 0);
    struct Open {
        int x, z, span;
    };
    std::vector<Open> open;
    int onMesh = 0;
    const float reach = std::max(1.0f, 2.0f * settings.agentRadius);
    for (const Vector3& seed : seeds) {
        int x = 0, z = 0;
        const int span = SeedSpan(chf, seed, reach, settings.agentHeight, x, z);
        if (span < 0) continue;
        ++onMesh;
        if (reached[std::size_t(span)]) continue;
        reached[std::size_t(span)] = 1;
        open.push_back({x, z, span});
    }
    if (onMesh == 0) return 0;
    while (!open.empty()) {
        const Open at = open.back();
        open.pop_back();
        const rcCompactSpan& s = chf.spans[at.span];
        for (int dir = 0; dir < 4; ++dir) {
            if (rcGetCon(s, dir) == RC_NOT_CONNECTED) continue;
            const int x = at.x + rcGetDirOffsetX(dir), z = at.z + rcGetDirOffsetY(dir);
            const int next = int(chf.cells[x + z * chf.width].index) + rcGetCon(s, dir);
            if (chf.areas[next] == RC_NULL_AREA || reached[std::size_t(next)]) continue;
            reached[std::size_t(next)] = 1;
            open.push_back({x, z, next});
        }
    }
    for (int i = 0; i < chf.spanCount; ++i)
        if (!reached[std::size_t(i)]) chf.areas[i] = RC_NULL_AREA;
    return onMesh;
}

}  // namespace

bool BuildNavMeshData(const NavMeshSource& source, const NavMeshSettings& settings, std::vector<unsigned char>& data,
                      NavMeshBuildStats& stats, std::string& error) {
    auto started = std::chrono::steady_clock::now();
    data.clear();
    stats = {};
    if (source.indices.empty()) {
        error = "no surfaces to walk on";
        return false;
    }
    BuildContext ctx;
    Soup soup;
    if (!MakeSoup(source, settings, ctx, soup, error)) return false;

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.agentSlope;
    cfg.walkableHeight = int(std::ceil(settings.agentHeight / cfg.ch));
    if (cfg.walkableHeight < 3) cfg.walkableHeight = 3;  // Recast's lower limit
    cfg.walkableClimb = int(std::floor(settings.agentClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(settings.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;  // cells: smaller islands are dropped
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    rcCalcBounds(soup.verts.data(), soup.VertexCount(), cfg.bmin, cfg.bmax);
    // Recast puts a flat surface at the top of the voxel it falls in, up to
    // one cell height above the geometry. Starting the grid just under one
    // cell below the lowest point puts the lowest floor (the usual ground)
    // at its true height instead of a cell above it.
    cfg.bmin[1] -= cfg.ch * 0.999f;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    stats.gridWidth = cfg.width;
    stats.gridDepth = cfg.height;
    if (cfg.width <= 0 || cfg.height <= 0 || (long long)cfg.width * cfg.height > kMaxColumns) {
        error = "the level is " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                " cells; use a larger cell size";
        return false;
    }

    auto fail = [&](const char* step) {
        error = std::string(step) + " failed" + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
        return false;
    };

    // 1. Voxelise the surfaces.
    std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("creating the voxel grid");
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), soup.VertexCount(), soup.tris.data(), soup.areas.data(),
                              soup.TriangleCount(), *solid, cfg.walkableClimb))
        return fail("voxelising the surfaces");

    // 2. Keep what an agent can stand on: steps it can climb, no ledges, no
    //    spans with too little room above.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, FreeCompact> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("compacting the voxel grid");
    solid.reset();

    // 3. Cut the solid volumes out (before eroding, so the agent radius is
    //    kept from them too). Grown by half a cell: faces reach into the
    //    columns around the footprint. One cell above the top catches the
    //    top face's voxel, one below the floor the box stands on.
    for (const SolidBox& box : source.solids) {
        float foot[12];
        BoxFootprint(box, cfg.cs * 0.5f, foot);
        rcMarkConvexPolyArea(&ctx, foot, 4, box.centre.y - box.halfExtents.y - cfg.ch,
                             box.centre.y + box.halfExtents.y + cfg.ch, RC_NULL_AREA, *chf);
    }
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return fail("keeping the agent radius from walls");
    if (!source.seeds.empty()) stats.seedsOnMesh = KeepReachable(*chf, source.seeds, settings);

    // 4. Regions (watershed: the best polygons for paths), contours, polygons.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("building regions");
    std::unique_ptr<rcContourSet, FreeContours> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("tracing contours");
    std::unique_ptr<rcPolyMesh, FreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building polygons");
    std::unique_ptr<rcPolyMeshDetail, FreeDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("building the height detail");
    if (pmesh->npolys == 0) {
        error = "nothing is walkable (check the surfaces' winding, the slope and the agent's height)";
        return false;
    }

    // 5. Detour's data.
    std::vector<unsigned short> flags(std::size_t(pmesh->npolys), kWalkableFlags);
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->areas[i] = kWalkableArea;
    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof params);
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = flags.data();
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* navData = nullptr;
    int navDataSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
        error = "the mesh is too large for one tile (" + std::to_string(pmesh->nverts) + " vertices)";
        return false;
    }
    data.assign(navData, navData + navDataSize);
    dtFree(navData);

    stats.polygons = pmesh->npolys;
    stats.milliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    return true;
}

}  // namespace engine
