// RectLayout: where an interface element sits on screen, relative to its
// parent element: anchors (fractions of the parent's rect), a pivot, an
// offset of the pivot from the anchors and a size added to the anchors'
// span. Screen pixels with the origin at the bottom-left, y up. Offsets and
// sizes are in reference pixels of the element's Canvas (720 px high by
// default) and scale with the real screen. Sibling order is drawing order:
// later children draw on top (SceneObject::SetAsLastSibling moves one up).
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;  // bottom-left corner and size, px
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// The size of the screen the interface is laid out on; the window sets it,
// headless runs keep 1280 x 720.
class UiScreen {
public:
    static Vector2 Size() { return size_; }
    static void SetSize(Vector2 size) { size_ = size; }

private:
    static inline Vector2 size_{1280.0f, 720.0f};
};

// The root of an interface tree: it covers the whole screen.
class Canvas : public Component {
public:
    // Reference height (px) the offsets are authored for.
    float referenceHeight = 720;
    // Canvases draw in ascending order; equal orders keep scene order.
    int sortingOrder = 0;

    float Scale() const { return referenceHeight > 0 ? UiScreen::Size().y / referenceHeight : 1.0f; }

    template <class V> void describe(V& v) {
        v.field("referenceHeight", referenceHeight);
        v.field("sortingOrder", sortingOrder);
    }
};

class RectLayout : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f};  // reference px from the anchors to the pivot
    Vector2 sizeDelta{100.0f, 100.0f};  // reference px added to the anchors' span

    // Where the element is on screen now (walks up to the canvas).
    ScreenRect Rect() const;
    // The canvas scale that applies to this element (1 without a canvas).
    float CanvasScale() const;

    template <class V> void describe(V& v) {
        v.field("anchorMin", anchorMin);
        v.field("anchorMax", anchorMax);
        v.field("pivot", pivot);
        v.field("anchoredPosition", anchoredPosition);
        v.field("sizeDelta", sizeDelta);
    }
};

}  // namespace engine
