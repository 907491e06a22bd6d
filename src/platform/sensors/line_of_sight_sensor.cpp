#include "platform/sensors/line_of_sight_sensor.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace engine {

namespace {

// How far past one of the owner's own colliders a ray starts again, m: just
// enough that the next cast begins inside it or beyond (a collider that
// contains a ray's origin is not hit).
constexpr float kStepPast = 0.001f;
// A body made of more parts than this along one line is not plausible; the
// line counts as blocked rather than looping on.
constexpr int kMaxOwnHits = 16;

bool InTree(const SceneObject& object, const SceneObject& root) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (o == &root) return true;
    return false;
}

}  // namespace

Vector3 LineOfSightSensor::EyePosition() const {
    const Transform& t = GetTransform();
    return t.Position() + t.TransformDirection(eyeOffset);
}

const SceneObject& LineOfSightSensor::OwnerRoot() const {
    if (const SceneObject* o = owner.Get()) return *o;
    const SceneObject* root = &Object();
    while (root->Parent()) root = root->Parent();
    return *root;
}

bool LineOfSightSensor::Detects(const SceneObject& target) {
    if (!IsActiveAndEnabled() || !target.ActiveInHierarchy() || range <= 0) return false;
    const Vector3 eye = EyePosition();
    const Vector3 forward = GetTransform().Forward();
    const Vector3 origin = target.GetTransform().Position();
    const SceneObject& self = OwnerRoot();
    const float halfAngle = fieldOfView * 0.5f;
    const std::size_t points = targetHeights.empty() ? 1 : targetHeights.size();
    for (std::size_t i = 0; i < points; ++i) {
        const Vector3 point = targetHeights.empty() ? origin : origin + VectorUp() * targetHeights[i];
        const Vector3 toPoint = point - eye;
        if (Length(toPoint) > range) continue;
        if (fieldOfView < 360.0f && Angle(forward, toPoint) > halfAngle) continue;
        if (ClearLine(eye, point, self, target)) return true;
    }
    return false;
}

bool LineOfSightSensor::ClearLine(const Vector3& from, const Vector3& to, const SceneObject& ownerRoot,
                                  const SceneObject& target) {
    Vector3 direction = to - from;
    float left = Length(direction);
    if (left < 1e-4f) return true;
    direction /= left;
    Vector3 origin = from;
    PhysicsWorld& world = PhysicsWorld::Get();
    for (int i = 0; i < kMaxOwnHits; ++i) {
        RaycastHit hit;
        if (!world.Raycast(origin, direction, hit, left, layerMask, QueryTriggers::Ignore)) return true;
        const Collider* collider = hit.collider.Get();
        if (!collider) return true;
        const SceneObject& struck = collider->Object();
        if (InTree(struck, target)) return true;
        if (!InTree(struck, ownerRoot)) return false;
        // One of the owner's own colliders: look on from just past it.
        const float step = hit.distance + kStepPast;
        origin += direction * step;
        left -= step;
        if (left <= 0) return true;
    }
    return false;
}

void RegisterSensorComponents(ComponentRegistry& registry) {
    registry.Add<LineOfSightSensor>("LineOfSightSensor");
}

}  // namespace engine
