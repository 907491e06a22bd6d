#include "platform/navigation/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>

#include "platform/navigation/nav_mesh_snap.h"
#include "platform/navigation/nav_mesh_tiles.h"

namespace engine {

namespace {

// Search nodes of one path query: bounds how much of the mesh one search
// may explore (a 60 m maze uses a few hundred).
constexpr int kMaxSearchNodes = 4096;
// Corners kept per steering look-ahead.
constexpr int kMaxLookAhead = 8;

std::atomic<std::uint64_t> g_lastMeshId{0};

inline const float* In(const Vector3& v) { return &v.x; }
inline Vector3 Out(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// ---- NavPath ---------------------------------------------------------------

NavPath::NavPath() {
    corners_.reserve(NavMesh::kMaxPathCorners);
    polygons_.reserve(NavMesh::kMaxPathPolygons);
}

float NavPath::Length() const {
    float sum = 0;
    for (std::size_t i = 1; i < corners_.size(); ++i) sum += Distance(corners_[i - 1], corners_[i]);
    return sum;
}

void NavPath::Clear() {
    status_ = PathStatus::Invalid;
    corners_.clear();
    polygons_.clear();
    requestedEnd_ = VectorZero();
    meshId_ = 0;
}

// ---- NavMesh ---------------------------------------------------------------

namespace {

// The polygon nearest a point among those inside a box around it, by
// Detour's own measure (a polygon under or over the point within the climb
// counts as on it). Detour's nearest-polygon query weighs every polygon
// whose bounds touch the box and may answer with a point well outside it:
// a snap to a place metres away, which an agent then walks to.
class NearestInBox final : public dtPolyQuery {
public:
    NearestInBox(const dtNavMeshQuery& query, const float* centre, const float* half)
        : query_(query), centre_(centre), half_(half) {}
    void process(const dtMeshTile* tile, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float at[3];
            bool over = false;
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], centre_, at, &over))) continue;
            float diff[3];
            dtVsub(diff, centre_, at);
            if (std::fabs(diff[0]) > half_[0] || std::fabs(diff[1]) > half_[1] || std::fabs(diff[2]) > half_[2])
                continue;
            float d = dtVlenSqr(diff);
            if (over) {
                const float above = std::fabs(diff[1]) - tile->header->walkableClimb;
                d = above > 0 ? above * above : 0;
            }
            if (ref && d >= best_) continue;
            best_ = d;
            dtVcopy(point, at);
            ref = refs[i];
        }
    }
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};

private:
    const dtNavMeshQuery& query_;
    const float* centre_;
    const float* half_;
    float best_ = 0;
};

}  // namespace


unsigned int SnapToMesh(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* centre,
                        const float* half, float* out) {
    NearestInBox nearest(query, centre, half);
    if (dtStatusFailed(query.queryPolygons(centre, half, &filter, &nearest)) || !nearest.ref) return 0;
    dtVcopy(out, nearest.point);
    return nearest.ref;
}

struct NavMesh::Impl {
    // Declared first so it outlives the mesh that points into it.
    std::vector<unsigned char> data;
    dtNavMesh mesh;
    dtNavMeshQuery query;
    dtQueryFilter filter;  // every polygon of every area
    float reach[3] = {1, 2, 1};
    // Scratch of the path queries (main thread only).
    dtPolyRef polys[kMaxPathPolygons];
    float corners[kMaxPathCorners * 3];

    dtPolyRef SnapRef(const float* pos, float* out) const { return SnapToMesh(query, filter, pos, reach, out); }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

std::shared_ptr<NavMesh> NavMesh::Build(const NavMeshSource& source, const NavMeshSettings& settings,
                                        std::string* error) {
    std::shared_ptr<NavMesh> m(new NavMesh());
    std::string why;
    if (!BuildNavMeshData(source, settings, m->impl_->data, m->stats_, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return m->Init(settings, false, error) ? m : nullptr;
}

std::shared_ptr<NavMesh> NavMesh::FromData(std::vector<unsigned char> data, const NavMeshSettings& settings,
                                           std::string* error) {
    std::shared_ptr<NavMesh> m(new NavMesh());
    m->impl_->data = std::move(data);
    if (!m->Init(settings, true, error)) return nullptr;
    const dtNavMesh& mesh = m->impl_->mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t)
        if (const dtMeshTile* tile = mesh.getTile(t); tile && tile->header) m->stats_.polygons += tile->header->polyCount;
    return m;
}

namespace {

// Detour trusts a tile's data wholly: it reads in place whatever the
// header's counts, the polygons' corner and neighbour indices, the height
// detail's ranges and the search tree's indices say. So before it reads
// any of it, check that the counts describe exactly the bytes there are
// and that every index points inside what it indexes. The build makes
// ground polygons only, each with its own height detail, and no off-mesh
// links; anything else is damage.
bool TileDataIsWhole(const unsigned char* data, std::size_t dataSize) {
    if (dataSize < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    for (int n : {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                  h.bvNodeCount, h.offMeshConCount})
        if (n < 0 || n > (1 << 24)) return false;
    if (h.polyCount < 1 || h.maxLinkCount < 1 || h.detailMeshCount != h.polyCount || h.offMeshConCount != 0 ||
        h.offMeshBase != h.polyCount)
        return false;
    // Every place on the mesh lies within this of the origin (the build's
    // grid is at most a few kilometres across): Detour squares distances
    // between them, and one that overflows leaves its nearest-edge search
    // with no edge at all.
    constexpr float kFarthest = 1e6f;
    const auto near = [](float v) { return std::fabs(v) <= kFarthest; };  // false for NaN too
    for (float v : {h.bmin[0], h.bmin[1], h.bmin[2], h.bmax[0], h.bmax[1], h.bmax[2], h.walkableHeight,
                    h.walkableRadius, h.walkableClimb, h.bvQuantFactor})
        if (!near(v)) return false;
    // Where each part starts (Detour's own layout, each part 4-byte aligned).
    const auto part = [](std::size_t bytes) { return std::size_t(dtAlign4(int(bytes))); };
    const std::size_t vertsAt = part(sizeof(dtMeshHeader));
    const std::size_t polysAt = vertsAt + part(sizeof(float) * 3 * std::size_t(h.vertCount));
    const std::size_t linksAt = polysAt + part(sizeof(dtPoly) * std::size_t(h.polyCount));
    const std::size_t detailAt = linksAt + part(sizeof(dtLink) * std::size_t(h.maxLinkCount));
    const std::size_t detailVertsAt = detailAt + part(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount));
    const std::size_t detailTrisAt = detailVertsAt + part(sizeof(float) * 3 * std::size_t(h.detailVertCount));
    const std::size_t treeAt = detailTrisAt + part(4 * std::size_t(h.detailTriCount));
    const std::size_t end = treeAt + part(sizeof(dtBVNode) * std::size_t(h.bvNodeCount));
    if (end != dataSize) return false;
    const auto allNear = [&](std::size_t at, int count) {
        for (int i = 0; i < count * 3; ++i) {
            float v;
            std::memcpy(&v, data + at + std::size_t(i) * sizeof v, sizeof v);
            if (!near(v)) return false;
        }
        return true;
    };
    if (!allNear(vertsAt, h.vertCount) || !allNear(detailVertsAt, h.detailVertCount)) return false;
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly poly;
        std::memcpy(&poly, data + polysAt + std::size_t(i) * sizeof(dtPoly), sizeof poly);
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.getType() != DT_POLYTYPE_GROUND)
            return false;
        for (int v = 0; v < poly.vertCount; ++v) {
            if (poly.verts[v] >= h.vertCount) return false;
            // A neighbour: none, across a tile side (the flag and a side),
            // or one of this tile's polygons, counted from 1.
            const unsigned short n = poly.neis[v];
            if (n != 0 && !(n & DT_EXT_LINK) && n > h.polyCount) return false;
        }
        dtPolyDetail detail;
        std::memcpy(&detail, data + detailAt + std::size_t(i) * sizeof(dtPolyDetail), sizeof detail);
        // At least one triangle: Detour's height and nearest-edge searches
        // take their answer from one.
        if (detail.triCount == 0 || std::size_t(detail.vertBase) + detail.vertCount > std::size_t(h.detailVertCount) ||
            std::size_t(detail.triBase) + detail.triCount > std::size_t(h.detailTriCount))
            return false;
        // A detail triangle's corner: one of the polygon's, then its own.
        // Its fourth byte flags which of its edges lie on the polygon's
        // outline; the nearest point from outside is taken on those, so
        // there must be one.
        bool outline = false;
        for (unsigned t = 0; t < detail.triCount; ++t) {
            const unsigned char* tri = data + detailTrisAt + (std::size_t(detail.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= poly.vertCount + detail.vertCount) return false;
            for (int edge = 0; edge < 3; ++edge)
                outline = outline || (dtGetDetailTriEdgeFlags(tri[3], edge) & DT_DETAIL_EDGE_BOUNDARY) != 0;
        }
        if (!outline) return false;
    }
    // The search tree: a leaf names a polygon; any other node how many
    // nodes to skip, which must stay inside the tree.
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, data + treeAt + std::size_t(i) * sizeof(dtBVNode), sizeof node);
        if (node.i >= h.polyCount || node.i < -(h.bvNodeCount - i)) return false;
    }
    return true;
}

// Detour's walks over a mesh (a ray along it, a corridor's shortcuts) step
// from polygon to polygon across the edge they leave by, with no bound on
// the steps: they end because the build's polygons are convex, all wound
// the same way, lie inside their tile, and meet a neighbour along the same
// edge from the other side. Polygons moved or relinked out of that shape
// can send such a walk round in circles for ever, so a tile must keep it:
// its place on the grid, every corner inside it, each polygon convex and
// wound as the build winds them, each link within the tile answered by the
// neighbour along the same two corners, each link to the next tile on that
// tile's side. (Called once TileDataIsWhole has checked every index.)
bool TileShapeIsSound(const unsigned char* data, const NavTileGrid& grid) {
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    const float slack = 1e-3f * grid.tileSize;
    const float x0 = grid.origin[0] + float(h.x) * grid.tileSize, z0 = grid.origin[2] + float(h.y) * grid.tileSize;
    const float x1 = x0 + grid.tileSize, z1 = z0 + grid.tileSize;
    if (std::fabs(h.bmin[0] - x0) > slack || std::fabs(h.bmin[2] - z0) > slack || std::fabs(h.bmax[0] - x1) > slack ||
        std::fabs(h.bmax[2] - z1) > slack || !(h.bmin[1] <= h.bmax[1]))
        return false;
    const std::size_t vertsAt = std::size_t(dtAlign4(int(sizeof(dtMeshHeader))));
    const std::size_t polysAt = vertsAt + std::size_t(dtAlign4(int(sizeof(float)) * 3 * h.vertCount));
    std::vector<float> verts(std::size_t(h.vertCount) * 3);
    std::memcpy(verts.data(), data + vertsAt, verts.size() * sizeof(float));
    for (int v = 0; v < h.vertCount; ++v) {
        const float* p = &verts[std::size_t(v) * 3];
        if (p[0] < h.bmin[0] - slack || p[0] > h.bmax[0] + slack || p[2] < h.bmin[2] - slack ||
            p[2] > h.bmax[2] + slack || p[1] < h.bmin[1] - slack || p[1] > h.bmax[1] + slack)
            return false;
    }
    std::vector<dtPoly> polys(std::size_t(h.polyCount));
    std::memcpy(static_cast<void*>(polys.data()), data + polysAt, polys.size() * sizeof(dtPoly));
    const auto corner = [&](const dtPoly& p, int k) { return &verts[std::size_t(p.verts[k % p.vertCount]) * 3]; };
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const dtPoly& p = polys[i];
        // Convex and wound as Detour's own walks expect (clockwise seen from
        // above, y up): every turn the same way, or straight on; and not flat.
        float area = 0;
        for (int k = 0; k < p.vertCount; ++k) {
            const float *a = corner(p, k), *b = corner(p, k + 1), *c = corner(p, k + 2);
            const float turn = (b[0] - a[0]) * (c[2] - b[2]) - (b[2] - a[2]) * (c[0] - b[0]);
            // Straight on within float rounding: the build's corners sit on
            // a grid of voxels, and three in a row may round a hair off it.
            const float length = std::hypot(b[0] - a[0], b[2] - a[2]) * std::hypot(c[0] - b[0], c[2] - b[2]);
            if (turn > 1e-5f * length) return false;
            area += a[0] * b[2] - b[0] * a[2];
        }
        if (!(area < 0)) return false;
        for (int k = 0; k < p.vertCount; ++k) {
            const unsigned short n = p.neis[k];
            const unsigned short a = p.verts[k], b = p.verts[(k + 1) % p.vertCount];
            if (n == 0) continue;
            if (n & DT_EXT_LINK) {
                // Sides: 0 towards +x, 2 towards +z, 4 towards -x, 6 towards -z.
                const int side = n & 0xff;
                if (n != (DT_EXT_LINK | side) || side > 6 || side % 2 != 0) return false;
                const int axis = side % 4 == 0 ? 0 : 2;
                const float at = side < 4 ? h.bmax[axis] : h.bmin[axis];
                if (std::fabs(verts[std::size_t(a) * 3 + std::size_t(axis)] - at) > slack ||
                    std::fabs(verts[std::size_t(b) * 3 + std::size_t(axis)] - at) > slack)
                    return false;
                continue;
            }
            const std::size_t other = std::size_t(n - 1);
            if (other == i) return false;
            const dtPoly& q = polys[other];
            bool answered = false;
            for (int m = 0; m < q.vertCount && !answered; ++m)
                answered = q.neis[m] == i + 1 && q.verts[m] == b && q.verts[(m + 1) % q.vertCount] == a;
            if (!answered) return false;
        }
    }
    return true;
}

// Loads packed tiles into `mesh`, each checked first (their shape too when
// they come from outside: what the build has just made is trusted there, so
// that a rounding the check did not foresee costs a stored mesh, never the
// level's mesh). The mesh keeps pointers into `data`, which must outlive
// it.
bool LoadTiles(std::vector<unsigned char>& data, bool fromOutside, dtNavMesh& mesh) {
    NavTileGrid grid;
    std::vector<NavTileBytes> tiles;
    if (!UnpackNavTiles(data, grid, tiles) || tiles.empty()) return false;
    dtNavMeshParams params;
    std::memcpy(params.orig, grid.origin, sizeof params.orig);
    params.tileWidth = params.tileHeight = grid.tileSize;
    params.maxTiles = grid.maxTiles;
    params.maxPolys = grid.maxPolygons;
    // A polygon's 32-bit id holds its tile's index, its own and a salt of
    // at least 10 bits; Detour's own check of that wraps round when the
    // first two need more than 32 bits, and then ids alias.
    const auto bits = [](int n) {
        int b = 0;
        while (b < 31 && (1 << b) < n) ++b;
        return b;
    };
    if (bits(grid.maxTiles) + bits(grid.maxPolygons) > 22 || dtStatusFailed(mesh.init(&params))) return false;
    for (const NavTileBytes& t : tiles) {
        dtMeshHeader h;
        if (!TileDataIsWhole(data.data() + t.offset, t.size) ||
            (fromOutside && !TileShapeIsSound(data.data() + t.offset, grid)))
            return false;
        std::memcpy(&h, data.data() + t.offset, sizeof h);
        // Detour files a tile by its place; one outside the grid, or past
        // the polygons the grid was made for, is damage.
        if (h.x < 0 || h.y < 0 || h.layer != 0 || h.polyCount > grid.maxPolygons) return false;
        // Flags 0: the mesh does not free the data, the vector does.
        if (dtStatusFailed(mesh.addTile(data.data() + t.offset, int(t.size), 0, 0, nullptr))) return false;
    }
    return true;
}

}  // namespace

bool NavMesh::Init(const NavMeshSettings& settings, bool fromOutside, std::string* error) {
    Impl& impl = *impl_;
    if (!LoadTiles(impl.data, fromOutside, impl.mesh) || dtStatusFailed(impl.query.init(&impl.mesh, kMaxSearchNodes))) {
        if (error) *error = "its tiles do not hold together";
        return false;
    }
    impl.filter.setIncludeFlags(0xffff);
    impl.filter.setExcludeFlags(0);
    settings_ = settings;
    Vector3 reach = SnapReach();
    impl.reach[0] = reach.x;
    impl.reach[1] = reach.y;
    impl.reach[2] = reach.z;
    id_ = ++g_lastMeshId;
    return true;
}

const std::vector<unsigned char>& NavMesh::Data() const { return impl_->data; }

Vector3 NavMesh::SnapReach() const {
    float side = std::max(1.0f, 2.0f * settings_.agentRadius);
    return {side, settings_.agentHeight, side};
}

namespace {

// The exact nearest point of every polygon in the query box, kept when it
// lies inside the sphere. (Detour's own nearest-polygon query prefers a
// polygon under the point over a nearer one beside it.)
class NearestInSphere final : public dtPolyQuery {
public:
    NearestInSphere(const dtNavMeshQuery& query, const float* centre, float radius)
        : query_(query), centre_(centre), best_(radius * radius) {}
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float at[3];
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], centre_, at, nullptr))) continue;
            float d = dtVdistSqr(at, centre_);
            if (d <= best_) {
                best_ = d;
                dtVcopy(point, at);
                found = true;
            }
        }
    }
    bool found = false;
    float point[3] = {0, 0, 0};

private:
    const dtNavMeshQuery& query_;
    const float* centre_;
    float best_;
};

}  // namespace

NavPoint NavMesh::NearestPoint(const Vector3& position, float maxDistance) const {
    NavPoint p;
    if (!(maxDistance >= 0)) return p;
    const float half[3] = {maxDistance, maxDistance, maxDistance};
    NearestInSphere nearest(impl_->query, In(position), maxDistance);
    if (dtStatusFailed(impl_->query.queryPolygons(In(position), half, &impl_->filter, &nearest)) || !nearest.found)
        return p;
    p.found = true;
    p.position = Out(nearest.point);
    p.distance = Distance(position, p.position);
    return p;
}

NavPoint NavMesh::Snap(const Vector3& position) const {
    NavPoint p;
    float at[3];
    if (!impl_->SnapRef(In(position), at)) return p;
    p.found = true;
    p.position = Out(at);
    p.distance = Distance(position, p.position);
    return p;
}

bool NavMesh::ComputePath(const Vector3& from, const Vector3& to, NavPath& path) const {
    path.Clear();
    Impl& impl = *impl_;
    float start[3], end[3];
    dtPolyRef startRef = impl.SnapRef(In(from), start);
    dtPolyRef endRef = impl.SnapRef(In(to), end);
    if (!startRef || !endRef) return false;

    int n = 0;
    dtStatus s = impl.query.findPath(startRef, endRef, start, end, &impl.filter, impl.polys, &n, kMaxPathPolygons);
    if (dtStatusFailed(s) || n == 0) return false;
    // Partial: the search gave up on the end and returned the way to the
    // polygon nearest it (also when the corridor was cut at its limit).
    bool partial = dtStatusDetail(s, DT_PARTIAL_RESULT) || impl.polys[n - 1] != endRef;
    float last[3];
    dtVcopy(last, end);
    if (partial) impl.query.closestPointOnPoly(impl.polys[n - 1], end, last, nullptr);
    int nc = 0;
    s = impl.query.findStraightPath(start, last, impl.polys, n, impl.corners, nullptr, nullptr, &nc, kMaxPathCorners);
    if (dtStatusFailed(s) || nc == 0) return false;

    path.status_ = partial ? PathStatus::Partial : PathStatus::Complete;
    path.corners_.resize(std::size_t(nc));
    for (int i = 0; i < nc; ++i) path.corners_[std::size_t(i)] = Out(impl.corners + i * 3);
    path.polygons_.assign(impl.polys, impl.polys + n);
    path.requestedEnd_ = Out(end);
    path.meshId_ = id_;
    return true;
}

std::vector<Vector3> NavMesh::PolygonCentres() const {
    std::vector<Vector3> out;
    const dtNavMesh& mesh = impl_->mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            Vector3 sum(0.0f);
            for (int v = 0; v < poly.vertCount; ++v) sum += Out(tile->verts + poly.verts[v] * 3);
            out.push_back(poly.vertCount ? sum / float(poly.vertCount) : sum);
        }
    }
    return out;
}

int NavMesh::ReachablePolygons(const Vector3& from) const {
    float at[3];
    const dtPolyRef start = impl_->SnapRef(In(from), at);
    if (!start) return 0;
    const dtNavMesh& mesh = impl_->mesh;
    std::vector<dtPolyRef> open{start}, seen{start};
    while (!open.empty()) {
        const dtPolyRef ref = open.back();
        open.pop_back();
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
            const dtPolyRef next = tile->links[k].ref;
            if (!next || std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
            seen.push_back(next);
            open.push_back(next);
        }
    }
    return int(seen.size());
}

// ---- NavCorridor -----------------------------------------------------------

struct NavCorridor::Impl {
    std::shared_ptr<const NavMesh> mesh;
    dtPathCorridor corridor;
    bool hasPath = false;

    Impl() { corridor.init(NavMesh::kMaxPathPolygons); }
    NavMesh::Impl& M() const { return *mesh->impl_; }
};

NavCorridor::NavCorridor() : impl_(std::make_unique<Impl>()) {}
NavCorridor::~NavCorridor() = default;

bool NavCorridor::Reset(std::shared_ptr<const NavMesh> mesh, const Vector3& position) {
    Detach();
    if (!mesh) return false;
    float at[3];
    dtPolyRef ref = mesh->impl_->SnapRef(In(position), at);
    if (!ref) return false;
    impl_->mesh = std::move(mesh);
    impl_->corridor.reset(ref, at);
    return true;
}

void NavCorridor::Detach() {
    impl_->mesh.reset();
    impl_->hasPath = false;
    impl_->corridor.reset(0, In(VectorZero()));
}

const NavMesh* NavCorridor::Mesh() const { return impl_->mesh.get(); }
bool NavCorridor::HasPath() const { return impl_->hasPath; }
Vector3 NavCorridor::Position() const { return Out(impl_->corridor.getPos()); }
Vector3 NavCorridor::Target() const { return Out(impl_->corridor.getTarget()); }

void NavCorridor::DropPath() {
    if (!impl_->mesh) return;
    dtPathCorridor& c = impl_->corridor;
    float pos[3];
    dtVcopy(pos, c.getPos());
    c.reset(c.getFirstPoly(), pos);
    impl_->hasPath = false;
}

PathStatus NavCorridor::PlanTo(const Vector3& target) {
    if (!impl_->mesh) return PathStatus::Invalid;
    NavMesh::Impl& m = impl_->M();
    dtPathCorridor& c = impl_->corridor;
    float end[3];
    dtPolyRef endRef = m.SnapRef(In(target), end);
    int n = 0;
    dtStatus s = endRef ? m.query.findPath(c.getFirstPoly(), endRef, c.getPos(), end, &m.filter, m.polys, &n,
                                           NavMesh::kMaxPathPolygons)
                        : DT_FAILURE;
    if (dtStatusFailed(s) || n == 0) {
        DropPath();
        return PathStatus::Invalid;
    }
    bool partial = dtStatusDetail(s, DT_PARTIAL_RESULT) || m.polys[n - 1] != endRef;
    if (partial) {
        float last[3];
        m.query.closestPointOnPoly(m.polys[n - 1], end, last, nullptr);
        dtVcopy(end, last);
    }
    c.setCorridor(end, m.polys, n);
    impl_->hasPath = true;
    return partial ? PathStatus::Partial : PathStatus::Complete;
}

bool NavCorridor::MoveTarget(const Vector3& target) {
    if (!impl_->mesh || !impl_->hasPath) return false;
    NavMesh::Impl& m = impl_->M();
    dtPathCorridor& c = impl_->corridor;
    float end[3];
    dtPolyRef endRef = m.SnapRef(In(target), end);
    if (!endRef || !c.moveTargetPosition(end, &m.query, &m.filter)) return false;
    return c.getLastPoly() == endRef && dtVdistSqr(c.getTarget(), end) < 1e-6f;
}

PathStatus NavCorridor::Assign(const NavPath& path) {
    if (!impl_->mesh || path.status_ == PathStatus::Invalid || path.polygons_.empty() || path.corners_.empty() ||
        path.meshId_ != impl_->mesh->Id())
        return PathStatus::Invalid;
    dtPathCorridor& c = impl_->corridor;
    auto it = std::find(path.polygons_.begin(), path.polygons_.end(), c.getFirstPoly());
    if (it == path.polygons_.end()) return PlanTo(path.requestedEnd_);
    auto skip = std::size_t(it - path.polygons_.begin());
    c.setCorridor(In(path.corners_.back()), path.polygons_.data() + skip, int(path.polygons_.size() - skip));
    impl_->hasPath = true;
    return path.status_;
}

Vector3 NavCorridor::MoveTo(const Vector3& desired) {
    if (!impl_->mesh) return desired;
    NavMesh::Impl& m = impl_->M();
    dtPathCorridor& c = impl_->corridor;
    c.movePosition(In(desired), &m.query, &m.filter);
    // Without a path the corridor would collect the polygons walked over;
    // only the current one matters.
    if (!impl_->hasPath) DropPath();
    return Out(c.getPos());
}

int NavCorridor::NextCorners(Vector3* out, int max, bool& reachesEnd) {
    reachesEnd = true;
    if (!impl_->mesh || !impl_->hasPath) return 0;
    NavMesh::Impl& m = impl_->M();
    max = std::min(max, kMaxLookAhead);
    float verts[kMaxLookAhead * 3];
    unsigned char flags[kMaxLookAhead];
    dtPolyRef polys[kMaxLookAhead];
    int n = impl_->corridor.findCorners(verts, flags, polys, max, &m.query, &m.filter);
    for (int i = 0; i < n; ++i) out[i] = Out(verts + i * 3);
    reachesEnd = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END);
    return n;
}

void NavCorridor::Straighten(const Vector3& next, float range) {
    if (!impl_->mesh || !impl_->hasPath) return;
    NavMesh::Impl& m = impl_->M();
    impl_->corridor.optimizePathVisibility(In(next), range, &m.query, &m.filter);
}

float NavCorridor::RemainingDistance() {
    if (!impl_->mesh || !impl_->hasPath) return 0;
    NavMesh::Impl& m = impl_->M();
    const dtPathCorridor& c = impl_->corridor;
    int n = 0;
    if (dtStatusFailed(m.query.findStraightPath(c.getPos(), c.getTarget(), c.getPath(), c.getPathCount(), m.corners,
                                                nullptr, nullptr, &n, NavMesh::kMaxPathCorners)))
        return 0;
    float sum = 0;
    for (int i = 1; i < n; ++i) sum += dtVdist(m.corners + (i - 1) * 3, m.corners + i * 3);
    return sum;
}

}  // namespace engine
