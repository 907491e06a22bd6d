// EnemyCalculatePath: finds the creature's next destination, a random point
// of the navigation mesh near the player that the creature can reach by a
// complete path, hands that path to the creature's PathAgent and calls the
// creature back. A component on the creature's object; while a request is
// open its frame step makes one search attempt per frame until one succeeds.
#pragma once

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/path_agent.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

class EnemyCalculatePath : public engine::Component {
public:
    // Called when a destination is found; empty until a request sets it. It
    // stays stored after the call.
    engine::Callback SetPatrolCallback;
    // The object tagged "Player"; its position is the centre of the search.
    engine::Ref<engine::SceneObject> player;
    // Radius of the sampling sphere around the player, m (set per scene).
    float range = 0;
    bool searchingPath = false;
    // The last destination found (world, m); the creature walks to it and
    // tests its arrival against it.
    engine::Vector3 randomPoint{0.0f};
    engine::Ref<engine::PathAgent> _agent;

    // Opens a search that calls `callback` when it succeeds; a request made
    // while a search is open replaces that search's callback.
    void GetPath(engine::Callback callback);
    // Up to 30 tries of a uniform random point in the sphere of `range`
    // metres around `center`: the first one with a mesh point within 1 m
    // gives that point. After 30 misses `result` is the origin and the
    // answer false.
    bool RandomPoint(const engine::Vector3& center, float range, engine::Vector3& result);

    template <class V> void describe(V& v) { v.field("range", range); }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    // Finds the player's object once it exists (it may enter the world after
    // the creature).
    engine::SceneObject* Player();

    engine::NavPath path_;  // this frame's path, reused for its buffers
};
