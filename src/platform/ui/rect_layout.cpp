/*
 * Computes an element's screen rect by recursing up through its laid-out ancestors on every call;
 * nothing is cached, so a moved parent shows at once.
 */
#include "platform/ui/rect_layout.h"

namespace engine {

float RectLayout::CanvasScale() const {
    const Canvas* c = Object().GetComponentInParent<Canvas>();
    return c ? c->Scale() : 1.0f;
}

ScreenRect RectLayout::Rect() const {
    ScreenRect parent{0, 0, UiScreen::Size().x, UiScreen::Size().y};
    if (Object().GetComponent<Canvas>()) return parent;  // a canvas covers the screen
    if (const SceneObject* up = Object().Parent())
        if (const RectLayout* p = up->GetComponentInParent<RectLayout>()) parent = p->Rect();
    const float scale = CanvasScale();
    const Vector2 origin(parent.x, parent.y), span(parent.width, parent.height);
    // With default fields in a 1280 x 720 parent at scale 1, both anchors fall on (640, 360), the
    // size is 100 x 100 and the corner (590, 310).
    const Vector2 aMin = origin + span * anchorMin;
    const Vector2 aMax = origin + span * anchorMax;
    const Vector2 size = (aMax - aMin) + sizeDelta * scale;
    const Vector2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition * scale;
    const Vector2 corner = pivotAt - size * pivot;
    return {corner.x, corner.y, size.x, size.y};
}

}  // namespace engine
