#include "platform/ui/focus_navigator.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace engine {
namespace {

// Navigators in the order they were enabled; the last one has the gamepad.
std::vector<FocusNavigator*>& Stack() {
    static std::vector<FocusNavigator*> stack;
    return stack;
}

// A stick counts as pressed past this deflection, once per push.
constexpr float kStickPress = 0.6f;

int StickEdge(float now, float& last) {
    const int edge = (std::fabs(now) >= kStickPress && std::fabs(last) < kStickPress) ? (now > 0 ? 1 : -1) : 0;
    last = now;
    return edge;
}

// Usable controls only: a slider nobody can drag is a gauge (loading,
// life), not a control, and is never interactable.
bool Navigable(const Selectable* s) { return s->Usable(); }

}  // namespace

void FocusNavigator::OnEnable() { Stack().push_back(this); }

void FocusNavigator::OnDisable() {
    auto& stack = Stack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    SetFocus(nullptr);
}

void FocusNavigator::Collect() {
    controls_.clear();
    Object().GetComponentsInChildren<Selectable>(controls_);
    controls_.erase(std::remove_if(controls_.begin(), controls_.end(), [](Selectable* s) { return !Navigable(s); }),
                    controls_.end());
}

void FocusNavigator::SetFocus(Selectable* s) {
    if (Selectable* old = focused_.Get()) old->SetFocused(false);
    focused_ = s;
    if (s) s->SetFocused(true);
}

void FocusNavigator::Move(int step) {
    Collect();
    if (controls_.empty()) return SetFocus(nullptr);
    const auto at = std::find(controls_.begin(), controls_.end(), focused_.Get());
    const int n = int(controls_.size());
    int index = at == controls_.end() ? (step > 0 ? 0 : n - 1) : (int(at - controls_.begin()) + step % n + n) % n;
    SetFocus(controls_[std::size_t(index)]);
}

void FocusNavigator::Step(int direction) {
    if (auto* slider = dynamic_cast<Slider*>(focused_.Get()); slider && slider->Usable()) {
        const float step = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 20.0f;
        slider->SetValue(slider->Value() + step * float(direction));
        return;
    }
    Move(direction);
}

void FocusNavigator::Confirm() {
    Selectable* s = focused_.Get();
    if (!s || !s->Usable()) return;
    if (auto* button = dynamic_cast<Button*>(s)) button->Click();
    else if (auto* toggle = dynamic_cast<Toggle*>(s)) toggle->SetIsOn(!toggle->IsOn());
}

void FocusNavigator::Hold(bool held) { held_ = held; }

void FocusNavigator::OnUpdate() {
    if (held_ || Stack().empty() || Stack().back() != this) return;
    // A focused control that was hidden or switched off loses the focus.
    if (Selectable* s = focused_.Get(); s && !Navigable(s)) SetFocus(nullptr);
    const InputManager& input = InputManager::Get();
    // The arrow keys and Return do the same for keyboard players.
    auto pressed = [&](GamepadButton b, KeyCode k) { return input.GetGamepadButtonDown(b) || input.GetKeyDown(k); };
    const int vertical = pressed(GamepadButton::DpadDown, KeyCode::DownArrow) ? 1
                         : pressed(GamepadButton::DpadUp, KeyCode::UpArrow)   ? -1
                                                                              : 0;
    const int horizontal = pressed(GamepadButton::DpadRight, KeyCode::RightArrow) ? 1
                           : pressed(GamepadButton::DpadLeft, KeyCode::LeftArrow) ? -1
                                                                                  : 0;
    // The stick's y reports down as +, as the d-pad's order does.
    const int stickY = StickEdge(input.GamepadAxisValue(GamepadAxis::LeftY), lastY_);
    const int stickX = StickEdge(input.GamepadAxisValue(GamepadAxis::LeftX), lastX_);
    if (vertical || stickY) Move(vertical ? vertical : stickY);
    if (horizontal || stickX) Step(horizontal ? horizontal : stickX);
    if (pressed(GamepadButton::A, KeyCode::Return)) Confirm();
    // Escape goes back as B does, for keyboard players.
    if (pressed(GamepadButton::B, KeyCode::Escape))
        if (Button* back = backButton.Get()) back->Click();
}

}  // namespace engine
