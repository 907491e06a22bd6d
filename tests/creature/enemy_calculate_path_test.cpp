// The creature's path search on a real navigation mesh: a found destination
// and its hand-over, no mesh point near the player, partial paths, two
// requests in a row, the 30 sampling attempts, and the component in a
// scene file.
#include <gtest/gtest.h>

#include <string>

#include "creature/enemy_calculate_path.h"
#include "platform/core/random.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

using namespace engine;

namespace {

// A 20 x 20 m floor (top at y = 0) with a closed room around (-5, 0, 5)
// that nothing outside it can reach.
NavMeshSource FloorWithClosedRoom() {
    NavMeshSource s;
    s.AddBoxSurface({0, -0.5f, 0}, {10, 0.5f, 10});
    s.AddSolid({{-5, 1.5f, 2}, {3.2f, 1.5f, 0.2f}, 0});
    s.AddSolid({{-5, 1.5f, 8}, {3.2f, 1.5f, 0.2f}, 0});
    s.AddSolid({{-8, 1.5f, 5}, {0.2f, 1.5f, 3.2f}, 0});
    s.AddSolid({{-2, 1.5f, 5}, {0.2f, 1.5f, 3.2f}, 0});
    return s;
}
const Vector3 kRoomCentre{-5, 0, 5};
const Vector3 kAboveEverything{0, 30, 0};
constexpr std::uint64_t kSeed = 1234;

class EnemyCalculatePathTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nav.Build(FloorWithClosedRoom(), {}));
        SharedRandom().Seed(kSeed);
        player.SetTag("Player");
        player.GetTransform().SetPosition({5, 0, 5});
        creature.GetTransform().SetPosition({0, 0, -5});
        agent = &creature.AddComponent<PathAgent>();
        search = &creature.AddComponent<EnemyCalculatePath>();
        search->range = 4;
    }
    engine::Callback Count(int& calls) {
        return [&calls] { ++calls; };
    }
    void MovePlayer(const Vector3& to) { player.GetTransform().SetPosition(to); }

    Engine engine;
    NavigationSystem& nav = NavigationSystem::Of(engine);
    SceneObject& player = engine.CreateObject("Player");
    SceneObject& creature = engine.CreateObject("Gorvane");
    PathAgent* agent = nullptr;
    EnemyCalculatePath* search = nullptr;
};

TEST_F(EnemyCalculatePathTest, FindsAReachablePointNearThePlayerAndHandsItsPathToTheAgent) {
    EXPECT_EQ(search->player.Get(), &player);
    EXPECT_EQ(search->_agent.Get(), agent);
    int calls = 0;
    search->GetPath(Count(calls));
    EXPECT_TRUE(search->searchingPath);
    engine.Step(1.0f / 60);

    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(search->searchingPath);
    Vector3 point = search->randomPoint;
    EXPECT_LE(Distance(point, {5, 0, 5}), search->range + 1.0f);
    EXPECT_TRUE(nav.NearestPoint(point, 0.01f).found);
    EXPECT_EQ(agent->CurrentPathStatus(), PathStatus::Complete);
    EXPECT_LT(Distance(agent->Destination(), point), 0.01f);

    // Done until the next request; the callback stays stored.
    engine.Run(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(search->randomPoint, point);
    ASSERT_TRUE(search->SetPatrolCallback);
    search->GetPath(search->SetPatrolCallback);
    engine.Step(1.0f / 60);
    EXPECT_EQ(calls, 2);
}

TEST_F(EnemyCalculatePathTest, WithNoMeshPointInReachItSearchesEveryFrameAndNeverCallsBack) {
    struct Case {
        const char* what;
        Vector3 playerAt, creatureAt;
    };
    const Case cases[] = {
        {"the player stands far from the mesh", kAboveEverything, {0, 0, -5}},
        {"the creature stands off the mesh", {5, 0, 5}, kAboveEverything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MovePlayer(c.playerAt);
        creature.GetTransform().SetPosition(c.creatureAt);
        search->randomPoint = VectorZero();
        agent->ResetPath();
        int calls = 0;
        search->GetPath(Count(calls));
        engine.Run(40);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(search->searchingPath);
        EXPECT_EQ(search->randomPoint, VectorZero());
        EXPECT_FALSE(agent->HasPath());
        search->searchingPath = false;
    }

    // Every frame of a failed search draws all 30 samples.
    MovePlayer(kAboveEverything);
    SharedRandom().Seed(kSeed);
    Random reference(kSeed);
    search->GetPath({});
    engine.Run(3);
    for (int i = 0; i < 3 * 30; ++i) reference.InsideUnitSphere();
    EXPECT_EQ(SharedRandom().Next(), reference.Next());
}

TEST_F(EnemyCalculatePathTest, APartialPathIsHandedOverButDoesNotEndTheSearch) {
    MovePlayer(kRoomCentre);
    search->range = 2;  // every sample lands inside the closed room
    int calls = 0;
    search->GetPath(Count(calls));
    engine.Run(20);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(search->searchingPath);
    EXPECT_EQ(search->randomPoint, VectorZero());
    EXPECT_EQ(agent->CurrentPathStatus(), PathStatus::Partial);
    EXPECT_LT(Distance(agent->Destination(), kRoomCentre), 2 + 1.0f);

    // Once the player stands where the creature can go, the search ends.
    MovePlayer({5, 0, 5});
    engine.Step(1.0f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(agent->CurrentPathStatus(), PathStatus::Complete);
}

TEST_F(EnemyCalculatePathTest, OnlyTheLatestOfTwoRequestsIsCalledBack) {
    int patrol = 0, flight = 0;
    // Both before the search's next frame.
    search->GetPath(Count(patrol));
    search->GetPath(Count(flight));
    engine.Step(1.0f / 60);
    EXPECT_EQ(patrol, 0);
    EXPECT_EQ(flight, 1);

    // The second one while the first is still searching.
    patrol = flight = 0;
    MovePlayer(kAboveEverything);
    search->GetPath(Count(patrol));
    engine.Run(10);
    search->GetPath(Count(flight));
    engine.Run(10);
    MovePlayer({5, 0, 5});
    engine.Run(10);
    EXPECT_EQ(patrol, 0);
    EXPECT_EQ(flight, 1);

    // A callback that itself asks again: its request stands.
    patrol = flight = 0;
    search->GetPath([&] {
        ++patrol;
        search->GetPath(Count(flight));
    });
    engine.Step(1.0f / 60);
    EXPECT_EQ(patrol, 1);
    EXPECT_TRUE(search->searchingPath);
    engine.Run(5);
    EXPECT_EQ(patrol, 1);
    EXPECT_EQ(flight, 1);
}

TEST_F(EnemyCalculatePathTest, RandomPointTakesTheFirstOfUpToThirtySamplesNearTheMesh) {
    // Around the floor's middle a sample within 12 m is near the floor about
    // one time in ten, within 40 m hardly ever: the seeds give first hits at
    // many attempts and series of 30 misses. The expected answer replays the
    // same samples against the mesh.
    int hitsAfterMisses = 0, allMissed = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        for (float range : {12.0f, 40.0f}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", range " << range);
            const Vector3 centre{0, 0.5f, 0};
            Random reference(seed);
            int attempts = 0;
            bool expectHit = false;
            Vector3 expected = VectorZero();
            while (attempts < 30 && !expectHit) {
                ++attempts;
                NavPoint p = nav.NearestPoint(reference.InsideUnitSphere() * range + centre, 1.0f);
                if (p.found) expectHit = true, expected = p.position;
            }
            SharedRandom().Seed(seed);
            Vector3 result{7, 7, 7};
            EXPECT_EQ(search->RandomPoint(centre, range, result), expectHit);
            EXPECT_EQ(result, expected);
            EXPECT_EQ(SharedRandom().Next(), reference.Next()) << "drew a different number of samples";
            hitsAfterMisses += expectHit && attempts > 1;
            allMissed += !expectHit;
        }
    }
    EXPECT_GT(hitsAfterMisses, 5);
    EXPECT_GT(allMissed, 5);
}

// From a scene file, with the creature listed before the player: the player
// is not in the world yet when the creature is created.
TEST(EnemyCalculatePathSceneTest, ReadsItsRangeAndFindsAPlayerMadeAfterIt) {
    Engine engine;
    engine.Registry().Add<EnemyCalculatePath>("EnemyCalculatePath");
    RegisterNavigationComponents(engine.Registry());
    NavigationSystem& nav = NavigationSystem::Of(engine);
    nav.SetGeometryCollector([](Engine&, NavMeshSource& s) { s = FloorWithClosedRoom(); });
    ASSERT_TRUE(engine.Scenes().LoadFromText("Level", R"({ "name": "Level", "navigation": {},
        "objects": [
          { "name": "Gorvane", "position": [0, 0, -5],
            "components": [ { "type": "PathAgent" }, { "type": "EnemyCalculatePath", "range": 3 } ] },
          { "name": "Player", "tag": "Player", "position": [5, 0, 5] } ] })",
                                             "level.json"));
    auto* search = engine.Find("Gorvane")->GetComponent<EnemyCalculatePath>();
    ASSERT_NE(search, nullptr);
    EXPECT_FLOAT_EQ(search->range, 3);
    int calls = 0;
    search->GetPath([&calls] { ++calls; });
    engine.Step(1.0f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(search->player.Get(), engine.Find("Player"));
    EXPECT_LE(Distance(search->randomPoint, {5, 0, 5}), 3 + 1.0f);
}

}  // namespace
