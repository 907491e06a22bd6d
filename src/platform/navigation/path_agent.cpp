#include "platform/navigation/path_agent.h"

#include <algorithm>
#include <cmath>

#include "platform/navigation/nav_mesh_obstacle.h"
#include "platform/navigation/navigation_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/transform.h"

namespace engine {

namespace {

// Corners looked at per step: enough to see the end of a short path and
// brake for it in time.
constexpr int kLookAhead = 4;
// An object found more than this far from where the agent put it was moved
// from outside (m).
constexpr float kMovedFromOutside = 1e-3f;
// A destination this close to the current one is the same one (m).
constexpr float kSameDestination = 0.01f;
// A destination that moved less than this from the current one is followed
// by moving the path's end along the surface instead of planning again (m).
constexpr float kSmallTargetMove = 1.0f;
// Below this speed the object keeps its facing (m/s).
constexpr float kTurnSpeed = 0.1f;
// Shortcuts are looked for this many agent radii ahead.
constexpr float kStraightenRadii = 30.0f;

float Distance2D(const Vector3& a, const Vector3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

}  // namespace

bool PathAgent::Sync() {
    const std::shared_ptr<const NavMesh>& mesh = NavigationSystem::Get().SharedMesh();
    if (!mesh) {
        if (corridor_.OnMesh()) corridor_.Detach();
        status_ = PathStatus::Invalid;
        meshId_ = 0;
        return false;
    }
    Vector3 at = GetTransform().Position();
    bool moved = !placedValid_ || SqrLength(at - placed_) > kMovedFromOutside * kMovedFromOutside;
    if (mesh->Id() == meshId_ && !moved && corridor_.OnMesh()) return true;

    bool replan = corridor_.HasPath() && status_ != PathStatus::Invalid;
    meshId_ = mesh->Id();
    placed_ = at;
    placedValid_ = true;
    if (!corridor_.Reset(mesh, at)) {
        status_ = PathStatus::Invalid;
        return false;
    }
    if (replan) status_ = corridor_.PlanTo(destination_);
    return true;
}

bool PathAgent::SetDestination(const Vector3& target) {
    if (!Sync()) return false;
    NavPoint p = corridor_.Mesh()->Snap(target);
    if (!p.found) return false;
    bool following = corridor_.HasPath() && status_ != PathStatus::Invalid;
    if (following && Distance(p.position, destination_) < kSameDestination) return true;
    // A chased target moves a little every frame: slide the path's end
    // after it, and plan anew only when that does not get there.
    bool small = following && status_ == PathStatus::Complete && Distance(p.position, destination_) < kSmallTargetMove;
    destination_ = p.position;
    if (small && corridor_.MoveTarget(p.position)) return true;
    status_ = corridor_.PlanTo(p.position);
    return status_ != PathStatus::Invalid;
}

bool PathAgent::SetPath(const NavPath& path) {
    if (!Sync()) return false;
    status_ = corridor_.Assign(path);
    if (status_ == PathStatus::Invalid) {
        corridor_.DropPath();
        return false;
    }
    destination_ = path.RequestedEnd();
    return true;
}

void PathAgent::ResetPath() {
    corridor_.DropPath();
    status_ = PathStatus::Invalid;
}

float PathAgent::RemainingDistance() { return Sync() ? corridor_.RemainingDistance() : 0.0f; }

// The velocity the agent wants this step: towards the first corner at full
// speed, less when braking for the end. `landsOnEnd` when this step would
// reach or pass the end: then `end` is where to stop. Also straightens the
// corridor ahead for the next step.
Vector3 PathAgent::Steer(const Vector3& position, float dt, bool& landsOnEnd, Vector3& end) {
    landsOnEnd = false;
    if (stopped_ || !corridor_.HasPath()) return VectorZero();
    Vector3 corners[kLookAhead];
    bool reachesEnd = false;
    int n = corridor_.NextCorners(corners, kLookAhead, reachesEnd);
    if (n == 0) return VectorZero();  // at the end already
    Vector3 ahead(corners[0].x - position.x, 0.0f, corners[0].z - position.z);
    float toCorner = Length(ahead);
    float want = speed;
    if (reachesEnd) {
        float toEnd = toCorner;
        for (int i = 1; i < n; ++i) toEnd += Distance2D(corners[i - 1], corners[i]);
        float go = toEnd - stoppingDistance;
        if (go <= 0) return VectorZero();
        // The speed from which full braking stops exactly at the end.
        want = std::min(want, std::sqrt(2.0f * acceleration * go));
        if (n == 1 && stoppingDistance <= 0 && toCorner <= std::max(want, Length(velocity_)) * dt) {
            landsOnEnd = true;
            end = corners[0];
        }
    }
    corridor_.Straighten(corners[std::min(1, n - 1)], kStraightenRadii * corridor_.Mesh()->Settings().agentRadius);
    return toCorner > 1e-5f ? ahead * (want / toCorner) : VectorZero();
}

void PathAgent::OnUpdate() {
    if (!Sync()) {
        velocity_ = VectorZero();
        return;
    }
    float dt = Time().deltaTime;
    if (dt <= 0) return;
    Vector3 position = corridor_.Position();
    bool landsOnEnd = false;
    Vector3 end{0.0f};
    Vector3 desired = Steer(position, dt, landsOnEnd, end);
    Vector3 next;
    if (landsOnEnd) {
        next = end;
        velocity_ = VectorZero();
    } else {
        velocity_ = MoveTowards(velocity_, desired, acceleration * dt);
        if (SqrLength(velocity_) == 0) return;
        next = position + velocity_ * dt;
    }
    Vector3 placed = corridor_.MoveTo(next);
    Transform& t = GetTransform();
    t.SetPosition(placed);
    placed_ = t.Position();
    Turn(dt);
}

void PathAgent::Turn(float dt) {
    if (angularSpeed <= 0 || SqrLength(velocity_) < kTurnSpeed * kTurnSpeed) return;
    Transform& t = GetTransform();
    Quaternion from = t.Rotation();
    Quaternion to = LookRotation(velocity_);
    float angle = Angle(from, to);
    if (angle <= 1e-3f) return;
    t.SetRotation(Slerp(from, to, std::min(1.0f, angularSpeed * dt / angle)));
}

void RegisterNavigationComponents(ComponentRegistry& registry) {
    registry.Add<PathAgent>("PathAgent");
    registry.Add<NavMeshObstacle>("NavMeshObstacle");
}

}  // namespace engine
