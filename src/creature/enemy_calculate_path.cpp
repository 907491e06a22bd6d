#include "creature/enemy_calculate_path.h"

#include "platform/core/random.h"
#include "platform/navigation/navigation_system.h"
#include "platform/scene/engine.h"

#include <utility>

using namespace engine;

namespace {
constexpr int kSamplingAttempts = 30;
// How far from a sample its mesh point may lie, m.
constexpr float kSampleReach = 1.0f;
}  // namespace

void EnemyCalculatePath::OnCreate() {
    _agent = GetComponent<PathAgent>();
    player = Engine::Get().FindWithTag("Player");
}

SceneObject* EnemyCalculatePath::Player() {
    if (!player) player = Engine::Get().FindWithTag("Player");
    return player.Get();
}

void EnemyCalculatePath::GetPath(Callback callback) {
    SetPatrolCallback = std::move(callback);
    searchingPath = true;
}

bool EnemyCalculatePath::RandomPoint(const Vector3& center, float range, Vector3& result) {
    NavigationSystem& navigation = NavigationSystem::Get();
    for (int i = 0; i < kSamplingAttempts; ++i) {
        Vector3 sample = SharedRandom().InsideUnitSphere() * range + center;
        NavPoint hit = navigation.NearestPoint(sample, kSampleReach);
        if (hit.found) {
            result = hit.position;
            return true;
        }
    }
    result = VectorZero();
    return false;
}

void EnemyCalculatePath::OnUpdate() {
    if (!searchingPath) return;
    SceneObject* target = Player();
    if (!target) return;
    Vector3 point{0.0f};
    if (!RandomPoint(target->GetTransform().Position(), range, point)) return;
    if (!NavigationSystem::Get().ComputePath(GetTransform().Position(), point, path_)) return;
    PathAgent* agent = _agent.Get();
    if (!agent) return;
    // Handed over whatever its status; only a complete one ends the search.
    agent->SetPath(path_);
    PathStatus held = agent->CurrentPathStatus();
    if (path_.Status() != PathStatus::Complete || held == PathStatus::Partial || held == PathStatus::Invalid) return;
    randomPoint = point;
    searchingPath = false;
    if (!SetPatrolCallback) return;
    // Called from a local: the callback may open a new request, which
    // replaces the stored callback while it runs. Moved, not copied: a copy
    // of a bound callback would allocate. Put back unless replaced.
    Callback call = std::move(SetPatrolCallback);
    SetPatrolCallback = nullptr;
    call();
    if (!SetPatrolCallback) SetPatrolCallback = std::move(call);
}
