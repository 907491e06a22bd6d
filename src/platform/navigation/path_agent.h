// PathAgent: walks its scene object along paths over the navigation mesh of
// the NavigationSystem. A component; in its frame step it steers towards the
// next corner of its path, accelerating and braking, and moves the object
// over the mesh (never off it), turning it to face where it goes.
// Its path comes from a destination (planned at once) or from a computed
// NavPath handed over as it is. Moving the object from outside (a teleport)
// puts the agent back on the mesh there and plans again to its destination.
#pragma once

#include <cstdint>

#include "platform/navigation/nav_mesh.h"
#include "platform/scene/component.h"

namespace engine {

class ComponentRegistry;

class PathAgent : public Component {
public:
    // Top speed along the path, m/s.
    float speed = 3.5f;
    // m/s²: how fast the agent reaches its speed, turns and brakes. Too low
    // and it drifts wide in corners and overshoots; very high looks robotic.
    float acceleration = 8.0f;
    // Degrees per second the object turns towards its direction of motion;
    // 0 leaves the object's rotation alone.
    float angularSpeed = 120.0f;
    // m: the agent stops this far short of the end of its path.
    float stoppingDistance = 0.0f;

    // Plans a path to `target` (snapped onto the mesh first). False, and the
    // current path unchanged, when there is no mesh, the agent is not on it
    // or no mesh point is near `target`; false and no path when no path
    // exists. Setting the same destination again (within 1 cm) is free.
    bool SetDestination(const Vector3& target);
    // The destination on the mesh (of the last SetDestination or SetPath).
    const Vector3& Destination() const { return destination_; }
    // Follows `path` from now on (see NavCorridor::Assign). False, and no
    // path at all, when the path cannot be taken over.
    bool SetPath(const NavPath& path);
    void ResetPath();
    bool HasPath() const { return corridor_.HasPath(); }
    // The status of the current path: Complete or Partial as planned or
    // handed over; Invalid when there is none.
    PathStatus CurrentPathStatus() const { return status_; }
    // Distance along the path to its end, m; 0 without a path.
    float RemainingDistance();

    // A stopped agent keeps its path but brakes to a halt and stays.
    bool IsStopped() const { return stopped_; }
    void SetStopped(bool stopped) { stopped_ = stopped; }
    // Horizontal velocity, m/s. Setting it takes effect at once (the agent
    // then steers on from that velocity).
    const Vector3& Velocity() const { return velocity_; }
    void SetVelocity(const Vector3& velocity) { velocity_ = Vector3(velocity.x, 0.0f, velocity.z); }
    // Whether there is a mesh and the agent stands on it.
    bool IsOnMesh() { return Sync(); }

    template <class V> void describe(V& v) {
        v.field("speed", speed);
        v.field("acceleration", acceleration);
        v.field("angularSpeed", angularSpeed);
        v.field("stoppingDistance", stoppingDistance);
    }

protected:
    void OnUpdate() override;

private:
    // Puts the corridor on the current mesh at the object's position when
    // the mesh changed or the object was moved from outside. False when
    // there is no mesh or nothing of it is in reach.
    bool Sync();
    Vector3 Steer(const Vector3& position, float dt, bool& landsOnEnd, Vector3& end);
    void Turn(float dt);

    NavCorridor corridor_;
    Vector3 destination_{0.0f};
    Vector3 velocity_{0.0f};
    Vector3 placed_{0.0f};  // where the agent last put its object, world
    bool placedValid_ = false;
    std::uint64_t meshId_ = 0;
    bool stopped_ = false;
    PathStatus status_ = PathStatus::Invalid;
};

// Registers PathAgent and NavMeshObstacle for scene files.
void RegisterNavigationComponents(ComponentRegistry& registry);

}  // namespace engine
