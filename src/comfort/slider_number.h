// SliderNumber: shows a bar's value as a number as well, so that the bar's
// colour is never the only way to read it (the life bar). On any object;
// writes `text` after the frame's steps whenever the rounded value changes.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Slider;
class UiText;
}  // namespace engine

namespace comfort {

class SliderNumber : public engine::Component {
public:
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::UiText> text;

    template <class V> void describe(V& v) {
        engine::RequiredRef(v, "slider", slider);
        engine::RequiredRef(v, "text", text);
    }

protected:
    void OnLateUpdate() override;

private:
    int shown_ = -1;
};

}  // namespace comfort
