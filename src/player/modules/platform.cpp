/*
 * Adds a sine-weighted step to the body's current position and a fixed turn to its angles on each
 * physics step.
 */
#include "player/modules/platform.h"

#include <cmath>

#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"

namespace Kestrum {

void Platform::OnStart() { rigidbody = GetComponent<engine::RigidBody>(); }

void Platform::OnFixedUpdate() {
    engine::RigidBody* body = rigidbody.Get();
    if (!body) return;
    const engine::Clock& clock = engine::Time();
    const float t = float(clock.fixedTime);
    const float h = clock.fixedDeltaTime;
    const float s = std::sin(t * Frequency * 3.1415927f);
    const engine::Transform& tr = GetTransform();
    // Summed over half a swing, the steps cover about 0.9 of Movement (2 * 1.414 / pi), whatever
    // the Frequency.
    body->MovePosition(tr.Position() + Movement * s * h * Frequency * 1.4142135f);
    body->MoveRotation(engine::Euler(tr.EulerAnglesWorld() + Rotation * h));
}

}  // namespace Kestrum
