#include "platform/navigation/nav_mesh_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/navigation/nav_mesh_snap.h"
#include "platform/navigation/nav_mesh_tiles.h"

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

// The agent in voxels, as every step of the build reads it.
struct VoxelAgent {
    int height = 0;  // clearance above a walkable span, cells of cellHeight
    int climb = 0;   // highest step; also the rasteriser's merge distance
};

VoxelAgent AgentInVoxels(const NavMeshSettings& settings) {
    VoxelAgent a;
    a.height = std::max(3, int(std::ceil(settings.agentHeight / settings.cellHeight)));  // 3: Recast's lower limit
    a.climb = int(std::floor(settings.agentClimb / settings.cellHeight));
    return a;
}

// Recast puts a flat surface at the top of the voxel it falls in, up to one
// cell height above the geometry. Starting the grid just under one cell
// below the lowest point puts the lowest floor (the usual ground) at its
// true height instead of a cell above it.
float GridBottom(float lowest, float cellHeight) { return lowest - cellHeight * 0.999f; }

// The flat triangle soup Recast reads: the source's triangles (walkable or
// not by slope) and the faces of every solid box (never walkable), less the
// faces whose voxels change nothing in the mesh. Rasterising is most of a
// build and its cost is the area of what it is given, so the horizontal
// faces that only repeat what is there are left out:
//  - a solid's top face, unless a walkable surface near it reaches above its
//    foot by more than a climb (a floor laid on it, a ledge beside it): the
//    solid's volume is cut out of the mesh, and in the columns its sides do
//    not cover the face is a lone span that only such a surface could meet;
//  - the underside of the ground: an unwalkable surface lying flat at the
//    level's lowest height has nothing under it to be a ceiling for, and the
//    top of the slab it closes is the floor;
//  - a solid's bottom face where it can matter to no walkable span (see
//    WhatTheBottomIs): a wall standing on the floor, a roof high above
//    every floor under it.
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
    const float* Vertex(int i) const { return &verts[std::size_t(i) * 3]; }

    // The triangles in rasterising order, cut into runs: a flat rectangle
    // along the grid's axes (a floor's top, a wall's foot) is two triangles
    // whose voxels are known without clipping them column by column.
    struct Run {
        int first = 0, count = 0;  // triangles
        bool rectangle = false;    // then count is 2, and:
        float x0 = 0, x1 = 0, z0 = 0, z1 = 0, y = 0;
    };
    std::vector<Run> runs;
    // Per solid of the source: whether its volume is to be cut out of the
    // mesh (one high over every walkable span near it holds none).
    std::vector<bool> cutOut;
};

// Whether triangles `t` and `t + 1` of `soup` are the two halves of one flat
// rectangle along the x and z axes, cut along a diagonal, of one area.
bool FlatRectangle(const Soup& soup, int t, Soup::Run& run) {
    if (soup.areas[std::size_t(t)] != soup.areas[std::size_t(t) + 1]) return false;
    const float* p[6];
    for (int k = 0; k < 6; ++k) p[k] = soup.Vertex(soup.tris[std::size_t(t) * 3 + std::size_t(k)]);
    float x0 = p[0][0], x1 = p[0][0], z0 = p[0][2], z1 = p[0][2];
    for (const float* v : p) {
        if (v[1] != p[0][1]) return false;
        x0 = std::min(x0, v[0]);
        x1 = std::max(x1, v[0]);
        z0 = std::min(z0, v[2]);
        z1 = std::max(z1, v[2]);
    }
    if (!(x0 < x1) || !(z0 < z1)) return false;
    // Each corner of a triangle is a corner of the rectangle (bit 0: at x1,
    // bit 1: at z1), the three of each triangle differ, and the two share
    // exactly two opposite ones (its diagonal).
    int corners[2] = {0, 0};
    for (int k = 0; k < 6; ++k) {
        const float* v = p[k];
        if ((v[0] != x0 && v[0] != x1) || (v[2] != z0 && v[2] != z1)) return false;
        corners[k / 3] |= 1 << ((v[0] == x1 ? 1 : 0) | (v[2] == z1 ? 2 : 0));
    }
    const int shared = corners[0] & corners[1];
    if (std::popcount(unsigned(corners[0])) != 3 || std::popcount(unsigned(corners[1])) != 3 ||
        (shared != 0b1001 && shared != 0b0110))
        return false;
    run = {t, 2, true, x0, x1, z0, z1, p[0][1]};
    return true;
}

void CutIntoRuns(Soup& soup) {
    soup.runs.clear();
    const int n = soup.TriangleCount();
    for (int t = 0; t < n;) {
        Soup::Run rect;
        if (t + 1 < n && FlatRectangle(soup, t, rect)) {
            soup.runs.push_back(rect);
            t += 2;
            continue;
        }
        if (soup.runs.empty() || soup.runs.back().rectangle) soup.runs.push_back({t, 0});
        ++soup.runs.back().count;
        ++t;
    }
}

// The spans the rasteriser gives a flat rectangle along the grid's axes:
// in every column it overlaps, one span at its height, worked out as the
// rasteriser does. False (nothing added) where an edge lies within a hair
// of a column's edge, where clipping would decide which columns it touches:
// the caller then rasterises its triangles.
bool AddRectangleSpans(rcContext& ctx, const Soup::Run& r, unsigned char area, int flagMergeThr, rcHeightfield& hf,
                       bool& failed) {
    failed = false;
    const float* bmin = hf.bmin;
    const float* bmax = hf.bmax;
    if (r.x0 > bmax[0] || r.x1 < bmin[0] || r.z0 > bmax[2] || r.z1 < bmin[2] || r.y > bmax[1] || r.y < bmin[1])
        return true;  // the rasteriser's own bounds test: outside
    const float ics = 1.0f / hf.cs, ich = 1.0f / hf.ch;
    constexpr float kHair = 5e-4f;  // of a column
    int cells[4];
    const float edges[4] = {(r.x0 - bmin[0]) * ics, (r.x1 - bmin[0]) * ics, (r.z0 - bmin[2]) * ics,
                            (r.z1 - bmin[2]) * ics};
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(edges[i] - std::round(edges[i])) < kHair) return false;
        cells[i] = int(std::floor(edges[i]));
    }
    const int x0 = std::max(cells[0], 0), x1 = std::min(cells[1], hf.width - 1);
    const int z0 = std::max(cells[2], 0), z1 = std::min(cells[3], hf.height - 1);
    float smin = r.y - bmin[1], smax = smin;
    const float by = bmax[1] - bmin[1];
    if (smax < 0.0f || smin > by) return true;
    smin = std::max(smin, 0.0f);
    smax = std::min(smax, by);
    const auto low = static_cast<unsigned short>(rcClamp(int(std::floor(smin * ich)), 0, RC_SPAN_MAX_HEIGHT));
    const auto high = static_cast<unsigned short>(rcClamp(int(std::ceil(smax * ich)), int(low) + 1, RC_SPAN_MAX_HEIGHT));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!rcAddSpan(&ctx, hf, x, z, low, high, area, flagMergeThr)) {
                failed = true;
                return true;
            }
    return true;
}

// Voxelises the whole soup into `hf`, run by run in the soup's order (the
// rasteriser merges spans in the order it meets them).
bool RasteriseSoup(rcContext& ctx, const Soup& soup, bool rectanglesAsSpans, int flagMergeThr, rcHeightfield& hf) {
    for (const Soup::Run& run : soup.runs) {
        if (run.rectangle && rectanglesAsSpans) {
            bool failed = false;
            if (AddRectangleSpans(ctx, run, soup.areas[std::size_t(run.first)], flagMergeThr, hf, failed)) {
                if (failed) return false;
                continue;
            }
        }
        if (!rcRasterizeTriangles(&ctx, soup.verts.data(), soup.VertexCount(), &soup.tris[std::size_t(run.first) * 3],
                                  &soup.areas[std::size_t(run.first)], run.count, hf, flagMergeThr))
            return false;
    }
    return true;
}

// The voxel rows (Recast's span bottom and top) a flat face at height `y`
// is rasterised into, with the rasteriser's own arithmetic.
struct SpanRows {
    int low = 0, high = 0;
    bool operator==(const SpanRows&) const = default;
};
// `slack` (in rows) widens the rows up and down by that much.
SpanRows FlatSpan(float y, float gridBottom, float cellHeight, float slack = 0) {
    const float ich = 1.0f / cellHeight;
    const float at = (y - gridBottom) * ich;
    const int low = int(std::floor(at - slack));
    return {low, std::max(int(std::ceil(at + slack)), low + 1)};
}

// What the bottom faces' rule needs to know of each face in the soup: where
// it lies seen from above, the voxel rows it reaches, and whether an agent
// could stand on it.
struct FaceBounds {
    float x0, x1, z0, z1;
    SpanRows rows;  // of its lowest and highest point
    bool walkable;
    bool flat;
};

FaceBounds BoundsOf(std::initializer_list<const float*> corners, bool walkable, float gridBottom, float cellHeight) {
    FaceBounds f{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), {}, walkable, true};
    float low = std::numeric_limits<float>::max(), high = -low;
    for (const float* p : corners) {
        f.x0 = std::min(f.x0, p[0]);
        f.x1 = std::max(f.x1, p[0]);
        f.z0 = std::min(f.z0, p[2]);
        f.z1 = std::max(f.z1, p[2]);
        f.flat = f.flat && p[1] == (*corners.begin())[1];
        low = std::min(low, p[1]);
        high = std::max(high, p[1]);
    }
    // Clipped to a column, a sloping face's corners are interpolated and
    // may round a few float steps past its lowest or highest point (and so
    // into the next row); a flat face's are exact.
    const float slack = f.flat ? 0 : 1e-4f;
    f.rows = {FlatSpan(low, gridBottom, cellHeight, slack).low, FlatSpan(high, gridBottom, cellHeight, slack).high};
    return f;
}

// Whether an upright solid's bottom face can be left out with every span an
// agent could stand on exactly as it would be. The face lies inside the
// solid's own footprint, whose columns are cut out from its bottom (less a
// cell) up; in them it only adds a span at its height, merged into whatever
// touches it. So it matters only as a ceiling, to the walkable spans in
// those columns and their neighbours (the filters look one column across),
// and it can go when every walkable surface within two columns of it is
//  - a flat floor in the same voxel row: merged into the floor's own span,
//    the face adds nothing (a wall standing on the floor); or
//  - far enough below: a walkable span's top is its surface's, or that of a
//    face reaching at most a climb above it (the rasteriser merges such
//    spans as walkable, and so does the low-obstacle filter), and so on up;
//    every span top a filter or a neighbour link compares with a walkable
//    span's lies in that chain too (or more than a climb above it, where no
//    test depends on the room above it). A ceiling more than the agent's
//    height above the chain's top leaves every test as it would be with
//    open sky (a roof over the floors).
// Anything else (a low ceiling, a floor above or beside it at another
// height, a ramp) keeps it. A turned box is kept whole: its corner columns
// may lie outside what is cut out.
// The faces filed by where they lie seen from above, in squares of a few
// metres, so that finding those near a solid looks at a few squares and
// not at the whole level.
class FaceIndex {
public:
    explicit FaceIndex(const std::vector<FaceBounds>& faces) : faces_(faces), seen_(faces.size(), 0) {
        if (faces.empty()) return;
        x0_ = faces[0].x0;
        z0_ = faces[0].z0;
        float x1 = faces[0].x1, z1 = faces[0].z1;
        for (const FaceBounds& f : faces) {
            x0_ = std::min(x0_, f.x0);
            z0_ = std::min(z0_, f.z0);
            x1 = std::max(x1, f.x1);
            z1 = std::max(z1, f.z1);
        }
        columns_ = std::clamp(int((x1 - x0_) / kSquare) + 1, 1, kMostSquares);
        rows_ = std::clamp(int((z1 - z0_) / kSquare) + 1, 1, kMostSquares);
        squares_.resize(std::size_t(columns_ * rows_));
        for (std::size_t i = 0; i < faces.size(); ++i)
            ForSquares(faces[i].x0, faces[i].x1, faces[i].z0, faces[i].z1,
                       [&](std::vector<std::uint32_t>& square) { square.push_back(std::uint32_t(i)); });
    }

    // Calls `each` once with every face but `skip` whose bounds meet the
    // rectangle (x0, z0)-(x1, z1).
    template <class F> void Near(float x0, float x1, float z0, float z1, std::size_t skip, F&& each) {
        ++stamp_;
        ForSquares(x0, x1, z0, z1, [&](const std::vector<std::uint32_t>& square) {
            for (std::uint32_t i : square) {
                if (seen_[i] == stamp_) continue;
                seen_[i] = stamp_;
                const FaceBounds& f = faces_[i];
                if (f.x1 < x0 || f.x0 > x1 || f.z1 < z0 || f.z0 > z1 || i == skip) continue;
                each(f);
            }
        });
    }

private:
    static constexpr float kSquare = 4.0f;  // m
    static constexpr int kMostSquares = 1024;
    template <class F> void ForSquares(float x0, float x1, float z0, float z1, F&& each) {
        const auto at = [](float v, float from, int count) {
            return std::clamp(int(std::floor((v - from) / kSquare)), 0, count - 1);
        };
        if (squares_.empty()) return;
        for (int r = at(z0, z0_, rows_), r1 = at(z1, z0_, rows_); r <= r1; ++r)
            for (int c = at(x0, x0_, columns_), c1 = at(x1, x0_, columns_); c <= c1; ++c)
                each(squares_[std::size_t(r * columns_ + c)]);
    }
    const std::vector<FaceBounds>& faces_;
    std::vector<std::vector<std::uint32_t>> squares_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
    float x0_ = 0, z0_ = 0;
    int columns_ = 0, rows_ = 0;
};

// Calls `each` with every face but `skip` whose bounds come within two
// columns of `box`'s footprint (the filters look one column across).
template <class F> void ForFacesNear(const SolidBox& box, FaceIndex& faces, std::size_t skip, float cellSize, F&& each) {
    float foot[12];
    BoxFootprint(box, 2 * cellSize, foot);
    float x0 = foot[0], x1 = foot[0], z0 = foot[2], z1 = foot[2];
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, foot[i * 3]);
        x1 = std::max(x1, foot[i * 3]);
        z0 = std::min(z0, foot[i * 3 + 2]);
        z1 = std::max(z1, foot[i * 3 + 2]);
    }
    faces.Near(x0, x1, z0, z1, skip, each);
}

// See the soup: whether a solid's top face can be left out.
bool TopChangesNothing(const SolidBox& box, FaceIndex& faces, float gridBottom,
                       const NavMeshSettings& settings, const VoxelAgent& agent) {
    const SpanRows foot = FlatSpan(box.centre.y - box.halfExtents.y, gridBottom, settings.cellHeight);
    bool above = false;
    ForFacesNear(box, faces, std::numeric_limits<std::size_t>::max(), settings.cellSize,
                 [&](const FaceBounds& f) { above = above || (f.walkable && f.rows.high > foot.high + agent.climb); });
    return !above;
}

// What a solid's bottom face is to the walkable spans near it (see the
// soup and the rule above).
enum class Bottom {
    Counts,
    OnTheFloor,  // in the row of every walkable surface near it
    // over every walkable span near it by more than the agent's height: no
    // walkable span lies in the solid's volume either, so cutting it out of
    // the mesh changes nothing
    HighOverAll,
};

Bottom WhatTheBottomIs(const SolidBox& box, FaceIndex& faces, std::size_t bottomFace, float gridBottom,
                       const NavMeshSettings& settings, const VoxelAgent& agent, std::vector<int>& tops) {
    if (box.yaw != 0) return Bottom::Counts;
    const SpanRows bottom = FlatSpan(box.centre.y - box.halfExtents.y, gridBottom, settings.cellHeight);
    // The highest a walkable span near the face can reach: from the tops of
    // the walkable surfaces up, a climb at a time over the tops of any face.
    int reach = std::numeric_limits<int>::min();
    bool anyFar = false;
    tops.clear();
    ForFacesNear(box, faces, bottomFace, settings.cellSize, [&](const FaceBounds& f) {
        if (!f.walkable) {
            tops.push_back(f.rows.high);
        } else if (!(f.flat && f.rows == bottom)) {
            anyFar = true;
            reach = std::max(reach, f.rows.high);
        }
    });
    if (!anyFar) return Bottom::OnTheFloor;
    std::sort(tops.begin(), tops.end());
    for (int top : tops)
        if (top > reach && top <= reach + agent.climb) reach = top;
    return bottom.low - reach > std::max(agent.height, agent.climb) ? Bottom::HighOverAll : Bottom::Counts;
}

bool MakeSoup(const NavMeshSource& source, const NavMeshSettings& settings, const NavMeshBuildOptions& options,
              BuildContext& ctx, Soup& soup, std::string& error) {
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
    // Each box's eight corners: its bottom four, then its top four.
    const int boxesFrom = soup.VertexCount();
    for (const SolidBox& box : source.solids) {
        float foot[12];
        BoxFootprint(box, 0, foot);
        for (int level = 0; level < 2; ++level)
            for (int i = 0; i < 4; ++i)
                soup.Add({foot[i * 3], box.centre.y + (level ? box.halfExtents.y : -box.halfExtents.y), foot[i * 3 + 2]});
    }
    float bmin[3], bmax[3];
    rcCalcBounds(soup.verts.data(), soup.VertexCount(), bmin, bmax);
    const float gridBottom = GridBottom(bmin[1], settings.cellHeight);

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
        if (options.skipFacesThatChangeNothing && areas[t] == RC_NULL_AREA && atTheBottom(&tris[t * 3])) continue;
        soup.tris.insert(soup.tris.end(), &tris[t * 3], &tris[t * 3] + 3);
        soup.areas.push_back(areas[t]);
    }

    // Box faces as quads of two triangles: the bottom where it counts, the
    // four sides, and the top (left out, above). Winding does not matter,
    // they are obstacles either way.
    static constexpr int kQuads[6][4] = {{0, 1, 2, 3}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    std::vector<FaceBounds> faces;
    faces.reserve(soup.areas.size() + source.solids.size() * 5);
    for (std::size_t t = 0; t < soup.areas.size(); ++t)
        faces.push_back(BoundsOf({soup.Vertex(soup.tris[t * 3]), soup.Vertex(soup.tris[t * 3 + 1]),
                                  soup.Vertex(soup.tris[t * 3 + 2])},
                                 soup.areas[t] != RC_NULL_AREA, gridBottom, settings.cellHeight));
    std::vector<std::size_t> bottomOf(source.solids.size());
    for (std::size_t i = 0; i < source.solids.size(); ++i) {
        const int base = boxesFrom + int(i) * 8;
        bottomOf[i] = faces.size();
        for (const auto* q = kQuads; q != kQuads + 5; ++q)
            faces.push_back(BoundsOf({soup.Vertex(base + (*q)[0]), soup.Vertex(base + (*q)[1]),
                                      soup.Vertex(base + (*q)[2]), soup.Vertex(base + (*q)[3])},
                                     false, gridBottom, settings.cellHeight));
    }
    const VoxelAgent agent = AgentInVoxels(settings);
    FaceIndex index(faces);
    std::vector<int> tops;
    for (std::size_t i = 0; i < source.solids.size(); ++i) {
        const int base = boxesFrom + int(i) * 8;
        const SolidBox& box = source.solids[i];
        const bool skip = options.skipFacesThatChangeNothing;
        const Bottom bottom =
            skip ? WhatTheBottomIs(box, index, bottomOf[i], gridBottom, settings, agent, tops) : Bottom::Counts;
        const bool keepBottom = bottom == Bottom::Counts;
        soup.cutOut.push_back(bottom != Bottom::HighOverAll);
        const bool keepTop = !skip || !TopChangesNothing(box, index, gridBottom, settings, agent);
        for (std::size_t q = keepBottom ? 0 : 1; q < (keepTop ? 6 : 5); ++q) {
            const int* quad = kQuads[q];
            const int tri[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
            for (int t : tri) soup.tris.push_back(base + t);
            soup.areas.push_back(RC_NULL_AREA);
            soup.areas.push_back(RC_NULL_AREA);
        }
    }
    CutIntoRuns(soup);
    return true;
}

// The size of a tile (voxel columns along x and z). Tiles are built on
// worker threads, each with a border of its neighbours' voxels; smaller
// tiles share out better and cost more border.
constexpr int kTileCells = 96;

// How far the grid is moved off the geometry's round measures, as a part of
// the cell size (see BuildNavMeshData); far above float rounding over a
// level's size, far below anything the mesh shows.
constexpr float kEdgeNudge = 1e-3f;

// The grid of tiles over a level and the Recast settings every tile shares.
struct Layout {
    rcConfig cfg;  // the level's: its bounds and grid size, no border
    int tilesX = 0, tilesZ = 0;
    int border = 0;  // voxel columns around each tile
};

// One tile's build: Recast's polygons and their height detail, kept until
// the reachable ones are known, and Detour's data of what is kept.
struct Tile {
    int x = 0, z = 0;
    std::unique_ptr<rcPolyMesh, FreePolyMesh> polys;
    std::unique_ptr<rcPolyMeshDetail, FreeDetail> detail;
    std::vector<unsigned char> data;  // empty: nothing walkable in the tile
    std::string error;
};

// Voxelises, filters and cuts one tile of the level into polygons.
bool BuildTile(const Soup& soup, const NavMeshSource& source, const Layout& layout, const NavMeshBuildOptions& options,
               Tile& tile) {
    BuildContext ctx;
    const auto fail = [&](const char* step) {
        tile.error = std::string(step) + " failed" + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
        return false;
    };
    rcConfig cfg = layout.cfg;
    cfg.borderSize = layout.border;
    cfg.width = cfg.height = kTileCells + 2 * layout.border;
    cfg.bmin[0] = layout.cfg.bmin[0] + float(tile.x * kTileCells - layout.border) * cfg.cs;
    cfg.bmin[2] = layout.cfg.bmin[2] + float(tile.z * kTileCells - layout.border) * cfg.cs;
    cfg.bmax[0] = cfg.bmin[0] + float(cfg.width) * cfg.cs;
    cfg.bmax[2] = cfg.bmin[2] + float(cfg.height) * cfg.cs;

    // 1. Voxelise the surfaces (Recast passes over triangles outside the tile).
    std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("creating the voxel grid");
    if (!RasteriseSoup(ctx, soup, options.rectanglesAsSpans, cfg.walkableClimb, *solid))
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
    for (std::size_t i = 0; i < source.solids.size(); ++i) {
        if (!soup.cutOut[i]) continue;
        const SolidBox& box = source.solids[i];
        float foot[12];
        BoxFootprint(box, cfg.cs * 0.5f, foot);
        rcMarkConvexPolyArea(&ctx, foot, 4, box.centre.y - box.halfExtents.y - cfg.ch,
                             box.centre.y + box.halfExtents.y + cfg.ch, RC_NULL_AREA, *chf);
    }
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return fail("keeping the agent radius from walls");

    // 4. Regions, contours, polygons. Regions by layers: in tiles of this
    //    size they make polygons as good as a watershed's, with no distance
    //    field to build first (a third less work a tile).
    if (!rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) return fail("building regions");
    std::unique_ptr<rcContourSet, FreeContours> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("tracing contours");
    tile.polys.reset(rcAllocPolyMesh());
    if (!tile.polys || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *tile.polys)) return fail("building polygons");
    tile.detail.reset(rcAllocPolyMeshDetail());
    if (!tile.detail ||
        !rcBuildPolyMeshDetail(&ctx, *tile.polys, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *tile.detail))
        return fail("building the height detail");
    return true;
}

// Detour's data of a tile's polygons (none: no data).
bool MakeTileData(const NavMeshSettings& settings, const Layout& layout, Tile& tile) {
    tile.data.clear();
    const rcPolyMesh& pmesh = *tile.polys;
    if (pmesh.npolys == 0) return true;
    std::vector<unsigned short> flags(std::size_t(pmesh.npolys), kWalkableFlags);
    std::vector<unsigned char> areas(std::size_t(pmesh.npolys), kWalkableArea);
    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof params);
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = areas.data();
    params.polyFlags = flags.data();
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = tile.detail->meshes;
    params.detailVerts = tile.detail->verts;
    params.detailVertsCount = tile.detail->nverts;
    params.detailTris = tile.detail->tris;
    params.detailTriCount = tile.detail->ntris;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentClimb;
    params.tileX = tile.x;
    params.tileY = tile.z;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    params.cs = layout.cfg.cs;
    params.ch = layout.cfg.ch;
    params.buildBvTree = true;
    unsigned char* navData = nullptr;
    int navDataSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
        tile.error = "a tile's mesh is too large (" + std::to_string(pmesh.nverts) + " vertices)";
        return false;
    }
    tile.data.assign(navData, navData + navDataSize);
    dtFree(navData);
    return true;
}

// Builds every tile, on the calling thread and on workers; the tiles come
// out the same whichever thread builds which.
void BuildTiles(const Soup& soup, const NavMeshSource& source, const NavMeshSettings& settings, const Layout& layout,
                const NavMeshBuildOptions& options, std::vector<Tile>& tiles) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < tiles.size(); i = next++)
            if (BuildTile(soup, source, layout, options, tiles[i])) MakeTileData(settings, layout, tiles[i]);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>(tiles.size(), cores) - 1;
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: fewer hands, the same tiles
        }
    }
    work();
    for (std::thread& w : workers) w.join();
}

// The polygons an agent can walk to from a seed (over the links between
// them, across tiles), as one flag per polygon of each tile. The number of
// seeds that stood on the mesh: 0 marks nothing.
int ReachablePolygons(const std::vector<Tile>& tiles, const NavTileGrid& grid, const std::vector<Vector3>& seeds,
                      const NavMeshSettings& settings, std::vector<std::vector<unsigned char>>& reached,
                      std::string& error) {
    dtNavMeshParams params;
    std::memcpy(params.orig, grid.origin, sizeof params.orig);
    params.tileWidth = params.tileHeight = grid.tileSize;
    params.maxTiles = grid.maxTiles;
    params.maxPolys = grid.maxPolygons;
    dtNavMesh mesh;
    dtNavMeshQuery query;
    if (dtStatusFailed(mesh.init(&params))) {
        error = "the level has too many tiles or polygons for one mesh";
        return -1;
    }
    // Tile i of `tiles` is the one whose data Detour holds at `index[i]`.
    std::vector<int> index(tiles.size(), -1);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].data.empty()) continue;
        // Flags 0: the tile's own vector keeps the data.
        dtTileRef ref = 0;
        if (dtStatusFailed(mesh.addTile(const_cast<unsigned char*>(tiles[i].data.data()), int(tiles[i].data.size()),
                                        0, 0, &ref))) {
            error = "a tile could not be joined to the mesh";
            return -1;
        }
        index[i] = int(mesh.decodePolyIdTile(ref));
    }
    if (dtStatusFailed(query.init(&mesh, 64))) {
        error = "the mesh could not be searched";
        return -1;
    }
    std::vector<int> tileOf(std::size_t(grid.maxTiles), -1);  // Detour's tile index -> ours
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (index[i] >= 0) tileOf[std::size_t(index[i])] = int(i);
    reached.assign(tiles.size(), {});
    for (std::size_t i = 0; i < tiles.size(); ++i)
        reached[i].assign(tiles[i].polys ? std::size_t(tiles[i].polys->npolys) : 0, 0);

    dtQueryFilter filter;
    const float side = std::max(1.0f, 2.0f * settings.agentRadius);
    const float reach[3] = {side, settings.agentHeight, side};
    std::vector<dtPolyRef> open;
    const auto visit = [&](dtPolyRef ref) {
        unsigned int salt = 0, it = 0, ip = 0;
        mesh.decodePolyId(ref, salt, it, ip);
        unsigned char& seen = reached[std::size_t(tileOf[it])][ip];
        if (seen) return;
        seen = 1;
        open.push_back(ref);
    };
    int onMesh = 0;
    for (const Vector3& seed : seeds) {
        float at[3];
        const dtPolyRef ref = SnapToMesh(query, filter, &seed.x, reach, at);
        if (!ref) continue;
        ++onMesh;
        visit(ref);
    }
    while (!open.empty()) {
        const dtPolyRef ref = open.back();
        open.pop_back();
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
            if (tile->links[k].ref) visit(tile->links[k].ref);
    }
    return onMesh;
}

// Drops the polygons of a tile that `keep` does not flag (an agent cannot
// reach them, so none links to a kept one) and makes its data again.
bool KeepPolygons(const NavMeshSettings& settings, const Layout& layout, const std::vector<unsigned char>& keep,
                  Tile& tile) {
    rcPolyMesh& pmesh = *tile.polys;
    rcPolyMeshDetail& dmesh = *tile.detail;
    const int nvp = pmesh.nvp;
    std::vector<unsigned short> renumber(std::size_t(pmesh.npolys), RC_MESH_NULL_IDX);
    int kept = 0;
    for (int i = 0; i < pmesh.npolys; ++i)
        if (keep[std::size_t(i)]) renumber[std::size_t(i)] = static_cast<unsigned short>(kept++);
    for (int i = 0; i < pmesh.npolys; ++i) {
        const int to = renumber[std::size_t(i)];
        if (to == RC_MESH_NULL_IDX) continue;
        unsigned short* p = &pmesh.polys[i * 2 * nvp];
        // The second half: each edge's neighbour, or a tile side (top bit
        // set), or none.
        for (int j = nvp; j < 2 * nvp; ++j)
            if (p[j] != RC_MESH_NULL_IDX && !(p[j] & 0x8000)) p[j] = renumber[p[j]];
        std::memmove(&pmesh.polys[to * 2 * nvp], p, sizeof(unsigned short) * std::size_t(2 * nvp));
        pmesh.regs[to] = pmesh.regs[i];
        pmesh.flags[to] = pmesh.flags[i];
        pmesh.areas[to] = pmesh.areas[i];
        std::memmove(&dmesh.meshes[to * 4], &dmesh.meshes[i * 4], sizeof(unsigned int) * 4);
    }
    pmesh.npolys = kept;
    dmesh.nmeshes = kept;
    return MakeTileData(settings, layout, tile);
}

}  // namespace

bool BuildNavMeshData(const NavMeshSource& source, const NavMeshSettings& settings, std::vector<unsigned char>& data,
                      NavMeshBuildStats& stats, std::string& error, const NavMeshBuildOptions& options) {
    auto started = std::chrono::steady_clock::now();
    data.clear();
    stats = {};
    if (source.indices.empty()) {
        error = "no surfaces to walk on";
        return false;
    }
    BuildContext ctx;
    Soup soup;
    if (!MakeSoup(source, settings, options, ctx, soup, error)) return false;

    Layout layout;
    rcConfig& cfg = layout.cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.agentSlope;
    const VoxelAgent agent = AgentInVoxels(settings);
    cfg.walkableHeight = agent.height;
    cfg.walkableClimb = agent.climb;
    cfg.walkableRadius = int(std::ceil(settings.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;  // cells: smaller islands are dropped
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    rcCalcBounds(soup.verts.data(), soup.VertexCount(), cfg.bmin, cfg.bmax);
    cfg.bmin[1] = GridBottom(cfg.bmin[1], cfg.ch);
    // Levels are laid out in round measures, so walls lie on voxel edges,
    // and each tile works out its edges from its own corner: rounding then
    // puts a wall in the column on one side of its edge in one tile and on
    // the other side in the next (a gap a voxel narrower). Moving the grid
    // a fraction of a millimetre puts every such face clearly inside one
    // column, the same in every tile.
    cfg.bmin[0] -= cfg.cs * kEdgeNudge;
    cfg.bmin[2] -= cfg.cs * kEdgeNudge;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    stats.gridWidth = cfg.width;
    stats.gridDepth = cfg.height;
    if (cfg.width <= 0 || cfg.height <= 0 || (long long)cfg.width * cfg.height > kMaxColumns) {
        error = "the level is " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                " cells; use a larger cell size";
        return false;
    }
    // The border lets each tile's filters and erosion see as far as they
    // look from its edge (the agent radius and a little), so that tiles
    // meet where their neighbours' polygons do.
    layout.border = cfg.walkableRadius + 3;
    layout.tilesX = (cfg.width + kTileCells - 1) / kTileCells;
    layout.tilesZ = (cfg.height + kTileCells - 1) / kTileCells;

    std::vector<Tile> tiles(std::size_t(layout.tilesX * layout.tilesZ));
    for (int z = 0; z < layout.tilesZ; ++z)
        for (int x = 0; x < layout.tilesX; ++x) {
            tiles[std::size_t(x + z * layout.tilesX)].x = x;
            tiles[std::size_t(x + z * layout.tilesX)].z = z;
        }
    BuildTiles(soup, source, settings, layout, options, tiles);
    int maxPolygons = 1;
    for (const Tile& t : tiles) {
        if (!t.error.empty()) {
            error = t.error;
            return false;
        }
        maxPolygons = std::max(maxPolygons, t.polys->npolys);
    }

    NavTileGrid grid;
    rcVcopy(grid.origin, cfg.bmin);
    grid.tileSize = float(kTileCells) * cfg.cs;
    grid.maxTiles = int(tiles.size());
    grid.maxPolygons = maxPolygons;

    // 5. Keep what the walkers can reach from where they stand.
    if (!source.seeds.empty()) {
        std::vector<std::vector<unsigned char>> reached;
        stats.seedsOnMesh = ReachablePolygons(tiles, grid, source.seeds, settings, reached, error);
        if (stats.seedsOnMesh < 0) return false;
        for (std::size_t i = 0; stats.seedsOnMesh > 0 && i < tiles.size(); ++i)
            if (std::count(reached[i].begin(), reached[i].end(), 1) != std::ptrdiff_t(reached[i].size()) &&
                !KeepPolygons(settings, layout, reached[i], tiles[i])) {
                error = tiles[i].error;
                return false;
            }
    }

    std::vector<std::vector<unsigned char>> kept;
    for (Tile& t : tiles) {
        if (t.data.empty()) continue;
        stats.polygons += t.polys->npolys;
        kept.push_back(std::move(t.data));
    }
    if (stats.polygons == 0) {
        error = "nothing is walkable (check the surfaces' winding, the slope and the agent's height)";
        return false;
    }
    PackNavTiles(grid, kept, data);
    stats.milliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    return true;
}

}  // namespace engine
