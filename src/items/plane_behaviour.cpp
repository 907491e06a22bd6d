/*
 * Moves the plane in the frame step, while two routines begun at start wait out its life and watch
 * for the drop point.
 */
#include "items/plane_behaviour.h"

#include "platform/scene/engine.h"

void PlaneBehaviour::OnStart() {
    StartRoutine(LifeTimer());
    StartRoutine(DropWatch());
}

void PlaneBehaviour::OnUpdate() {
    engine::Transform& t = GetTransform();
    t.SetPosition(t.Position() + t.Forward() * (speed * engine::Time().deltaTime));
}

engine::Routine PlaneBehaviour::LifeTimer() {
    co_await engine::WaitSeconds{timeToDestroy};
    engine::Engine::Get().Destroy(&Object());
}

engine::Routine PlaneBehaviour::DropWatch() {
    while (!dropped) {
        const engine::Vector3 position = GetTransform().Position();
        distanceTargetDrop = engine::Distance(position, pointToDrop);
        // At 60 frames a second, 12 m/s covers 0.2 m per frame.
        if (distanceTargetDrop <= kDropDistance) {
            dropped = true;
            // The crate appears where the plane is now, unrotated, not exactly at pointToDrop.
            engine::Engine::Get().Instantiate(drop, position, engine::QuaternionIdentity());
            co_return;
        }
        co_await engine::NextFrame{};
    }
}
