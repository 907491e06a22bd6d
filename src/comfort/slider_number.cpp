#include "comfort/slider_number.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/slider.h"
#include "platform/ui/ui_text.h"

namespace comfort {

void SliderNumber::OnLateUpdate() {
    const engine::Slider* s = slider.Get();
    engine::UiText* t = text.Get();
    if (!s || !t) return;
    // Rounded up: a sliver of life left reads 1, not 0.
    const int value = int(std::ceil(std::max(s->Value(), 0.0f) - 1e-4f));
    if (value == shown_) return;
    shown_ = value;
    t->text = std::to_string(value);
}

}  // namespace comfort
