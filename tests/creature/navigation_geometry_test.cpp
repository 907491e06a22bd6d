// The level geometry handed to the navigation mesh: which colliders count,
// how boxes become surfaces or cut-out solids, meshes, round shapes, and
// what that makes of the mesh.
#include <gtest/gtest.h>

#include <memory>

#include "content/navigation_geometry.h"
#include "platform/core/mesh.h"
#include "platform/navigation/nav_mesh_obstacle.h"
#include "platform/navigation/nav_mesh_source.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/mesh_shapes.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"

using namespace engine;

namespace {

// Each test places colliders in its own engine, collects them into a NavMeshSource and checks
// either that source or the mesh NavigationSystem builds from it. GoogleTest constructs the
// fixture anew for every test, so no object or mesh carries over. Within a test the mesh belongs
// to the engine, so a later Build is seen through the same NavigationSystem::Of(engine).
class NavigationGeometryTest : public testing::Test {
protected:
    // Takes full edge lengths and angles in degrees, and returns the object so that a caller can
    // chain further components onto it.
    SceneObject& Box(const char* name, Vector3 centre, Vector3 size, Vector3 euler = Vector3(0.0f)) {
        SceneObject& o = engine.CreateObject(name);
        o.GetTransform().SetPositionAndRotation(centre, Euler(euler));
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }

    Engine engine;
};

TEST_F(NavigationGeometryTest, StaticCollidersBecomeSurfacesAndSolids) {
    // Centre -0.5 with height 1 puts the top at y = 0, the ground level the queries below use.
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});                  // slab: 12 triangles
    Box("Step", {-6, 0.15f, -6}, {2, 0.3f, 2});                 // slab
    Box("Ramp", {6, 0.5f, 6}, {2, 0.2f, 4}, {-20, 0, 0});       // tilted: surfaces
    Box("Wall", {3, 1.5f, 0}, {0.3f, 3, 8});                    // block
    SceneObject& turned = Box("Turned", {-3, 1.5f, 4}, {1, 3, 1}, {0, 30, 0});
    turned.GetTransform().SetLocalScale({2, 1, 1});             // block, 2 × 3 × 1 m
    // Creation order matters from here back to the wall: the solids are checked by index, wall,
    // turned box, sphere, capsule.
    SceneObject& pillar = engine.CreateObject("Pillar");
    pillar.GetTransform().SetPosition({-5, 1, 0});
    pillar.AddComponent<SphereCollider>().radius = 0.5f;
    SceneObject& post = engine.CreateObject("Post");
    post.GetTransform().SetPosition({-5, 1, 3});
    auto& capsule = post.AddComponent<CapsuleCollider>();
    capsule.radius = 0.3f;
    capsule.height = 2;
    SceneObject& shelf = engine.CreateObject("Shelf");
    shelf.GetTransform().SetPosition({0, 1, -6});
    auto plane = std::make_shared<Mesh>(MakePlane(2, 2));
    shelf.AddComponent<MeshCollider>().mesh = plane;           // 2 triangles

    // None of these count.
    Box("Trigger", {0, 1, 6}, {3, 2, 3}).GetComponent<BoxCollider>()->isTrigger = true;
    // A rigid body excludes the collider even when it is kinematic, as on the platform below.
    Box("Crate", {-2, 0.5f, -2}, {1, 1, 1}).AddComponent<RigidBody>();
    Box("Platform", {2, 0.1f, -3}, {2, 0.2f, 2}).AddComponent<RigidBody>().isKinematic = true;
    SceneObject& player = engine.CreateObject("Player");
    player.SetTag("Player");
    // The child carries no tag itself, so it is left out because of its parent; the creature's hit
    // box likewise, through the parent's PathAgent.
    player.CreateChild("Shield").AddComponent<BoxCollider>();
    SceneObject& creature = engine.CreateObject("Creature");
    creature.AddComponent<PathAgent>();
    creature.CreateChild("HitBox").AddComponent<BoxCollider>().size = {1, 3, 1};
    // Two separate ways of being off: here the whole object is inactive, on the next line only the
    // collider is disabled.
    Box("Hidden", {7, 1, -7}, {1, 2, 1}).SetActive(false);
    Box("Switched off", {-7, 1, 7}, {1, 2, 1}).GetComponent<BoxCollider>()->SetEnabled(false);

    NavMeshSource source;
    CollectNavigationGeometry(engine, source);
    // Floor, step and ramp give 12 each and the plane 2, so 38; one slab wrongly let in would make
    // it 50.
    EXPECT_EQ(source.TriangleCount(), 12u * 3 + 2);
    ASSERT_EQ(source.solids.size(), 4u);
    const SolidBox& wall = source.solids[0];
    EXPECT_EQ(wall.centre, Vector3(3, 1.5f, 0));
    EXPECT_EQ(wall.halfExtents, Vector3(0.15f, 1.5f, 4));
    EXPECT_NEAR(wall.yaw, 0, 1e-4f);
    const SolidBox& box = source.solids[1];
    EXPECT_NEAR(box.yaw, 30, 1e-3f);
    // Half extents are in the box's own frame with the scale applied: (1 × 2, 3, 1) / 2 = (1, 1.5,
    // 0.5). The turn stays in yaw and does not widen them.
    EXPECT_NEAR(Distance(box.halfExtents, Vector3(1, 1.5f, 0.5f)), 0, 1e-5f);
    EXPECT_NEAR(Distance(source.solids[2].halfExtents, Vector3(0.5f)), 0, 1e-5f);
    // The capsule's height includes its caps: 2 / 2 = 1 upward, and the radius 0.3 sideways.
    EXPECT_NEAR(Distance(source.solids[3].halfExtents, Vector3(0.3f, 1, 0.3f)), 0, 1e-5f);

    // On the mesh: the floor and the step are walkable, the wall's top is
    // not, and the way round the wall is open.
    NavigationSystem& nav = NavigationSystem::Of(engine);
    ASSERT_TRUE(nav.Build(source, {}));
    EXPECT_TRUE(nav.NearestPoint({-8, 0, 8}, 0.3f).found);
    EXPECT_TRUE(nav.NearestPoint({-6, 0.3f, -6}, 0.3f).found);
    // The wall's top is at 1.5 + 1.5 = 3, and the 0.5 search cannot reach the floor 3 m below.
    EXPECT_FALSE(nav.NearestPoint({3, 3, 0}, 0.5f).found);
    EXPECT_TRUE(nav.NearestPoint({0, 0, 6}, 0.3f).found) << "a trigger volume blocks nothing";
    NavPath path;
    // The straight line crosses the wall, which spans z -4 to 4; the floor runs to ±10, so the
    // path must go round an end.
    ASSERT_TRUE(nav.ComputePath({1, 0, 0}, {5, 0, 0}, path));
    EXPECT_EQ(path.Status(), PathStatus::Complete);
}

// A room under a roof slab, with a ledge above the agent's climb in one
// corner and a sealed closet: the roof's top and the unreachable places stay
// off the mesh once the walker's seed is given; without a seed (or with one
// off the walkable ground) everything walkable is kept.
TEST_F(NavigationGeometryTest, TheRoofAndWhatTheWalkersCannotReachStayOffTheMesh) {
    Box("Floor", {0, -0.2f, 0}, {20, 0.4f, 20});
    Box("Roof", {0, 3.7f, 0}, {20, 0.4f, 20}).AddComponent<NavMeshObstacle>();
    SceneObject& tilted = Box("Tilted roof", {8, 3.7f, 8}, {3, 0.4f, 3}, {10, 0, 0});
    // The obstacle component makes even a tilted box a solid, where the ramp in the test above
    // became surfaces.
    tilted.AddComponent<NavMeshObstacle>();
    Box("Ledge", {-7, 0.45f, -7}, {4, 0.9f, 4});  // a slab, 0.9 m up
    for (Vector3 at : {Vector3(5, 1.5f, -3.1f), Vector3(5, 1.5f, -6.9f)}) Box("Closet wall", at, {4.2f, 3, 0.2f});
    for (Vector3 at : {Vector3(3.1f, 1.5f, -5), Vector3(6.9f, 1.5f, -5)}) Box("Closet wall", at, {0.2f, 3, 4.2f});

    NavMeshSettings settings;
    settings.agentHeight = 2.0f;
    for (bool seeded : {false, true}) {
        NavMeshSource source;
        CollectNavigationGeometry(engine, source);
        // Two roofs and four closet walls; the floor and the ledge are surfaces.
        EXPECT_EQ(source.solids.size(), 6u) << "the roofs are cut out like walls";
        if (seeded) source.AddSeed({0, 0, 0});
        NavigationSystem& nav = NavigationSystem::Of(engine);
        ASSERT_TRUE(nav.Build(source, settings));
        // The limit lies between the ledge's top at 0.9, allowed when unseeded, and the roof's
        // underside at 3.5.
        for (const Vector3& c : nav.Mesh()->PolygonCentres()) EXPECT_LT(c.y, 1.0f) << "a polygon on the roof";
        EXPECT_FALSE(nav.NearestPoint({0, 3.9f, 0}, 0.5f).found);
        EXPECT_TRUE(nav.NearestPoint({2, 0, 2}, 0.3f).found);
        EXPECT_EQ(nav.NearestPoint({-7, 0.9f, -7}, 0.3f).found, !seeded) << "the ledge";
        EXPECT_EQ(nav.NearestPoint({5, 0, -5}, 0.3f).found, !seeded) << "the closet";
        const int all = int(nav.Mesh()->PolygonCentres().size());
        // Unseeded, the ledge and the closet count in the total but cannot be reached from the
        // origin, so the numbers differ.
        EXPECT_EQ(nav.Mesh()->ReachablePolygons({0, 0, 0}) == all, seeded);
        EXPECT_EQ(nav.Mesh()->Stats().seedsOnMesh, seeded ? 1 : 0);
    }
    // A seed nowhere near the ground keeps the whole mesh.
    NavMeshSource source;
    CollectNavigationGeometry(engine, source);
    // The floor ends at 10, so this seed is 30 m outside it on both axes.
    source.AddSeed({40, 0, 40});
    NavigationSystem& nav = NavigationSystem::Of(engine);
    ASSERT_TRUE(nav.Build(source, settings));
    EXPECT_EQ(nav.Mesh()->Stats().seedsOnMesh, 0);
    EXPECT_TRUE(nav.NearestPoint({-7, 0.9f, -7}, 0.3f).found);
}

// The walkers' seeds: where each active PathAgent stands.
TEST_F(NavigationGeometryTest, EachActiveAgentIsASeed) {
    // The position is set after the agent is added, so the seed has to be read at collection time.
    engine.CreateObject("Creature").AddComponent<PathAgent>().GetTransform().SetPosition({1, 0, 2});
    SceneObject& off = engine.CreateObject("Stored");
    off.AddComponent<PathAgent>();
    off.SetActive(false);
    NavMeshSource source;
    CollectNavigationSeeds(engine, source);
    ASSERT_EQ(source.seeds.size(), 1u);
    EXPECT_EQ(source.seeds[0], Vector3(1, 0, 2));
}

TEST_F(NavigationGeometryTest, IsWhatAScenesMeshIsBuiltFrom) {
    // Installed before the load, because the test never collects or builds anything itself: the
    // mesh must come out of Load.
    InstallNavigationGeometry(engine);
    engine.Scenes().RegisterBuilder("Yard", [](SceneBuilder& b) {
        b.Sections()["navigation"] = "{}";
        SceneObject& floor = b.CreateObject("Floor");
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {10, 1, 10};
        // True reports the scene as built; a builder returning false makes the load fail.
        return true;
    });
    ASSERT_TRUE(engine.Scenes().Load("Yard"));
    const NavigationSystem& nav = NavigationSystem::Of(engine);
    ASSERT_NE(nav.Mesh(), nullptr);
    EXPECT_TRUE(nav.NearestPoint({2, 0, 2}, 0.2f).found);
}

}  // namespace
