// The creature's navigation mesh on the real levels: built from what it can
// walk on and nothing else. Every polygon is one it can reach from where it
// starts (so a random destination is never on the roof or an island it can
// only get a partial path to), and none lies on the roof.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "content/navigation_geometry.h"
#include "content/world/game_setup.h"
#include "platform/core/random.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_builder.h"
#include "platform/navigation/navigation_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"

namespace {

class LevelNavigationTest : public testing::Test {
protected:
    void SetUp() override {
        engine::SetDataDirOverride(std::string(testing::TempDir()) + "/level-nav-" + std::to_string(::getpid()));
        engine::PreferenceStore::ResetShared();
    }
    void TearDown() override {
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
    }
    // Sets the game up in `engine` and loads `level`: its mesh, or null.
    static const engine::NavMesh* LoadLevel(engine::Engine& engine, const char* level) {
        SetUpGame(engine);
        EXPECT_TRUE(engine.Scenes().Load(level)) << level;
        return engine::NavigationSystem::Of(engine).Mesh();
    }
};

TEST_F(LevelNavigationTest, EveryPolygonIsReachableFromTheCreaturesStartAndNoneIsOnTheRoof) {
    // The lowest ceiling of the three levels is 3 m; the creature walks the
    // floors only (ledges and catwalks are above its climb or its height).
    constexpr float kAboveTheFloors = 0.5f;
    for (const char* level : {"The Lobby", "Habitable Zone", "Pipe Dreams"}) {
        engine::Engine engine;
        const engine::NavMesh* mesh = LoadLevel(engine, level);
        ASSERT_NE(mesh, nullptr) << level;
        const engine::Vector3 spawn = engine.Find("Gorvane")->GetTransform().Position();
        const auto centres = mesh->PolygonCentres();
        ASSERT_GT(centres.size(), 20u) << level;
        EXPECT_EQ(mesh->ReachablePolygons(spawn), int(centres.size())) << level << ": polygons the creature cannot reach";
        for (const engine::Vector3& c : centres)
            EXPECT_LT(c.y, kAboveTheFloors) << level << ": a polygon at (" << c.x << ", " << c.y << ", " << c.z << ")";

        // What the creature's path search meets: random mesh points near
        // random spots give complete paths from its start, never partial ones.
        engine::Random random(7);
        int paths = 0;
        engine::NavPath path;
        for (int i = 0; i < 400 && paths < 100; ++i) {
            const engine::Vector3 sample(random.Range(-5.0f, 90.0f), random.Range(-1.0f, 6.0f), random.Range(-5.0f, 60.0f));
            const engine::NavPoint p = mesh->NearestPoint(sample, 1.0f);
            if (!p.found) continue;
            ++paths;
            ASSERT_TRUE(mesh->ComputePath(spawn, p.position, path)) << level;
            EXPECT_EQ(path.Status(), engine::PathStatus::Complete)
                << level << ": partial path to (" << p.position.x << ", " << p.position.y << ", " << p.position.z << ")";
        }
        EXPECT_GE(paths, 30) << level;
    }
}

// The work the build saves (faces left out whose voxels change nothing,
// rectangles given their spans without clipping) leaves each level's mesh
// byte for byte as rasterising the whole geometry gives it.
TEST_F(LevelNavigationTest, TheBuildsShortcutsLeaveEachLevelsMeshAsTheWholeGeometryGivesIt) {
    for (const char* level : {"The Lobby", "Habitable Zone", "Pipe Dreams"}) {
        engine::Engine engine;
        const engine::NavMesh* mesh = LoadLevel(engine, level);
        ASSERT_NE(mesh, nullptr) << level;
        engine::NavMeshSource source;
        CollectNavigationGeometry(engine, source);
        CollectNavigationSeeds(engine, source);
        engine::NavMeshBuildOptions everyFace;
        everyFace.skipFacesThatChangeNothing = false;
        everyFace.rectanglesAsSpans = false;
        std::vector<unsigned char> quick, whole;
        engine::NavMeshBuildStats stats;
        std::string error;
        ASSERT_TRUE(engine::BuildNavMeshData(source, mesh->Settings(), quick, stats, error)) << level << ": " << error;
        ASSERT_TRUE(engine::BuildNavMeshData(source, mesh->Settings(), whole, stats, error, everyFace))
            << level << ": " << error;
        EXPECT_EQ(quick, whole) << level;
    }
}

// The level's mesh is built on its first load and kept in the data folder;
// loading the level again takes the stored one, the same mesh.
TEST_F(LevelNavigationTest, ASecondLoadTakesTheStoredMesh) {
    for (const char* level : {"The Lobby", "Habitable Zone", "Pipe Dreams"}) {
        engine::Engine engine;
        SetUpGame(engine);
        engine::NavigationSystem& nav = engine::NavigationSystem::Of(engine);
        std::vector<unsigned char> built;
        for (int load = 0; load < 2; ++load) {
            ASSERT_TRUE(engine.Scenes().Load(level)) << level;
            ASSERT_NE(nav.Mesh(), nullptr) << level;
            if (load == 0) built = nav.Mesh()->Data();
        }
        EXPECT_TRUE(nav.LastMeshWasStored()) << level;
        EXPECT_EQ(nav.Mesh()->Data(), built) << level;
    }
}

}  // namespace
