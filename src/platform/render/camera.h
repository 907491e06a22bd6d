// Camera: a perspective view from its object (looking along the object's
// forward, +z), with the field of view, clipping planes and clear colour.
// A component; the Renderer draws with the Camera of the main camera (the
// active object tagged "MainCamera", Engine::MainCamera()).
// The projection is the one place where our left-handed world meets GL:
// view space keeps +z forward and the projection is GLM's left-handed one.
#pragma once

#include "platform/core/math.h"
#include "platform/render/colour.h"
#include "platform/scene/component.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.1f;  // metres
    float farClipPlane = 500;
    Colour clearColour{0.05f, 0.05f, 0.06f, 1};

    template <class V> void describe(V& v) {
        v.field("fieldOfView", fieldOfView);
        v.field("nearClipPlane", nearClipPlane);
        v.field("farClipPlane", farClipPlane);
        v.field("clearColour", clearColour);
    }

    // World to view: the inverse of the object's position and rotation
    // (scale ignored).
    Matrix4 ViewMatrix() const;
    // View to GL clip space; aspect is width / height.
    Matrix4 ProjectionMatrix(float aspect) const;

    // A world point on a screen of width x height pixels: x, y in pixels from
    // the top-left corner, z the distance in front of the camera in metres
    // (negative behind it, where x and y are mirrored and not meaningful).
    Vector3 WorldToScreenPoint(const Vector3& world, float width, float height) const;

    // The Camera on the main camera object; nullptr when there is none.
    static Camera* Main();
};

}  // namespace engine
