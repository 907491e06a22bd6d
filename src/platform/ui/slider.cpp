/*
 * Keeps a number in range and mirrors it in the width of the fill. SetValue, SetRange and the
 * pointer hooks all end in Set, which clamps, stores, redraws and then reports; OnStart writes the
 * value directly, so loading a scene raises no change.
 */
#include "platform/ui/slider.h"

#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"

namespace engine {

float Slider::ClampValue(float v) const {
    v = Clamp(v, minValue, maxValue);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    v = ClampValue(v);
    // The fill is refreshed even for an unchanged value, because SetRange may have moved the
    // limits: 5 in 0..10 fills half, 5 in 0..20 a quarter.
    if (v == value) {
        UpdateFill();
        return;
    }
    // Stored and drawn before the reports, so a listener reads the new state.
    value = v;
    UpdateFill();
    if (notify) {
        OnValueChanged.Raise(value);
        onValueChanged.Invoke(ActionArg::Of(value));
    }
}

void Slider::SetRange(float min, float max) {
    minValue = min;
    maxValue = std::max(min, max);
    Set(value, true);
}

float Slider::NormalizedValue() const {
    // An empty range gives 0 instead of a division by zero.
    return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::OnStart() {
    // Values from the scene file are taken as given, only brought in range.
    value = ClampValue(value);
    UpdateFill();
}

void Slider::UpdateFill() {
    if (RectLayout* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = NormalizedValue();
    }
}

void Slider::SetFromPointer(Vector2 at) {
    const RectLayout* rect = Object().GetComponent<RectLayout>();
    if (!rect) return;
    ScreenRect r = rect->Rect();
    if (r.width <= 0) return;
    // With a rect at x 100, 200 wide, a pointer at 150 gives 0.25, which is 2.5 in 0..10.
    SetValue(minValue + (maxValue - minValue) * Clamp01((at.x - r.x) / r.width));
}

void Slider::PointerDown(Vector2 at) {
    Selectable::PointerDown(at);
    SetFromPointer(at);
}

void Slider::PointerDrag(Vector2 at) {
    if (Pressed()) SetFromPointer(at);
}

Slider& AddTrackAndFill(SceneObject& bar, Vector4 track, Vector4 fill) {
    bar.AddComponent<UiImage>().colour = track;
    auto& slider = bar.AddComponent<Slider>();
    SceneObject& f = bar.CreateChild("Fill");
    auto& place = f.AddComponent<RectLayout>();
    place.anchorMin = {0, 0};
    place.anchorMax = {1, 1};
    place.anchoredPosition = {0, 0};
    place.sizeDelta = {0, 0};
    auto& image = f.AddComponent<UiImage>();
    image.colour = fill;
    image.raycastTarget = false;
    slider.fillRect = &place;
    return slider;
}

}  // namespace engine
