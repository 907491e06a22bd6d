// Navigation: settings from a scene section, the mesh build (solid volumes,
// turned boxes, bad input), nearest points, path statuses, paths through a
// maze, the path agent and the scene-load build.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_store.h"
#include "platform/navigation/nav_mesh_tiles.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "test_maze.h"

namespace engine {
namespace {

// Horizontal distance from p to a solid box's footprint (0 inside).
float DistanceToBox(const SolidBox& b, const Vector3& p) {
    Vector3 local = Rotate(Inverse(Euler(0, b.yaw, 0)), p - b.centre);
    float dx = std::max(0.0f, std::abs(local.x) - b.halfExtents.x);
    float dz = std::max(0.0f, std::abs(local.z) - b.halfExtents.z);
    return std::hypot(dx, dz);
}

float DistanceToWalls(const NavMeshSource& s, const Vector3& p) {
    float d = 1e9f;
    for (const SolidBox& b : s.solids) d = std::min(d, DistanceToBox(b, p));
    return d;
}

// A 20 x 20 m floor (top at y = 0); a wall along z = 0 from x = -10 to 6,
// so the way from z < 0 to z > 0 goes round its end; a closed room around
// (-5, 0, 5) that nothing outside can reach.
NavMeshSource Layout() {
    NavMeshSource s;
    s.AddBoxSurface({0, -0.5f, 0}, {10, 0.5f, 10});
    s.AddSolid({{-2, 1.5f, 0}, {8, 1.5f, 0.2f}, 0});
    s.AddSolid({{-5, 1.5f, 2}, {3.2f, 1.5f, 0.2f}, 0});
    s.AddSolid({{-5, 1.5f, 8}, {3.2f, 1.5f, 0.2f}, 0});
    s.AddSolid({{-8, 1.5f, 5}, {0.2f, 1.5f, 3.2f}, 0});
    s.AddSolid({{-2, 1.5f, 5}, {0.2f, 1.5f, 3.2f}, 0});
    return s;
}
const Vector3 kRoomCentre{-5, 0, 5};

NavMeshSource Floor() {
    NavMeshSource s;
    s.AddBoxSurface({0, -0.5f, 0}, {10, 0.5f, 10});
    return s;
}

std::shared_ptr<NavMesh> MustBuild(const NavMeshSource& s, const NavMeshSettings& settings = {}) {
    std::string error;
    auto mesh = NavMesh::Build(s, settings, &error);
    EXPECT_NE(mesh, nullptr) << error;
    return mesh;
}

// ---- settings --------------------------------------------------------------

TEST(NavMeshSettingsTest, ReadsTheSectionAndNamesEveryBadKey) {
    struct Case {
        const char* json;
        bool good;
        float radius, height, slope;
        const char* named;  // in the error line
    };
    const Case cases[] = {
        {R"({"agentRadius": 0.8, "agentHeight": 2.8, "agentSlope": 30})", true, 0.8f, 2.8f, 30, nullptr},
        {R"({})", true, 0.5f, 2.0f, 45, nullptr},
        {R"({"agentSlope": 95, "agentRadius": 0.7})", false, 0.7f, 2.0f, 45, "navigation.agentSlope"},
        {R"({"agentHeight": 0})", false, 0.5f, 2.0f, 45, "navigation.agentHeight"},
        {R"({"agentRadius": "wide"})", false, 0.5f, 2.0f, 45, "navigation.agentRadius"},
        {R"({"agentRaduis": 1})", false, 0.5f, 2.0f, 45, "navigation.agentRaduis"},
        {R"([1, 2])", false, 0.5f, 2.0f, 45, "must be an object"},
        {R"({"agentRadius": )", false, 0.5f, 2.0f, 45, "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        NavMeshSettings s;
        EXPECT_EQ(s.ReadJson(c.json, "scene 'Maze'"), c.good);
        EXPECT_FLOAT_EQ(s.agentRadius, c.radius);
        EXPECT_FLOAT_EQ(s.agentHeight, c.height);
        EXPECT_FLOAT_EQ(s.agentSlope, c.slope);
        if (c.named) {
            ASSERT_EQ(log.CountAt(LogLevel::Error), 1);
            EXPECT_EQ(log.Count("scene 'Maze'"), 1);
            EXPECT_EQ(log.Count(c.named), 1);
        } else {
            EXPECT_EQ(log.Lines().size(), 0u);
        }
    }
}

// ---- build -----------------------------------------------------------------

TEST(NavMeshBuildTest, InputWithNothingWalkableGivesNoMeshAndAReason) {
    NavMeshSource onlySolids;
    onlySolids.AddSolid({{0, 1, 0}, {1, 1, 1}, 0});
    NavMeshSource upsideDown;  // anticlockwise seen from above: faces down
    upsideDown.AddTriangle({-5, 0, -5}, {5, 0, -5}, {0, 0, 5});
    NavMeshSource badIndex = Floor();
    badIndex.indices.push_back(9999);
    badIndex.indices.push_back(0);
    badIndex.indices.push_back(1);
    struct Case {
        const char* what;
        const NavMeshSource* source;
        const char* reason;
    };
    NavMeshSource empty;
    const Case cases[] = {{"empty", &empty, "no surfaces"},
                          {"only solids", &onlySolids, "no surfaces"},
                          {"facing down", &upsideDown, "nothing is walkable"},
                          {"bad index", &badIndex, "index"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(NavMesh::Build(*c.source, {}, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The same triangle wound the other way is walkable.
    NavMeshSource upright;
    upright.AddTriangle({-5, 0, -5}, {0, 0, 5}, {5, 0, -5});
    EXPECT_NE(MustBuild(upright), nullptr);
}

TEST(NavMeshBuildTest, SolidBoxesCutTheirVolumeOutWhereSurfaceBoxesStayWalkable) {
    // A 3 x 2 x 3 m block on the floor: given by its faces only, given as a
    // solid, and given both ways (as a collider mesh and its volume would be).
    NavMeshSource surface = Floor(), solid = Floor(), both = Floor();
    surface.AddBoxSurface({0, 1, 0}, {1.5f, 1, 1.5f});
    solid.AddSolid({{0, 1, 0}, {1.5f, 1, 1.5f}, 0});
    both.AddBoxSurface({0, 1, 0}, {1.5f, 1, 1.5f});
    both.AddSolid({{0, 1, 0}, {1.5f, 1, 1.5f}, 0});
    auto surfaceMesh = MustBuild(surface);
    auto solidMesh = MustBuild(solid);
    auto bothMesh = MustBuild(both);
    ASSERT_TRUE(surfaceMesh && solidMesh && bothMesh);

    NavPoint onTop = surfaceMesh->NearestPoint({0, 2.3f, 0}, 0.5f);
    ASSERT_TRUE(onTop.found);
    EXPECT_NEAR(onTop.position.y, 2.0f, 0.11f);
    for (const NavMesh* mesh : {solidMesh.get(), bothMesh.get()}) {
        // No island on the top, and nothing inside or under the block.
        EXPECT_FALSE(mesh->NearestPoint({0, 2.3f, 0}, 0.5f).found);
        EXPECT_FALSE(mesh->NearestPoint({0, 0.1f, 0}, 1.0f).found);
        // Around it the floor is walkable, kept the agent radius away.
        NavPoint beside = mesh->NearestPoint({2.5f, 0.2f, 0}, 0.5f);
        ASSERT_TRUE(beside.found);
        EXPECT_NEAR(beside.position.y, 0.0f, 0.05f);
        NavPoint near = mesh->NearestPoint({1.6f, 0, 0}, 1.0f);
        ASSERT_TRUE(near.found);
        EXPECT_GE(near.position.x, 1.5f + 0.5f - 0.2f);
    }
}

TEST(NavMeshBuildTest, TurnedSolidBoxBlocksAlongItsOwnAxes) {
    NavMeshSource s = Floor();
    s.AddSolid({{0, 1.5f, 0}, {5, 1.5f, 0.2f}, 45});
    auto mesh = MustBuild(s);
    ASSERT_TRUE(mesh);
    // The box's own x axis, turned as the engine turns objects.
    Vector3 along = Rotate(Euler(0, 45, 0), VectorRight());
    Vector3 across = Rotate(Euler(0, 45, 0), VectorForward());
    for (float t : {-4.0f, -2.0f, 2.0f, 4.0f}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(mesh->NearestPoint(along * t, 0.4f).found);
        NavPoint open = mesh->NearestPoint(across * t, 0.4f);
        ASSERT_TRUE(open.found);
        EXPECT_LT(open.distance, 0.05f);
    }
}

// The build's shortcuts: it leaves out faces whose voxels cannot change a
// walkable span (solids' tops, the ground's underside, bottoms that rest on
// the floor or hang high above it), and gives flat rectangles their spans
// without clipping them. Where a face does count it must be kept, and a
// rectangle must get exactly the rasteriser's columns (at a tile's edge, on
// a column's edge): each case here is built with and without the
// shortcuts, and the bytes must agree.
TEST(NavMeshBuildTest, TheBuildsShortcutsGiveTheSameBytes) {
    NavMeshSettings tall;  // the levels' creature: a roof at 3 m is 0.2 m over its head
    tall.agentHeight = 2.8f;
    // A roof 0.4 m thick whose underside is at `at`, over the whole floor or
    // (`half`) over the half at x > 0.
    const auto roofed = [](NavMeshSource s, float at, bool half = false) {
        s.AddSolid({{half ? 5.0f : 0.0f, at + 0.2f, 0}, {half ? 5.0f : 10.0f, 0.2f, 10}, 0});
        return s;
    };
    NavMeshSource table = Floor();  // a low ceiling: the floor under it is closed
    table.AddSolid({{2, 0.8f, 2}, {1, 0.05f, 1}, 0});
    NavMeshSource step = Floor();  // a climbable step whose top the roof comes down to
    step.AddBoxSurface({3, 0.2f, 0}, {2, 0.2f, 2});
    NavMeshSource ledge = Floor();  // a ledge above the climb, as in the first level
    ledge.AddBoxSurface({-4, 0.45f, -4}, {1, 0.45f, 3});
    NavMeshSource overhang = Floor();  // a wall past the floor's edge
    overhang.AddSolid({{9, 1.5f, 0}, {3, 1.5f, 0.2f}, 0});
    NavMeshSource ramp = Floor();  // a wall on a ramp, and one at its foot
    ramp.AddBoxSurface({0, 0.5f, 4}, {2, 0.1f, 3}, Euler(15, 0, 0));
    ramp.AddSolid({{0, 1.5f, 4}, {0.2f, 1.5f, 1}, 0});
    ramp.AddSolid({{0, 1.5f, 7.5f}, {2, 1.5f, 0.2f}, 0});
    NavMeshSource stairs = Floor();  // blocks climbing a climb at a time up to the roof
    for (int i = 1; i <= 7; ++i) stairs.AddSolid({{-6 + 0.6f * float(i), 0.2f * float(i), -6}, {0.3f, 0.2f * float(i), 1}, 0});
    NavMeshSource block = Floor();  // wide enough to hold floor that erosion would not take
    block.AddSolid({{0, 1, 0}, {2.5f, 1, 2.5f}, 0});
    NavMeshSource upstairs = roofed(Floor(), 3.0f);  // a floor on the roof
    upstairs.AddBoxSurface({0, 3.5f, 0}, {3, 0.1f, 3});
    NavMeshSource turned = roofed(Floor(), 3.0f);
    turned.AddSolid({{0, 1.5f, 0}, {5, 1.5f, 0.2f}, 45});
    // Slabs at odd places on a floor three tiles (of 19.2 m) wide, one with
    // an edge a hair off a column's (the grid starts 0.2 mm below the
    // floor's corner), and a tilted one.
    NavMeshSource wide;
    wide.AddBoxSurface({0, -0.5f, 0}, {25, 0.5f, 12});
    wide.AddBoxSurface({-5.1234f, 0.1f, 3.3333f}, {4.2f, 0.1f, 2.05f});
    wide.AddBoxSurface({-8.0002f + 1.5f, 0.3f, -4}, {1.5f, 0.1f, 1.5f});
    wide.AddBoxSurface({14.27f, 0.05f, -6.01f}, {5.3f, 0.05f, 3.9f});
    wide.AddBoxSurface({6, 0.2f, 6}, {2, 0.05f, 2}, Euler(0, 0, 8));
    wide.AddSolid({{-5.1234f, 1.7f, 3.3333f}, {0.3f, 1.5f, 0.3f}, 0});
    struct Case {
        const char* what;
        NavMeshSource source;
        NavMeshSettings settings;
    };
    const Case cases[] = {
        {"walls on the floor", Layout(), {}},
        {"walls under a roof", roofed(Layout(), 3.0f), tall},
        {"a roof at the agent's height", roofed(Floor(), 2.8f, true), tall},
        {"a roof a cell above it", roofed(Floor(), 2.9f, true), tall},
        {"a roof two cells above it", roofed(Floor(), 3.0f, true), tall},
        {"a table", table, {}},
        {"a wide block on the floor", block, {}},
        {"a wide block under a roof", roofed(block, 3.0f), tall},
        {"a step under a roof", roofed(step, 3.0f), tall},
        {"a ledge under a roof", roofed(ledge, 3.1f), tall},
        {"a wall past the floor's edge", roofed(overhang, 3.0f), tall},
        {"walls on and by a ramp", roofed(ramp, 3.2f), tall},
        {"blocks up to the roof", roofed(stairs, 3.0f), tall},
        {"a floor on the roof", upstairs, tall},
        {"a turned wall under a roof", turned, tall},
        {"slabs across tiles", wide, {}},
        {"slabs across tiles under a roof", roofed(wide, 3.0f), tall},
    };
    NavMeshBuildOptions everyFace;
    everyFace.skipFacesThatChangeNothing = false;
    everyFace.rectanglesAsSpans = false;
    for (const Case& c : cases) {
        std::vector<unsigned char> quick, whole;
        NavMeshBuildStats stats;
        std::string error;
        ASSERT_TRUE(BuildNavMeshData(c.source, c.settings, quick, stats, error)) << c.what << ": " << error;
        ASSERT_TRUE(BuildNavMeshData(c.source, c.settings, whole, stats, error, everyFace)) << c.what << ": " << error;
        EXPECT_EQ(quick, whole) << c.what;
    }
}

// ---- queries ---------------------------------------------------------------

TEST(NavMeshQueryTest, NearestPointLooksWithinASphere) {
    auto mesh = MustBuild(Floor());
    ASSERT_TRUE(mesh);
    // The floor's edge is at x = 10; the mesh stops at least the radius
    // (0.5 m) short, and a ledge costs Recast one more cell.
    NavPoint edge = mesh->NearestPoint({12, 0, 0}, 5);
    ASSERT_TRUE(edge.found);
    const float e = edge.position.x;
    EXPECT_LE(e, 9.5f + 0.01f);
    EXPECT_GE(e, 9.5f - 2 * 0.2f);
    struct Case {
        Vector3 at;
        float maxDistance;
        bool found;
        float x, distance;  // expected when found
    };
    const Case cases[] = {
        {{2, 0.5f, 3}, 1.0f, true, 2, 0.5f},
        {{2, 3.0f, 3}, 1.0f, false, 0, 0},
        {{e + 0.8f, 0, 0}, 1.0f, true, e, 0.8f},
        {{e + 0.8f, 0, 0}, 0.7f, false, 0, 0},
        // Inside the 1 m box around the point but 1.2 m away: not found.
        {{e + 0.85f, 0.85f, 0}, 1.0f, false, 0, 0},
        {{e + 0.85f, 0.85f, 0}, 1.5f, true, e, 1.2f},
        {{2, 0, 3}, -1.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << " within " << c.maxDistance);
        NavPoint p = mesh->NearestPoint(c.at, c.maxDistance);
        EXPECT_EQ(p.found, c.found);
        if (!c.found || !p.found) continue;
        EXPECT_NEAR(p.position.x, c.x, 0.02f);
        EXPECT_NEAR(p.position.y, 0.0f, 0.02f);
        EXPECT_NEAR(p.distance, c.distance, 0.02f);
        EXPECT_NEAR(p.distance, Distance(p.position, c.at), 1e-4f);
    }
}

TEST(NavMeshQueryTest, NearestPointTakesALedgeBesideOverTheFloorFarBelow) {
    // A 1.7 m platform from x = 3 to 7. A point level with its top, above
    // the last of the floor before it, is nearer the platform's edge than
    // the floor below (which is within the climb-discounted reach of a
    // plain nearest-polygon search, and so would win there).
    const float high = 1.7f;
    NavMeshSource s = Floor();
    s.AddBoxSurface({5, high / 2, 0}, {2, high / 2, 2});
    auto mesh = MustBuild(s);
    ASSERT_TRUE(mesh);
    NavPoint floorEdge = mesh->NearestPoint({3, 0, 0}, 1);
    NavPoint topEdge = mesh->NearestPoint({3, high, 0}, 1.5f);
    ASSERT_TRUE(floorEdge.found && topEdge.found);
    ASSERT_NEAR(topEdge.position.y, high, 0.1f);
    const Vector3 at{floorEdge.position.x - 0.05f, high, 0};
    const float side = topEdge.position.x - at.x;
    ASSERT_TRUE(side < high && high - NavMeshSettings{}.agentClimb < side) << side;

    NavPoint p = mesh->NearestPoint(at, (side + high) / 2);
    ASSERT_TRUE(p.found);
    EXPECT_NEAR(p.position.y, high, 0.1f);
    EXPECT_NEAR(p.distance, side, 0.05f);
}

// Snapping (path ends, agents) takes the nearest point inside its box only.
// A floor turned 45 degrees is one wide polygon whose bounds reach far past
// its edges: Detour's own nearest-polygon search, asked about a point in a
// corner of those bounds, answers with the edge metres away.
TEST(NavMeshQueryTest, SnapTakesOnlyAPointInsideItsBox) {
    NavMeshSource s;
    s.AddBoxSurface({0, -0.5f, 0}, {5, 0.5f, 5}, Euler(0, 45, 0));
    auto mesh = MustBuild(s);
    ASSERT_TRUE(mesh);
    const Vector3 reach = mesh->SnapReach();
    // The walkable diamond: |x| + |z| up to 5 * sqrt(2) less the radius.
    const NavPoint edge = mesh->NearestPoint({5, 0, 0}, 3);
    ASSERT_TRUE(edge.found);
    const float corner = edge.position.x;  // where the diamond meets the x axis
    struct Case {
        Vector3 at;
        bool found;
    };
    const Case cases[] = {
        {{corner - 2, 0, 1}, true},                   // on it
        {{corner * 0.5f + 0.4f, 0.5f, corner * 0.5f + 0.4f}, true},  // 0.57 m off its edge
        {{corner * 0.5f + 2, 0, corner * 0.5f + 2}, false},       // 2.8 m off, in its bounds
    };
    NavPath path;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        const NavPoint p = mesh->Snap(c.at);
        EXPECT_EQ(p.found, c.found);
        EXPECT_EQ(mesh->ComputePath({0, 0, 0}, c.at, path), c.found);
        if (!p.found) continue;
        for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::fabs(p.position[axis] - c.at[axis]), reach[axis]);
        EXPECT_NEAR(p.distance, mesh->NearestPoint(c.at, 3).distance, 0.01f);
    }
}

TEST(NavMeshQueryTest, PathsAreCompletePartialOrInvalid) {
    NavMeshSource layout = Layout();
    auto mesh = MustBuild(layout);
    ASSERT_TRUE(mesh);
    NavPath path;

    const Vector3 from{0, 0, -5}, to{0, 0, 5};
    ASSERT_TRUE(mesh->ComputePath(from, to, path));
    EXPECT_EQ(path.Status(), PathStatus::Complete);
    ASSERT_GE(path.Corners().size(), 3u);
    EXPECT_LT(Distance(path.Corners().front(), from), 0.05f);
    EXPECT_LT(Distance(path.Corners().back(), to), 0.05f);
    bool roundTheEnd = false;
    for (const Vector3& c : path.Corners()) roundTheEnd = roundTheEnd || c.x > 6;
    EXPECT_TRUE(roundTheEnd);
    EXPECT_GT(path.Length(), 2 * std::hypot(6.0f, 5.0f));

    // Into the closed room: as close as the outside allows.
    ASSERT_TRUE(mesh->ComputePath(from, kRoomCentre, path));
    EXPECT_EQ(path.Status(), PathStatus::Partial);
    EXPECT_LT(Distance(path.RequestedEnd(), kRoomCentre), 0.05f);
    EXPECT_GT(Distance(path.Corners().back(), kRoomCentre), 3.0f);
    EXPECT_GT(DistanceToWalls(layout, path.Corners().back()), 0.3f);

    // Ends off the mesh.
    EXPECT_FALSE(mesh->ComputePath({0, 10, -5}, to, path));
    EXPECT_EQ(path.Status(), PathStatus::Invalid);
    EXPECT_TRUE(path.Corners().empty());
    EXPECT_FALSE(mesh->ComputePath(from, {50, 0, 50}, path));
    EXPECT_EQ(path.Status(), PathStatus::Invalid);
}

// A 60 m maze: its mesh is sixteen tiles, so most of these paths cross from
// tile to tile.
TEST(NavMeshQueryTest, MazePathsReachEveryCellAndKeepClearOfWalls) {
    testing_maze::Maze maze = testing_maze::MakeMaze();
    auto mesh = MustBuild(maze.source);
    ASSERT_TRUE(mesh);
    Random random(3);
    NavPath path;
    for (int i = 0; i < 25; ++i) {
        Vector3 a = maze.CellCentre(random.Range(0, maze.cells), random.Range(0, maze.cells));
        Vector3 b = maze.CellCentre(random.Range(0, maze.cells), random.Range(0, maze.cells));
        if (i == 0) a = maze.CellCentre(0, 0), b = maze.CellCentre(maze.cells - 1, maze.cells - 1);
        SCOPED_TRACE(testing::Message() << "(" << a.x << ", " << a.z << ") to (" << b.x << ", " << b.z << ")");
        ASSERT_TRUE(mesh->ComputePath(a, b, path));
        EXPECT_EQ(path.Status(), PathStatus::Complete);
        EXPECT_LT(Distance(path.Corners().back(), b), 0.05f);
        EXPECT_GE(path.Length(), Distance(a, b) - 0.01f);
        // Walk the corner line in 10 cm steps: never nearer a wall than the
        // radius, less a cell of rounding.
        float nearest = 1e9f;
        const auto& c = path.Corners();
        for (std::size_t k = 1; k < c.size(); ++k)
            for (float t = 0; t <= 1; t += 0.1f / std::max(0.1f, Distance(c[k - 1], c[k])))
                nearest = std::min(nearest, DistanceToWalls(maze.source, Lerp(c[k - 1], c[k], t)));
        EXPECT_GT(nearest, 0.5f - 0.2f);
    }
    // The maze is built in tiles on worker threads: whichever thread takes
    // which tile, the same bytes come out.
    for (int again = 0; again < 3; ++again) EXPECT_EQ(MustBuild(maze.source)->Data(), mesh->Data());
}

// ---- agent -----------------------------------------------------------------

class PathAgentTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(nav.Build(layout, {})); }

    PathAgent& MakeAgent(const Vector3& at, float speed = 4) {
        SceneObject& o = engine.CreateObject("Walker");
        o.GetTransform().SetPosition(at);
        PathAgent& a = o.AddComponent<PathAgent>();
        a.speed = speed;
        return a;
    }
    // Runs until the agent has stood still for a few frames or `seconds`
    // ran out; checks every frame that it keeps out of the walls, on the
    // floor and within its speed.
    int RunUntilStill(PathAgent& a, float seconds) {
        int still = 0, frames = 0;
        for (; frames < int(seconds * 60) && still < 5; ++frames) {
            engine.Step(1.0f / 60);
            Vector3 p = a.GetTransform().Position();
            EXPECT_GT(DistanceToWalls(layout, p), 0.25f) << "at frame " << frames;
            EXPECT_NEAR(p.y, 0.0f, 0.05f);
            EXPECT_LE(Length(a.Velocity()), a.speed + 1e-3f);
            still = Length(a.Velocity()) == 0 ? still + 1 : 0;
        }
        return frames;
    }
    Vector3 Where(PathAgent& a) { return a.GetTransform().Position(); }

    Engine engine;
    NavigationSystem& nav = NavigationSystem::Of(engine);
    NavMeshSource layout = Layout();
};

TEST_F(PathAgentTest, WalksRoundTheWallAndStopsOnItsDestination) {
    PathAgent& a = MakeAgent({0, 0, -5});
    const Vector3 goal{0, 0, 5};
    ASSERT_TRUE(a.SetDestination(goal));
    EXPECT_EQ(a.CurrentPathStatus(), PathStatus::Complete);
    EXPECT_TRUE(a.HasPath());
    NavPath path;
    ASSERT_TRUE(nav.ComputePath({0, 0, -5}, goal, path));
    EXPECT_NEAR(a.RemainingDistance(), path.Length(), 0.1f);

    engine.Run(60);
    float topSpeed = Length(a.Velocity());
    EXPECT_NEAR(topSpeed, 4.0f, 0.01f);  // reached within half a second
    float left = a.RemainingDistance();
    EXPECT_LT(left, path.Length() - 2.0f);
    EXPECT_TRUE(a.GetTransform().Forward().x > 0.5f);  // turned towards the wall's end

    int frames = RunUntilStill(a, 15);
    EXPECT_LT(frames, 15 * 60);
    EXPECT_LT(Distance(Where(a), goal), 0.01f);
    EXPECT_NEAR(a.RemainingDistance(), 0.0f, 0.01f);
    EXPECT_EQ(a.CurrentPathStatus(), PathStatus::Complete);
    // The same destination again is not a new trip.
    EXPECT_TRUE(a.SetDestination(goal));
    engine.Run(10);
    EXPECT_LT(Distance(Where(a), goal), 0.01f);
}

TEST_F(PathAgentTest, StoppedAgentBrakesAndHoldsThenGoesOn) {
    PathAgent& a = MakeAgent({0, 0, -5});
    ASSERT_TRUE(a.SetDestination({8, 0, -5}));
    engine.Run(60);
    ASSERT_GT(Length(a.Velocity()), 3.9f);
    a.SetStopped(true);
    RunUntilStill(a, 2);
    EXPECT_EQ(Length(a.Velocity()), 0.0f);
    Vector3 held = Where(a);
    EXPECT_LT(held.x, 7.0f);
    engine.Run(30);
    EXPECT_EQ(Where(a), held);
    EXPECT_TRUE(a.HasPath());

    a.SetStopped(false);
    RunUntilStill(a, 5);
    EXPECT_LT(Distance(Where(a), {8, 0, -5}), 0.01f);
}

TEST_F(PathAgentTest, TakesOverAComputedPathWithItsStatus) {
    PathAgent& a = MakeAgent({0, 0, -5});
    NavPath path;
    ASSERT_TRUE(nav.ComputePath(Where(a), kRoomCentre, path));
    ASSERT_EQ(path.Status(), PathStatus::Partial);
    ASSERT_TRUE(a.SetPath(path));
    EXPECT_EQ(a.CurrentPathStatus(), PathStatus::Partial);
    EXPECT_LT(Distance(a.Destination(), kRoomCentre), 0.05f);
    RunUntilStill(a, 15);
    EXPECT_LT(Distance(Where(a), path.Corners().back()), 0.02f);

    ASSERT_TRUE(nav.ComputePath(Where(a), {5, 0, -5}, path));
    ASSERT_TRUE(a.SetPath(path));
    EXPECT_EQ(a.CurrentPathStatus(), PathStatus::Complete);
    RunUntilStill(a, 15);
    EXPECT_LT(Distance(Where(a), {5, 0, -5}), 0.02f);

    // A path of another mesh cannot be taken over: the agent keeps no path.
    auto other = MustBuild(Layout());
    ASSERT_TRUE(other->ComputePath(Where(a), {0, 0, -8}, path));
    EXPECT_FALSE(a.SetPath(path));
    EXPECT_FALSE(a.HasPath());
    EXPECT_EQ(a.CurrentPathStatus(), PathStatus::Invalid);
}

TEST_F(PathAgentTest, CatchesAMovingTargetAndCarriesOnAfterATeleport) {
    PathAgent& a = MakeAgent({-6, 0, -6}, 3);
    Vector3 target{2, 0, -8};
    for (int frame = 0; frame < 6 * 60; ++frame) {
        target.x = 2 + std::sin(float(frame) / 60.0f) * 4;  // up to 4 m/s sideways
        ASSERT_TRUE(a.SetDestination(target));
        engine.Step(1.0f / 60);
        EXPECT_GT(DistanceToWalls(layout, Where(a)), 0.25f);
    }
    EXPECT_LT(Distance(Where(a), target), 1.0f);
    EXPECT_EQ(a.CurrentPathStatus(), PathStatus::Complete);

    // Moved from outside (into the far side of the wall): it goes on from there.
    a.GetTransform().SetPosition({3, 0, 6});
    ASSERT_TRUE(a.SetDestination({3, 0, 8}));
    engine.Step(1.0f / 60);
    EXPECT_LT(Distance(Where(a), {3, 0, 6}), 0.1f);
    RunUntilStill(a, 5);
    EXPECT_LT(Distance(Where(a), {3, 0, 8}), 0.01f);
}

TEST_F(PathAgentTest, WithoutAMeshOrOffItNothingMoves) {
    PathAgent& off = MakeAgent({0, 20, 0});
    EXPECT_FALSE(off.IsOnMesh());
    EXPECT_FALSE(off.SetDestination({5, 0, -5}));
    EXPECT_EQ(off.CurrentPathStatus(), PathStatus::Invalid);
    PathAgent& a = MakeAgent({0, 0, -5});
    EXPECT_FALSE(a.SetDestination({0, 10, 5}));  // no mesh point near it
    ASSERT_TRUE(a.SetDestination({5, 0, -5}));
    nav.Clear();
    engine.Run(30);
    EXPECT_EQ(Where(a), Vector3(0, 0, -5));
    EXPECT_EQ(Where(off), Vector3(0, 20, 0));
    EXPECT_FALSE(a.IsOnMesh());
    EXPECT_EQ(a.CurrentPathStatus(), PathStatus::Invalid);
}

// ---- scene load ------------------------------------------------------------

// A floor crossed by a wall with one 1.6 m gap at x = 0: open for an agent of
// radius 0.5, closed for one of radius 1.
NavMeshSource WallWithGap() {
    NavMeshSource s;
    s.AddBoxSurface({0, -0.5f, 0}, {10, 0.5f, 10});
    s.AddSolid({{-5.4f, 1.5f, 0}, {4.6f, 1.5f, 0.2f}, 0});
    s.AddSolid({{5.4f, 1.5f, 0}, {4.6f, 1.5f, 0.2f}, 0});
    return s;
}

std::string SceneText(const std::string& navigation) {
    return R"({ "name": "Gap", )" + navigation + R"( "objects": [
        { "name": "Walker", "position": [0, 0, -5],
          "components": [ { "type": "PathAgent", "speed": 5, "angularSpeed": 0 } ] } ] })";
}

TEST(NavigationSceneTest, BuildsAtLoadFromTheSectionAndTheCollector) {
    Engine engine;
    RegisterNavigationComponents(engine.Registry());
    NavigationSystem& nav = NavigationSystem::Of(engine);
    int collected = 0;
    nav.SetGeometryCollector([&](Engine& e, NavMeshSource& s) {
        EXPECT_EQ(&e, &engine);
        ++collected;
        s = WallWithGap();
    });
    NavPath path;

    ASSERT_TRUE(engine.Scenes().LoadFromText("Gap", SceneText(R"("navigation": { "agentRadius": 0.5 },)"), "gap.json"));
    ASSERT_NE(nav.Mesh(), nullptr);
    EXPECT_EQ(collected, 1);
    ASSERT_TRUE(nav.ComputePath({0, 0, -5}, {0, 0, 5}, path));
    EXPECT_EQ(path.Status(), PathStatus::Complete);
    EXPECT_NEAR(path.Length(), 10.0f, 0.1f);  // straight through the gap
    // The agent was made before the mesh; it walks on it all the same.
    PathAgent* agent = engine.Find("Walker")->GetComponent<PathAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_FLOAT_EQ(agent->speed, 5);
    ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
    engine.Run(4 * 60);
    EXPECT_LT(Distance(agent->GetTransform().Position(), {0, 0, 5}), 0.01f);

    ASSERT_TRUE(engine.Scenes().LoadFromText("Gap", SceneText(R"("navigation": { "agentRadius": 1.0 },)"), "gap.json"));
    ASSERT_NE(nav.Mesh(), nullptr);
    EXPECT_FLOAT_EQ(nav.Mesh()->Settings().agentRadius, 1.0f);
    ASSERT_TRUE(nav.ComputePath({0, 0, -5}, {0, 0, 5}, path));
    EXPECT_EQ(path.Status(), PathStatus::Partial);

    {
        LogCapture log;
        ASSERT_TRUE(engine.Scenes().LoadFromText("Gap", SceneText(R"("navigation": { "agentRadius": -1 },)"), "gap.json"));
        EXPECT_EQ(log.Count("scene 'Gap': navigation.agentRadius"), 1);
        ASSERT_NE(nav.Mesh(), nullptr);  // built with the default radius
        EXPECT_FLOAT_EQ(nav.Mesh()->Settings().agentRadius, NavMeshSettings{}.agentRadius);
    }

    ASSERT_TRUE(engine.Scenes().LoadFromText("Gap", SceneText(""), "gap.json"));
    EXPECT_EQ(nav.Mesh(), nullptr);
    EXPECT_EQ(collected, 3);
    EXPECT_FALSE(nav.NearestPoint({0, 0, -5}, 1).found);
    EXPECT_FALSE(nav.ComputePath({0, 0, -5}, {0, 0, 5}, path));
}

// ---- stored meshes -----------------------------------------------------------

// A mesh kept on disk comes back as the same mesh for the same key, and a
// file with another key, damaged, cut short or of another kind is refused
// (and never handed to Detour).
TEST(NavMeshStoreTest, AStoredMeshReadsBackOnlyUnderItsKeyAndWhole) {
    const std::string dir = std::string(testing::TempDir()) + "/nav-store-" + std::to_string(::getpid());
    const std::string file = dir + "/deep/er/Gap.navmesh";
    const NavMeshSource source = WallWithGap();
    NavMeshSettings settings;
    auto built = NavMesh::Build(source, settings);
    ASSERT_NE(built, nullptr);
    const std::uint64_t key = NavMeshKey(source, settings);
    std::string error;
    ASSERT_TRUE(WriteStoredNavMesh(file, key, built->Data(), error)) << error;

    std::vector<unsigned char> data;
    std::string why;
    ASSERT_TRUE(ReadStoredNavMesh(file, key, data, why)) << why;
    EXPECT_EQ(data, built->Data());
    auto loaded = NavMesh::FromData(data, settings);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Stats().polygons, built->Stats().polygons);
    NavPath a, b;
    ASSERT_TRUE(built->ComputePath({-3, 0, -5}, {4, 0, 6}, a));
    ASSERT_TRUE(loaded->ComputePath({-3, 0, -5}, {4, 0, 6}, b));
    EXPECT_EQ(a.Corners(), b.Corners());

    // What changes the key: the geometry, the seeds, every setting.
    NavMeshSource moved = source;
    moved.solids[0].centre.x += 0.01f;
    NavMeshSource seeded = source;
    seeded.AddSeed({0, 0, -5});
    NavMeshSettings wider = settings;
    wider.agentRadius += 0.1f;
    NavMeshSettings finer = settings;
    finer.cellHeight *= 0.5f;
    for (std::uint64_t other : {NavMeshKey(moved, settings), NavMeshKey(seeded, settings), NavMeshKey(source, wider),
                                NavMeshKey(source, finer)}) {
        EXPECT_NE(other, key);
        EXPECT_FALSE(ReadStoredNavMesh(file, other, data, why));
        EXPECT_EQ(why, "built from other geometry or settings");
    }
    EXPECT_EQ(NavMeshKey(WallWithGap(), settings), key) << "the same input, the same key";

    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const auto rewrite = [&](const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; };
    struct Damage {
        const char* what;
        std::string text;
        const char* why;
    };
    std::string flipped = bytes;
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x10);
    std::string older = bytes;
    older[8] = char(older[8] - 1);  // the format number after the magic
    const Damage damages[] = {
        {"a byte changed", flipped, "damaged (checksum)"},
        {"cut short", bytes.substr(0, bytes.size() - 7), "damaged (cut short)"},
        {"grown", bytes + "x", "damaged (bytes past its end)"},
        {"only the header", bytes.substr(0, 32), "damaged (cut short)"},
        {"another kind of file", "SQLite format 3" + std::string(40, '\0'), "not a stored mesh"},
        {"empty", "", "cut short (0 bytes, not even a header)"},
        {"another format", older, "stored by another version of the game"},
    };
    for (const Damage& d : damages) {
        rewrite(d.text);
        EXPECT_FALSE(ReadStoredNavMesh(file, key, data, why)) << d.what;
        EXPECT_EQ(why.substr(0, std::string(d.why).size()), d.why) << d.what;
        EXPECT_TRUE(data.empty()) << d.what;
    }
    std::filesystem::remove(file);
    EXPECT_FALSE(ReadStoredNavMesh(file, key, data, why));
    EXPECT_EQ(why, "no stored mesh");
    // Not a file at all: a folder, or a pipe (opening it would wait for a
    // writer that never comes).
    std::filesystem::create_directory(file);
    EXPECT_FALSE(ReadStoredNavMesh(file, key, data, why));
    EXPECT_EQ(why, "not a regular file");
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(ReadStoredNavMesh(file, key, data, why));
    EXPECT_EQ(why, "not a regular file");
    std::filesystem::remove(file);

    // Detour's data itself is checked before Detour reads it.
    std::vector<unsigned char> cut(built->Data().begin(), built->Data().end() - 4);
    error.clear();
    EXPECT_EQ(NavMesh::FromData(cut, settings, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(NavMesh::FromData({}, settings), nullptr);
    std::filesystem::remove_all(dir);
}

// Where the parts of a Detour tile lie in its data (Detour's layout, each
// part 4-byte aligned), to damage them one at a time.
struct TileParts {
    dtMeshHeader header;
    std::size_t at, verts, polys, detail, detailTris, tree;
    explicit TileParts(const std::vector<unsigned char>& packed) {
        NavTileGrid grid;
        std::vector<NavTileBytes> tiles;
        EXPECT_TRUE(UnpackNavTiles(packed, grid, tiles));
        at = tiles.at(0).offset;
        std::memcpy(&header, packed.data() + at, sizeof header);
        const auto part = [](std::size_t bytes) { return (bytes + 3) / 4 * 4; };
        verts = at + part(sizeof(dtMeshHeader));
        polys = verts + part(12 * std::size_t(header.vertCount));
        detail = polys + part(sizeof(dtPoly) * std::size_t(header.polyCount)) +
                 part(sizeof(dtLink) * std::size_t(header.maxLinkCount));
        detailTris = detail + part(sizeof(dtPolyDetail) * std::size_t(header.detailMeshCount)) +
                     part(12 * std::size_t(header.detailVertCount));
        tree = detailTris + part(4 * std::size_t(header.detailTriCount));
    }
    template <class T> T Read(const std::vector<unsigned char>& d, std::size_t offset) const {
        T v;
        std::memcpy(&v, d.data() + offset, sizeof v);
        return v;
    }
    template <class T> void Write(std::vector<unsigned char>& d, std::size_t offset, const T& v) const {
        std::memcpy(d.data() + offset, &v, sizeof v);
    }
};

// The first tile of `packed` with its first polygon's first neighbour past
// the tile's polygons (its size and the file's checksum still right).
std::vector<unsigned char> WithANeighbourOutside(std::vector<unsigned char> packed) {
    const TileParts t(packed);
    auto poly = t.Read<dtPoly>(packed, t.polys);
    poly.neis[0] = static_cast<unsigned short>(t.header.polyCount + 1);
    t.Write(packed, t.polys, poly);
    return packed;
}

// Detour reads a tile's data in place and trusts every count and index in
// it: data whose file is whole (its size and checksum right) but whose
// tiles point outside themselves is refused before Detour reads any of it.
TEST(NavMeshStoreTest, TilesWhoseIndicesPointOutsideThemselvesAreRefused) {
    const auto built = NavMesh::Build(WallWithGap(), {});
    ASSERT_NE(built, nullptr);
    const std::vector<unsigned char>& good = built->Data();
    const TileParts t(good);
    ASSERT_GT(t.header.bvNodeCount, 1);
    using Damage = std::function<void(std::vector<unsigned char>&)>;
    const auto onPolygon = [&](auto change) {
        return Damage([&, change](std::vector<unsigned char>& d) {
            auto poly = t.Read<dtPoly>(d, t.polys);
            change(poly);
            t.Write(d, t.polys, poly);
        });
    };
    const auto onDetail = [&](auto change) {
        return Damage([&, change](std::vector<unsigned char>& d) {
            auto detail = t.Read<dtPolyDetail>(d, t.detail);
            change(detail);
            t.Write(d, t.detail, detail);
        });
    };
    const struct {
        const char* what;
        Damage damage;
    } cases[] = {
        {"a corner past the vertices",
         onPolygon([&](dtPoly& p) { p.verts[1] = static_cast<unsigned short>(t.header.vertCount); })},
        {"a neighbour past the polygons", [](std::vector<unsigned char>& d) { d = WithANeighbourOutside(d); }},
        {"a polygon of two corners", onPolygon([](dtPoly& p) { p.vertCount = 2; })},
        // What Detour's walks along the mesh rely on to end.
        {"a neighbour that does not answer",
         onPolygon([&](dtPoly& p) {
             for (int k = 0; k < p.vertCount; ++k)
                 if (p.neis[k] != 0 && !(p.neis[k] & DT_EXT_LINK)) {
                     p.neis[k] = static_cast<unsigned short>(p.neis[k] % t.header.polyCount + 1);
                     return;
                 }
             p.neis[0] = 2;
         })},
        {"a link to the next tile off the tile's side", onPolygon([](dtPoly& p) {
             for (int k = 0; k < p.vertCount; ++k) p.neis[k] = DT_EXT_LINK | 2;
         })},
        {"a polygon wound the other way", onPolygon([](dtPoly& p) {
             std::reverse(p.verts, p.verts + p.vertCount);
             std::fill(p.neis, p.neis + p.vertCount, 0);
         })},
        {"a corner outside its tile",
         [&](std::vector<unsigned char>& d) { t.Write(d, t.verts, t.Read<float>(d, t.verts) - 30.0f); }},
        {"an off-mesh link", onPolygon([](dtPoly& p) { p.setType(DT_POLYTYPE_OFFMESH_CONNECTION); })},
        {"height detail past its vertices",
         onDetail([&](dtPolyDetail& pd) {
             pd.vertBase = unsigned(t.header.detailVertCount);
             pd.vertCount = 1;
         })},
        {"height detail past its triangles",
         onDetail([&](dtPolyDetail& pd) { pd.triBase = unsigned(t.header.detailTriCount); })},
        {"a detail corner past its polygon's",
         [&](std::vector<unsigned char>& d) { d[t.detailTris] = 200; }},
        {"a search leaf past the polygons",
         [&](std::vector<unsigned char>& d) {
             for (int i = 0; i < t.header.bvNodeCount; ++i) {
                 const std::size_t at = t.tree + std::size_t(i) * sizeof(dtBVNode);
                 auto node = t.Read<dtBVNode>(d, at);
                 if (node.i < 0) continue;
                 node.i = t.header.polyCount;
                 t.Write(d, at, node);
                 return;
             }
         }},
        {"a search skip past the tree's end",
         [&](std::vector<unsigned char>& d) {
             auto root = t.Read<dtBVNode>(d, t.tree);
             root.i = -(t.header.bvNodeCount + 1);
             t.Write(d, t.tree, root);
         }},
        {"a polygon without height detail", onDetail([](dtPolyDetail& pd) { pd.triCount = 0; })},
        {"height detail off its polygon's outline",
         [&](std::vector<unsigned char>& d) {
             const auto pd = t.Read<dtPolyDetail>(d, t.detail);
             for (unsigned i = 0; i < pd.triCount; ++i) d[t.detailTris + (pd.triBase + i) * 4 + 3] = 0;
         }},
        {"a corner at no number", [&](std::vector<unsigned char>& d) { t.Write(d, t.verts, std::nanf("")); }},
        {"a corner far past any level", [&](std::vector<unsigned char>& d) { t.Write(d, t.verts, 1e20f); }},
        // The pack's own header: magic, origin, tile size, tiles, polygons a tile.
        {"more polygons a tile than polygon ids hold",
         [&](std::vector<unsigned char>& d) { t.Write(d, 24, std::int32_t(1) << 22); }},
    };
    ASSERT_NE(NavMesh::FromData(good, {}), nullptr) << "undamaged";
    for (const auto& c : cases) {
        std::vector<unsigned char> d = good;
        c.damage(d);
        ASSERT_NE(d, good) << c.what;
        std::string error;
        EXPECT_EQ(NavMesh::FromData(d, {}, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A mesh file in the store that is damaged, of another format or not a file
// at all is refused with one warning naming it and why; the level gets its
// mesh built, and the store a good file again (where a file can go there).
TEST(NavMeshStoreTest, ARefusedStoredMeshIsNamedInAWarningAndBuiltAgain) {
    const std::string dir = std::string(testing::TempDir()) + "/nav-refused-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    Engine engine;
    RegisterNavigationComponents(engine.Registry());
    NavigationSystem& nav = NavigationSystem::Of(engine);
    nav.SetGeometryCollector([](Engine&, NavMeshSource& s) { s = WallWithGap(); });
    nav.SetStoreFolder(dir);
    const std::string file = dir + "/Gap.navmesh";
    const auto load = [&] {
        EXPECT_TRUE(engine.Scenes().LoadFromText("Gap", SceneText(R"("navigation": {},)"), "gap.json"));
        EXPECT_NE(nav.Mesh(), nullptr);
    };
    load();
    const auto stored = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_GT(stored.size(), 32u);
    const auto put = [&](const std::string& bytes) { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; };
    const struct {
        const char* what;
        std::function<void()> damage;
        const char* why;
        bool storedAgain;
    } cases[] = {
        {"cut short", [&] { put(stored.substr(0, stored.size() / 2)); }, "damaged (cut short)", true},
        {"a byte changed",
         [&] {
             std::string b = stored;
             b[40] = char(b[40] ^ 1);
             put(b);
         },
         "damaged (checksum)", true},
        {"another format",
         [&] {
             std::string b = stored;
             b[8] = char(b[8] + 1);
             put(b);
         },
         "stored by another version of the game", true},
        {"tiles that point outside themselves",
         [&] {
             std::string error;
             ASSERT_TRUE(WriteStoredNavMesh(file, NavMeshKey(WallWithGap(), {}),
                                            WithANeighbourOutside(nav.Mesh()->Data()), error))
                 << error;
         },
         "damaged (its tiles do not hold together)", true},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file", true},
        {"a folder", [&] { std::filesystem::create_directory(file); }, "not a regular file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        c.damage();
        {
            LogCapture log;
            load();
            EXPECT_FALSE(nav.LastMeshWasStored());
            EXPECT_EQ(log.Count("the stored navigation mesh " + file + " is refused: " + c.why), 1);
            EXPECT_EQ(log.CountAt(LogLevel::Warning) - log.Count("navigation meshes are not stored"), 1);
        }
        load();
        EXPECT_EQ(nav.LastMeshWasStored(), c.storedAgain);
    }
    std::filesystem::remove_all(dir);
}

// At scene load: the first load builds and stores, the next loads the
// stored mesh (the same mesh), and a change of settings builds again.
TEST(NavMeshStoreTest, AScenesMeshIsBuiltOnceAndLoadedAfterwards) {
    const std::string dir = std::string(testing::TempDir()) + "/nav-scene-store-" + std::to_string(::getpid());
    Engine engine;
    RegisterNavigationComponents(engine.Registry());
    NavigationSystem& nav = NavigationSystem::Of(engine);
    nav.SetGeometryCollector([](Engine&, NavMeshSource& s) { s = WallWithGap(); });
    nav.SetStoreFolder(dir);
    const auto load = [&](const char* navigation) {
        EXPECT_TRUE(engine.Scenes().LoadFromText("Gap", SceneText(navigation), "gap.json"));
        EXPECT_NE(nav.Mesh(), nullptr);
        return nav.Mesh() ? nav.Mesh()->Data() : std::vector<unsigned char>{};
    };
    const auto first = load(R"("navigation": {},)");
    EXPECT_FALSE(nav.LastMeshWasStored());
    EXPECT_TRUE(std::filesystem::exists(dir + "/Gap.navmesh"));
    EXPECT_EQ(load(R"("navigation": {},)"), first);
    EXPECT_TRUE(nav.LastMeshWasStored());
    load(R"("navigation": { "agentRadius": 1.0 },)");
    EXPECT_FALSE(nav.LastMeshWasStored());
    EXPECT_FLOAT_EQ(nav.Mesh()->Settings().agentRadius, 1.0f);
    load(R"("navigation": { "agentRadius": 1.0 },)");
    EXPECT_TRUE(nav.LastMeshWasStored());
    EXPECT_FLOAT_EQ(nav.Mesh()->Settings().agentRadius, 1.0f);

    // A folder that cannot be written: one warning, the mesh built all the same.
    std::filesystem::remove_all(dir);
    std::ofstream(dir) << "a file where the folder should be";
    {
        LogCapture log;
        load(R"("navigation": {},)");
        load(R"("navigation": {},)");
        EXPECT_FALSE(nav.LastMeshWasStored());
        EXPECT_EQ(log.Count("navigation meshes are not stored"), 1);
    }
    std::filesystem::remove_all(dir);
}

// Meshes shipped with the game (made at build time, read only) come first:
// one under the level's key loads on the first run and writes nothing; one
// under another key (the level changed since the build) is passed over for
// a build, which goes to the store, never to the shipped folder.
TEST(NavMeshStoreTest, AShippedMeshLoadsFirstAndAStaleOneIsPassedOver) {
    const std::string root = std::string(testing::TempDir()) + "/nav-shipped-" + std::to_string(::getpid());
    const std::string shipped = root + "/shipped", store = root + "/store";
    std::filesystem::remove_all(root);
    std::string error;
    NavMeshSettings settings;
    const NavMeshSource source = WallWithGap();
    const auto built = NavMesh::Build(source, settings, &error);
    ASSERT_NE(built, nullptr) << error;
    const std::string file = NavigationSystem::FileName("Gap");
    ASSERT_TRUE(WriteStoredNavMesh(shipped + "/" + file, NavMeshKey(source, settings), built->Data(), error)) << error;

    Engine engine;
    RegisterNavigationComponents(engine.Registry());
    NavigationSystem& nav = NavigationSystem::Of(engine);
    nav.SetGeometryCollector([](Engine&, NavMeshSource& s) { s = WallWithGap(); });
    nav.SetShippedFolder(shipped);
    nav.SetStoreFolder(store);
    const auto load = [&](const char* navigation) {
        EXPECT_TRUE(engine.Scenes().LoadFromText("Gap", SceneText(navigation), "gap.json"));
        ASSERT_NE(nav.Mesh(), nullptr);
    };
    load(R"("navigation": {},)");
    EXPECT_TRUE(nav.LastMeshWasShipped());
    EXPECT_TRUE(nav.LastMeshWasStored());
    EXPECT_EQ(nav.Mesh()->Data(), built->Data());
    EXPECT_FALSE(std::filesystem::exists(store + "/" + file)) << "a shipped mesh is not copied to the store";

    const auto shippedBytes = std::filesystem::file_size(shipped + "/" + file);
    load(R"("navigation": { "agentRadius": 1.0 },)");
    EXPECT_FALSE(nav.LastMeshWasStored()) << "the shipped mesh is for other settings: built";
    EXPECT_TRUE(std::filesystem::exists(store + "/" + file));
    EXPECT_EQ(std::filesystem::file_size(shipped + "/" + file), shippedBytes) << "the shipped folder is only read";
    load(R"("navigation": { "agentRadius": 1.0 },)");
    EXPECT_TRUE(nav.LastMeshWasStored());
    EXPECT_FALSE(nav.LastMeshWasShipped()) << "from the store this time";
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace engine
