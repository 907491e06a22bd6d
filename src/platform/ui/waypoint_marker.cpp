#include "platform/ui/waypoint_marker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace engine {
namespace {

// A point this close to the camera's plane (m) counts as behind it: its
// projection would be unbounded.
constexpr float kNearPlane = 1e-4f;

}  // namespace

Vector2 WaypointMarker::PlaceOnScreen(const Vector3& projected, Vector2 size, float margin, bool& inside) {
    const Vector2 centre = size * 0.5f;
    const Vector2 half(std::max(0.0f, centre.x - margin), std::max(0.0f, centre.y - margin));
    const bool front = projected.z > 0;
    Vector2 d = Vector2(projected.x, projected.y) - centre;
    if (!front) d = -d;  // a point behind the camera projects mirrored
    if (SqrLength(d) < 1e-12f) {
        if (front) {
            inside = true;
            return centre;
        }
        d = {0, -1};  // straight behind: the bottom edge
    }
    inside = front && projected.x >= 0 && projected.x <= size.x && projected.y >= 0 && projected.y <= size.y;
    // The largest t <= 1 (behind: any t) that keeps centre + d t inside the
    // inner rectangle.
    float t = front ? 1.0f : std::numeric_limits<float>::max();
    if (std::abs(d.x) > 0) t = std::min(t, half.x / std::abs(d.x));
    if (std::abs(d.y) > 0) t = std::min(t, half.y / std::abs(d.y));
    return centre + d * t;
}

bool WaypointMarker::ProjectWithMainCamera(const Vector3& world, Vector3& out) const {
    const SceneObject* camera = Engine::Get().MainCamera();
    if (!camera) return false;
    const Transform& ct = camera->GetTransform();
    const Vector3 v = Rotate(Inverse(ct.Rotation()), world - ct.Position());  // camera space, +z forward
    const Vector2 size = UiScreen::Size();
    const float focal = size.y * 0.5f / std::tan(Clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    const float z = std::abs(v.z) < kNearPlane ? -kNearPlane : v.z;
    out = {size.x * 0.5f + v.x / z * focal, size.y * 0.5f + v.y / z * focal, v.z};
    return true;
}

void WaypointMarker::SetGraphicsShown(bool shown) {
    std::vector<UiImage*> images;
    std::vector<UiText*> texts;
    Object().GetComponentsInChildren(images, true);
    Object().GetComponentsInChildren(texts, true);
    for (UiImage* i : images) i->SetEnabled(shown);
    for (UiText* t : texts) t->SetEnabled(shown);
}

void WaypointMarker::OnCreate() {
    if (!Enabled()) SetGraphicsShown(false);  // a marker that starts off shows nothing
}

void WaypointMarker::OnEnable() {
    SetGraphicsShown(true);
    Place();
}

void WaypointMarker::OnDisable() {
    SetGraphicsShown(false);
    onScreen_ = false;
}

void WaypointMarker::OnLateUpdate() { Place(); }

void WaypointMarker::Place() {
    SceneObject* t = target.Get();
    RectLayout* rect = GetComponent<RectLayout>();
    onScreen_ = false;
    if (!t || !rect) return;
    const Vector3 world = t->GetTransform().Position() + offset;
    Vector3 projected;
    if (projection_) {
        projected = projection_(world);
    } else if (!ProjectWithMainCamera(world, projected)) {
        return;
    }
    const float scale = rect->CanvasScale();
    screenPosition_ = PlaceOnScreen(projected, UiScreen::Size(), edgeMargin * scale, onScreen_);

    // The pivot goes to that point: anchors at the parent's bottom-left.
    ScreenRect parent{0, 0, UiScreen::Size().x, UiScreen::Size().y};
    if (const SceneObject* up = Object().Parent())
        if (const RectLayout* p = up->GetComponentInParent<RectLayout>()) parent = p->Rect();
    rect->anchorMin = rect->anchorMax = Vector2(0.0f);
    rect->anchoredPosition = (screenPosition_ - Vector2(parent.x, parent.y)) / (scale > 0 ? scale : 1.0f);

    if (UiText* text = distanceText.Get()) {
        const SceneObject* camera = Engine::Get().MainCamera();
        const float metres = camera ? Distance(camera->GetTransform().Position(), world) : std::abs(projected.z);
        const int shown = int(std::lround(metres));
        if (shown != distanceShown_) {  // the text changes when the whole metres do
            distanceShown_ = shown;
            text->SetText(std::to_string(shown) + " m");
        }
    }
}

}  // namespace engine
