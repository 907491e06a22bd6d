// WaypointMarker: an interface element that marks a target object on screen.
// Each late step it places its own RectLayout over the target's projected
// position; a target off screen or behind the camera pins the marker to the
// screen's edge, on the side where the target lies. While the component is
// disabled the marker's pictures and texts are hidden. A component on the
// marker's element, below a Canvas.
//
// The projection is the main camera's (the active object tagged
// "MainCamera"): a perspective of `fieldOfView` from the camera's position
// and rotation. Code can replace it with its own (the renderer's camera).
#pragma once

#include <functional>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {

class UiText;

class WaypointMarker : public Component {
public:
    Ref<SceneObject> target;
    // Metres added to the target's position (marks its head, not its feet).
    Vector3 offset{0.0f};
    // Reference px kept between the marker's centre and the screen's edge
    // when it is pinned there; larger than half the marker keeps it whole.
    float edgeMargin = 40;
    // Vertical field of view (degrees) of the built-in projection; should
    // match the camera that draws the world or the marker drifts off target.
    float fieldOfView = 60;
    // Optional: shows the distance to the target in whole metres ("12 m").
    Ref<UiText> distanceText;

    // A world point to the screen: x, y in px from the bottom-left corner, z
    // the distance in front of the camera in metres (0 or less: behind it).
    using Projection = std::function<Vector3(const Vector3& world)>;
    // Replaces the built-in projection; an empty function restores it.
    void SetProjection(Projection projection) { projection_ = std::move(projection); }

    // Where the marker's centre is now (screen px, bottom-left origin).
    Vector2 ScreenPosition() const { return screenPosition_; }
    // Whether the target itself is on screen (false: pinned to the edge, or
    // no target or camera).
    bool TargetOnScreen() const { return onScreen_; }

    // The place on a screen of `size` px for a projected point: the point
    // itself when it is inside the screen less the margin, else the point on
    // that inner rectangle's edge in the point's direction from the centre
    // (mirrored when the point is behind the camera). Sets `inside`.
    static Vector2 PlaceOnScreen(const Vector3& projected, Vector2 size, float margin, bool& inside);

    template <class V> void describe(V& v) {
        v.ref("target", target);
        v.field("offset", offset);
        v.field("edgeMargin", edgeMargin);
        v.field("fieldOfView", fieldOfView);
        v.ref("distanceText", distanceText);
    }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    // The built-in projection from the main camera; false without a camera.
    bool ProjectWithMainCamera(const Vector3& world, Vector3& out) const;
    void SetGraphicsShown(bool shown);
    void Place();

    Projection projection_;
    Vector2 screenPosition_{0.0f};
    bool onScreen_ = false;
    int distanceShown_ = -1;
};

}  // namespace engine
