// Navigation on a 60 x 60 m maze (15 x 15 cells of 4 m, ~200 walls): the mesh
// build at load and its load from stored data instead, one path query, the
// per-frame cost of the creature's path search (a frame that finds a
// destination, a frame that misses all 30 samples) and of an agent walking,
// and the whole creature's frame (its update routine with its sensors' ray
// casts against the maze's walls, its agent and its animation) resting,
// patrolling and chasing, against the same frame with its state machine
// switched off. Counts heap allocations per frame (the goal is 0) by
// replacing the global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <new>
#include <vector>

#include <unistd.h>

#include "content/gorvane_model.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "platform/core/random.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_store.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/scene/engine.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "test_maze.h"

namespace {

std::atomic<long long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

const testing_maze::Maze& TheMaze() {
    static const testing_maze::Maze maze = testing_maze::MakeMaze(15, 4.0f);
    return maze;
}

void BM_BuildMazeMesh(benchmark::State& state) {
    const auto& maze = TheMaze();
    int polygons = 0;
    for (auto _ : state) {
        auto mesh = NavMesh::Build(maze.source, {});
        if (!mesh) state.SkipWithError("build failed");
        else polygons = mesh->Stats().polygons;
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["walls"] = double(maze.source.solids.size());
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_BuildMazeMesh)->Unit(benchmark::kMillisecond);

// The same mesh from its stored data (what a level load does when the key of
// its geometry matches): the key of the source, the stored file read and
// checked, the data loaded into Detour.
void BM_LoadStoredMazeMesh(benchmark::State& state) {
    const auto& maze = TheMaze();
    const auto built = NavMesh::Build(maze.source, {});
    const std::string file =
        (std::filesystem::temp_directory_path() / ("gorvane-bench-maze-" + std::to_string(::getpid()) + ".navmesh"))
            .string();
    std::string error;
    if (!built || !WriteStoredNavMesh(file, NavMeshKey(maze.source, {}), built->Data(), error)) {
        state.SkipWithError("storing failed");
        return;
    }
    std::vector<unsigned char> data;
    for (auto _ : state) {
        std::string why;
        if (!ReadStoredNavMesh(file, NavMeshKey(maze.source, {}), data, why)) state.SkipWithError(why.c_str());
        auto mesh = NavMesh::FromData(std::move(data), {});
        if (!mesh) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["bytes"] = double(built->Data().size());
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadStoredMazeMesh)->Unit(benchmark::kMillisecond);

// One query between two random cells (the worst are corner to corner).
void BM_ComputePath(benchmark::State& state) {
    const auto& maze = TheMaze();
    auto mesh = NavMesh::Build(maze.source, {});
    std::vector<std::pair<Vector3, Vector3>> pairs;
    Random random(5);
    for (int i = 0; i < 256; ++i)
        pairs.push_back({maze.CellCentre(random.Range(0, 15), random.Range(0, 15)),
                         maze.CellCentre(random.Range(0, 15), random.Range(0, 15))});
    NavPath path;
    std::size_t i = 0;
    mesh->ComputePath(pairs[0].first, pairs[0].second, path);  // buffers reach their size
    long long before = g_allocations.load();
    for (auto _ : state) {
        const auto& [a, b] = pairs[i++ & 255];
        benchmark::DoNotOptimize(mesh->ComputePath(a, b, path));
    }
    state.counters["allocs/query"] =
        benchmark::Counter(double(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComputePath)->Unit(benchmark::kMicrosecond);

// The creature's object with its agent and path search, and the player, in
// an engine whose mesh is the maze.
struct Scene {
    Engine engine;
    NavigationSystem& nav = NavigationSystem::Of(engine);
    SceneObject& player = engine.CreateObject("Player");
    SceneObject& creature = engine.CreateObject("Gorvane");
    PathAgent* agent = nullptr;
    EnemyCalculatePath* search = nullptr;
    int found = 0;

    Scene() {
        nav.Build(TheMaze().source, {});
        player.SetTag("Player");
        player.GetTransform().SetPosition(TheMaze().CellCentre(10, 10));
        creature.GetTransform().SetPosition(TheMaze().CellCentre(2, 3));
        agent = &creature.AddComponent<PathAgent>();
        agent->speed = 4;
        search = &creature.AddComponent<EnemyCalculatePath>();
        search->range = 12;
        search->SetPatrolCallback = [this] { ++found; };
        engine.Run(2);
    }
};

void ReportAllocations(benchmark::State& state, long long before) {
    state.counters["allocs/frame"] =
        benchmark::Counter(double(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// A frame in which a search runs and succeeds (the path from the creature to
// a random point near the player is planned and handed over).
void BM_SearchFrameFinding(benchmark::State& state) {
    Scene s;
    s.search->searchingPath = true;
    s.engine.Step(1.0f / 60);
    long long before = g_allocations.load();
    for (auto _ : state) {
        s.search->searchingPath = true;
        s.engine.Step(1.0f / 60);
    }
    ReportAllocations(state, before);
    state.counters["found"] = benchmark::Counter(double(s.found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SearchFrameFinding)->Unit(benchmark::kMicrosecond);

// The worst frame: the player is out of reach, all 30 samples miss.
void BM_SearchFrameMissing(benchmark::State& state) {
    Scene s;
    s.player.GetTransform().SetPosition({0, 50, 0});
    s.search->searchingPath = true;
    s.engine.Step(1.0f / 60);
    long long before = g_allocations.load();
    for (auto _ : state) s.engine.Step(1.0f / 60);
    ReportAllocations(state, before);
}
BENCHMARK(BM_SearchFrameMissing)->Unit(benchmark::kMicrosecond);

// No search open: the agent walks its path (steering, corridor upkeep, the
// move over the mesh); a new destination across the maze when it arrives.
void BM_AgentWalkingFrame(benchmark::State& state) {
    Scene s;
    Random random(9);
    auto next = [&] { return TheMaze().CellCentre(random.Range(0, 15), random.Range(0, 15)); };
    s.agent->SetDestination(next());
    s.engine.Step(1.0f / 60);
    long long before = g_allocations.load();
    int trips = 0;
    for (auto _ : state) {
        if (Length(s.agent->Velocity()) == 0) s.agent->SetDestination(next()), ++trips;
        s.engine.Step(1.0f / 60);
    }
    ReportAllocations(state, before);
    state.counters["trips"] = trips;
}
BENCHMARK(BM_AgentWalkingFrame)->Unit(benchmark::kMicrosecond);

// The engine's frame with the same two objects and nothing to do, to read
// the figures above against.
void BM_IdleFrame(benchmark::State& state) {
    Scene s;
    s.agent->SetEnabled(false);
    s.search->SetEnabled(false);
    long long before = g_allocations.load();
    for (auto _ : state) s.engine.Step(1.0f / 60);
    ReportAllocations(state, before);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// The creature of the game (model, agent, path search, animation, voices,
// sensors, state machine) in the maze, whose walls are colliders too, so
// that its sensors' rays meet them. The player stands far outside the maze
// unless a benchmark brings it in: out of every sensor's range.
struct CreatureScene {
    Engine engine;
    NavigationSystem& nav = NavigationSystem::Of(engine);
    SceneObject* player = nullptr;
    SceneObject* creature = nullptr;
    GorvaneAI* ai = nullptr;
    EnemyCalculatePath* search = nullptr;
    Random random{11};

    CreatureScene() {
        // The creature stores the difficulty on first start: keep that out
        // of the user's own data folder.
        const auto data = std::filesystem::temp_directory_path() / "gorvane-bench-navigation";
        SetDataDirOverride(data.string());
        PreferenceStore::ResetShared();
        PreferenceStore::Shared().SetString("Difficulty", "Normal");

        const auto& maze = TheMaze();
        nav.Build(maze.source, {});
        SceneObject& floor = engine.CreateObject("Floor");
        floor.GetTransform().SetPosition({0, -0.25f, 0});
        floor.AddComponent<BoxCollider>().size = {62, 0.5f, 62};
        for (const SolidBox& wall : maze.source.solids) {
            SceneObject& o = engine.CreateObject("Wall");
            o.GetTransform().SetPosition(wall.centre);
            o.AddComponent<BoxCollider>().size = wall.halfExtents * 2.0f;
        }
        player = &engine.CreateObject("Player");
        player->SetTag("Player");
        player->GetTransform().SetPosition({0, 0, 200});
        creature = &engine.CreateObject("Gorvane");
        creature->GetTransform().SetPosition(maze.CellCentre(2, 3));
        ai = &gorvane_model::BuildGorvane(*creature);
        search = creature->GetComponent<EnemyCalculatePath>();
        engine.Run(2);
    }
    ~CreatureScene() {
        PreferenceStore::ResetShared();
        SetDataDirOverride("");
    }

    Vector3 RandomCell() { return TheMaze().CellCentre(random.Range(0, 15), random.Range(0, 15)); }
    Vector3 Position() const { return creature->GetTransform().Position(); }
    // No chase roll and no rest ends during a measurement.
    void HoldTimers() {
        ai->currentTimeToChasePlayer = 0;
        ai->currentIdleDelay = 0;
    }
};

void BM_CreatureFrameResting(benchmark::State& state) {
    CreatureScene s;
    s.ai->Set_Idle();
    s.engine.Run(10);
    long long before = g_allocations.load();
    for (auto _ : state) {
        s.HoldTimers();
        s.engine.Step(1.0f / 60);
    }
    ReportAllocations(state, before);
    if (s.ai->currentEnemyState != EnemyState::Idle) state.SkipWithError("left its rest");
}
BENCHMARK(BM_CreatureFrameResting)->Unit(benchmark::kMicrosecond);

// Walking across the maze from cell to cell, both sensors looking every
// frame; a new point a little before each arrival.
void BM_CreatureFramePatrolling(benchmark::State& state) {
    CreatureScene s;
    s.search->randomPoint = s.RandomCell();
    s.ai->Set_Patrol();
    s.engine.Run(10);
    long long before = g_allocations.load();
    int legs = 0;
    for (auto _ : state) {
        s.HoldTimers();
        if (Distance(s.Position(), s.search->randomPoint) < 2) s.search->randomPoint = s.RandomCell(), ++legs;
        s.engine.Step(1.0f / 60);
    }
    ReportAllocations(state, before);
    state.counters["legs"] = legs;
    if (s.ai->currentEnemyState != EnemyState::Patrol) state.SkipWithError("left its patrol");
}
BENCHMARK(BM_CreatureFramePatrolling)->Unit(benchmark::kMicrosecond);

// Running at a player who keeps moving (a new path to the player's new
// position every frame); the player moves off before it is caught.
void BM_CreatureFrameChasing(benchmark::State& state) {
    CreatureScene s;
    s.player->GetTransform().SetPosition(TheMaze().CellCentre(12, 12));
    s.ai->Set_GoToPlayer();
    s.engine.Run(10);
    long long before = g_allocations.load();
    int escapes = 0;
    float sway = 0;
    Vector3 spot = TheMaze().CellCentre(12, 12);
    for (auto _ : state) {
        s.HoldTimers();
        if (Distance(s.Position(), spot) < 3) spot = s.RandomCell(), ++escapes;
        sway += 1.0f / 60;
        s.player->GetTransform().SetPosition(spot + Vector3(std::sin(sway * 3) * 0.8f, 0, 0));
        s.engine.Step(1.0f / 60);
    }
    ReportAllocations(state, before);
    state.counters["player moves"] = escapes;
    if (s.ai->currentEnemyState != EnemyState::GoToPlayer) state.SkipWithError("left its chase");
}
BENCHMARK(BM_CreatureFrameChasing)->Unit(benchmark::kMicrosecond);

// The patrol's frame with the state machine switched off: the agent walks
// the same legs and the clip plays; the difference to the patrol is the
// update routine's own cost.
void BM_CreatureFrameWithoutStateMachine(benchmark::State& state) {
    CreatureScene s;
    s.ai->Set_Patrol();
    s.ai->SetEnabled(false);
    auto* agent = s.creature->GetComponent<PathAgent>();
    agent->SetStopped(false);
    Vector3 point = s.RandomCell();
    agent->SetDestination(point);
    s.engine.Run(10);
    long long before = g_allocations.load();
    for (auto _ : state) {
        if (Distance(s.Position(), point) < 2) point = s.RandomCell(), agent->SetDestination(point);
        s.engine.Step(1.0f / 60);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_CreatureFrameWithoutStateMachine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
