// Slider: a value between a minimum and a maximum, set by code or dragged
// with the pointer. Its fill element (a RectLayout) stretches from the left
// to the value. A change raises OnValueChanged and runs the scene-bound
// actions with the new value; setting the same value again reports nothing.
#pragma once

#include "platform/core/event.h"
#include "platform/scene/action_list.h"
#include "platform/scene/handle.h"
#include "platform/ui/selectable.h"

namespace engine {

class RectLayout;
class SceneObject;

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    Ref<RectLayout> fillRect;
    ActionList onValueChanged;
    Event<float> OnValueChanged;

    float Value() const { return value; }
    // Clamped to [min, max] (and rounded with wholeNumbers), then reported
    // when it changed.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    void SetRange(float min, float max);
    // 0 at the minimum, 1 at the maximum.
    float NormalizedValue() const;

    void PointerDown(Vector2 at) override;
    void PointerDrag(Vector2 at) override;

    template <class V> void describe(V& v) {
        v.field("interactable", interactable);
        v.field("minValue", minValue);
        v.field("maxValue", maxValue);
        v.field("wholeNumbers", wholeNumbers);
        v.field("value", value);
        v.ref("fillRect", fillRect);
        v.field("onValueChanged", onValueChanged);
        v.action("SetValue", &Slider::SetValue);
    }

protected:
    void OnStart() override;

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateFill();
    void SetFromPointer(Vector2 at);
};

// Makes `bar` (an element already placed) a track-and-fill bar: its picture
// is the track in `track`, and a child "Fill" stretched over it in `fill` is
// what the slider shortens to the value. The fill lets pointer presses through
// to the track. The slider keeps its defaults (0..1, value 0, interactable).
Slider& AddTrackAndFill(SceneObject& bar, Vector4 track, Vector4 fill);

}  // namespace engine
