// NavMesh: one built navigation mesh (Detour, in tiles) with its queries:
// the nearest mesh point and paths between two points. Made by Build from a
// NavMeshSource; owned through a shared pointer by the NavigationSystem and
// by the agents walking on it, so a rebuild never pulls it from under them.
// NavCorridor (below) is one agent's path state on a mesh.
// Queries are synchronous and run on the main thread only. They allocate
// nothing: they work in the mesh's scratch buffers, and a NavPath takes its
// full size on its first path and keeps it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/navigation/nav_mesh_builder.h"
#include "platform/navigation/nav_mesh_settings.h"
#include "platform/navigation/nav_mesh_source.h"

namespace engine {

enum class PathStatus {
    Complete,  // reaches the requested end
    Partial,   // the end cannot be reached: leads as close to it as the mesh allows
    Invalid,   // no path: an end is not on the mesh, or there is no mesh
};

// The answer of a nearest-point query.
struct NavPoint {
    bool found = false;
    Vector3 position{0.0f};  // on the mesh surface, world, m
    float distance = 0;      // from the query point, m
};

// A path: its corners from start to end (the string-pulled line an agent
// walks), its status, and the polygons it crosses, so an agent can take it
// over as it is. Reuse one NavPath for repeated queries: its buffers keep
// their capacity.
class NavPath {
public:
    // Takes the room of the longest path at once (a few kilobytes): a path
    // kept by its owner never allocates on its first query in play.
    NavPath();
    PathStatus Status() const { return status_; }
    // Start first, end last; empty for an invalid path. The end of a partial
    // path is the reachable point nearest the requested end.
    const std::vector<Vector3>& Corners() const { return corners_; }
    // The end that was asked for, snapped onto the mesh.
    const Vector3& RequestedEnd() const { return requestedEnd_; }
    // Length along the corners, m.
    float Length() const;
    // Back to an invalid, empty path (capacity kept).
    void Clear();

private:
    friend class NavMesh;
    friend class NavCorridor;
    PathStatus status_ = PathStatus::Invalid;
    std::vector<Vector3> corners_;
    std::vector<std::uint32_t> polygons_;  // Detour polygon refs, start to end
    Vector3 requestedEnd_{0.0f};
    std::uint64_t meshId_ = 0;  // the mesh the polygons belong to
};

class NavMesh {
public:
    // The longest polygon corridor a path or an agent keeps; a longer one is
    // cut there (and reported partial).
    static constexpr int kMaxPathPolygons = 1024;
    // The most corners a path reports.
    static constexpr int kMaxPathCorners = 256;

    // Nullptr (and the reason in `error`) when nothing walkable comes out.
    static std::shared_ptr<NavMesh> Build(const NavMeshSource& source, const NavMeshSettings& settings,
                                          std::string* error = nullptr);
    // A mesh from the data of an earlier build (Data(), kept on disk) and the
    // settings it was built with. Nullptr (and the reason) when Detour
    // refuses the data.
    static std::shared_ptr<NavMesh> FromData(std::vector<unsigned char> data, const NavMeshSettings& settings,
                                             std::string* error = nullptr);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavMeshSettings& Settings() const { return settings_; }
    // A loaded mesh's stats have its polygon count and no build time.
    const NavMeshBuildStats& Stats() const { return stats_; }
    // The mesh's bytes (its Detour tiles, packed): what FromData takes.
    const std::vector<unsigned char>& Data() const;
    // Unique per mesh built in this process.
    std::uint64_t Id() const { return id_; }

    // The mesh point nearest `position` no farther than `maxDistance` (m),
    // over the whole mesh. Not found when nothing lies that close.
    NavPoint NearestPoint(const Vector3& position, float maxDistance) const;
    // The mesh point nearest `position` inside the box of half extents
    // SnapReach() around it: how path ends and agents are put onto the mesh.
    NavPoint Snap(const Vector3& position) const;
    // Half extents of Snap's box: twice the agent radius (at least 1 m)
    // sideways, the agent height up and down.
    Vector3 SnapReach() const;

    // Computes the path from `from` to `to` into `path` (both ends snapped
    // onto the mesh first). True for a complete or partial path; false, with
    // the path invalid and empty, when an end is not on the mesh.
    bool ComputePath(const Vector3& from, const Vector3& to, NavPath& path) const;

    // The mesh's polygons, each by the mean of its corners (world, m): for
    // checks and tools, it allocates.
    std::vector<Vector3> PolygonCentres() const;
    // How many polygons an agent standing at `from` (snapped) can walk to,
    // its own included; 0 when `from` is off the mesh.
    int ReachablePolygons(const Vector3& from) const;

private:
    friend class NavCorridor;
    struct Impl;
    NavMesh();
    // Loads `impl_->data` into Detour and fills in the rest; data from
    // outside (a file) gets every check, the build's own the cheap ones.
    bool Init(const NavMeshSettings& settings, bool fromOutside, std::string* error);

    std::unique_ptr<Impl> impl_;
    NavMeshSettings settings_;
    NavMeshBuildStats stats_;
    std::uint64_t id_ = 0;
};

// One agent's path on a mesh: its position, the corridor of polygons to its
// target, and the moves along it. Owned by a PathAgent; all work is done in
// place (no allocation after construction).
class NavCorridor {
public:
    NavCorridor();
    ~NavCorridor();
    NavCorridor(const NavCorridor&) = delete;
    NavCorridor& operator=(const NavCorridor&) = delete;

    // Puts the corridor on `mesh` at the point nearest `position` (Snap) and
    // drops any path. False, and no mesh, when nothing is in reach.
    bool Reset(std::shared_ptr<const NavMesh> mesh, const Vector3& position);
    void Detach();
    const NavMesh* Mesh() const;
    bool OnMesh() const { return Mesh() != nullptr; }

    // Plans a path from the current position to `target` (snapped first).
    PathStatus PlanTo(const Vector3& target);
    // Moves the target a little along the surface without planning again
    // (a chased target). False when that does not reach `target`: then plan.
    bool MoveTarget(const Vector3& target);
    // Takes over a computed path and gives the status the corridor now has:
    // the path's own, or Invalid (nothing changed) when the path is invalid
    // or belongs to another mesh. A path that does not pass the corridor's
    // polygon (computed from a point a little off) is planned again to the
    // same end, and that plan's status is given.
    PathStatus Assign(const NavPath& path);
    void DropPath();
    bool HasPath() const;

    // Moves the position towards `desired` along the surface (stopped by the
    // mesh's edges) and returns where it ends, at the mesh's height.
    Vector3 MoveTo(const Vector3& desired);
    // The next corners towards the target, nearest first, at most `max`.
    // `reachesEnd` tells whether the last one given is the target itself.
    int NextCorners(Vector3* out, int max, bool& reachesEnd);
    // Straightens the corridor towards `next` when a shortcut is in sight
    // within `range` metres.
    void Straighten(const Vector3& next, float range);
    // Distance along the path from the position to the target, m; 0 without
    // a path.
    float RemainingDistance();

    Vector3 Position() const;
    Vector3 Target() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
