/*
 * Builds the view and projection matrices from a camera object's pose and lens settings, and
 * chains the two to place a world point on the screen. Out-of-range settings are clamped where
 * they are used, so the fields keep what was written.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "platform/scene/engine.h"

namespace engine {

Matrix4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    Matrix4 world = glm::translate(Matrix4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
    return glm::inverse(world);
}

Matrix4 Camera::ProjectionMatrix(float aspect) const {
    float fov = Clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad;
    float nearPlane = std::max(nearClipPlane, 1e-4f);
    float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    // Left-handed, depth -1..1: view space +z maps into the screen.
    return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, nearPlane, farPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world, float width, float height) const {
    Vector4 view = ViewMatrix() * Vector4(world, 1.0f);
    Vector4 clip = ProjectionMatrix(height > 0 ? width / height : 1.0f) * view;
    // With this projection w is the depth in front of the camera, so a point level with the camera
    // would otherwise divide by 0.
    float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    float nx = clip.x / w, ny = clip.y / w;
    return {(nx * 0.5f + 0.5f) * width, (0.5f - ny * 0.5f) * height, view.z};
}

Camera* Camera::Main() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    SceneObject* object = engine->MainCamera();
    return object ? object->GetComponent<Camera>() : nullptr;
}

}  // namespace engine
