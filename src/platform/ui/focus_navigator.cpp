#include "platform/ui/focus_navigator.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace engine {
namespace {

// The enabled navigators, the one with the gamepad last: in ascending
// order of their canvases' sorting order, each order's in the order they
// were enabled. The order is taken when a navigator is enabled, so no
// entry's object is read again later.
struct Entry {
    FocusNavigator* navigator;
    int order;
};
// Room made at start-up, not on a first use: a panel shown in play (game
// over, the closing screen) enables its navigator without allocating.
std::vector<Entry> g_stack = [] {
    std::vector<Entry> s;
    s.reserve(16);
    return s;
}();
std::vector<Entry>& Stack() { return g_stack; }
FocusNavigator* Top() { return Stack().empty() ? nullptr : Stack().back().navigator; }

int CanvasOrder(const SceneObject& o) {
    const Canvas* c = o.GetComponentInParent<Canvas>();
    return c ? c->sortingOrder : 0;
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
bool Navigable(const Selectable* s) { return s->Usable() && s->focusable; }

}  // namespace

// After the stack changed: the one that had the gamepad hides its focus,
// the one that has it now shows its own again.
struct FocusHandover {
    static void From(FocusNavigator* had) {
        FocusNavigator* has = Top();
        if (has == had) return;
        if (had) had->ShowFocus(false);
        if (has) {
            has->ShowFocus(true);
            has->gotGamepadFrame_ = Engine::Get().Time().frameCount;
        }
    }
};

void FocusNavigator::OnEnable() {
    FocusNavigator* had = Top();
    auto& stack = Stack();
    const int order = CanvasOrder(Object());
    const auto above = std::find_if(stack.begin(), stack.end(), [order](const Entry& e) { return e.order > order; });
    stack.insert(above, Entry{this, order});
    FocusHandover::From(had);
}

void FocusNavigator::OnDisable() {
    FocusNavigator* had = Top();
    auto& stack = Stack();
    stack.erase(std::remove_if(stack.begin(), stack.end(), [this](const Entry& e) { return e.navigator == this; }),
                stack.end());
    SetFocus(nullptr);
    FocusHandover::From(had == this ? nullptr : had);
}

bool FocusNavigator::HasGamepad() const { return Top() == this; }

bool FocusNavigator::TakesPresses() const {
    return HasGamepad() && !held_ && Engine::Get().Time().frameCount != gotGamepadFrame_;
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
    if (s) s->SetFocused(HasGamepad());
}

void FocusNavigator::ShowFocus(bool shown) {
    if (Selectable* s = focused_.Get()) s->SetFocused(shown);
}

namespace {

// Two controls are on one row when their heights overlap by half the lower
// one's.
bool SameRow(const ScreenRect& a, const ScreenRect& b) {
    const float overlap = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return overlap >= 0.5f * std::min(a.height, b.height);
}

const RectLayout* RectOf(const Selectable* s) { return s ? s->Object().GetComponent<RectLayout>() : nullptr; }

}  // namespace

Selectable* FocusNavigator::Beside(int direction) {
    const Selectable* from = focused_.Get();
    const RectLayout* fromRect = RectOf(from);
    if (!fromRect) return nullptr;
    const ScreenRect a = fromRect->Rect();
    Collect();
    Selectable* nearest = nullptr;
    float nearestDistance = 0;
    for (Selectable* s : controls_) {
        const RectLayout* rect = RectOf(s);
        if (s == from || !rect) continue;
        const ScreenRect b = rect->Rect();
        if (!SameRow(a, b)) continue;
        const float distance = (b.Centre().x - a.Centre().x) * float(direction);
        if (distance < 1 || (nearest && distance >= nearestDistance)) continue;  // px
        nearest = s;
        nearestDistance = distance;
    }
    return nearest;
}

Selectable* FocusNavigator::RowAcross(int step) {
    Collect();
    const Selectable* from = focused_.Get();
    const RectLayout* fromRect = RectOf(from);
    // How far down (step +1) or up (-1) a rect's centre is from the focused
    // one's (the interface's y grows upwards); with no focus, from beyond
    // the other edge of the screen, so that the first row is the top (or
    // bottom) one and the control the leftmost.
    const ScreenRect a = fromRect ? fromRect->Rect() : ScreenRect{};
    const auto ahead = [&](const ScreenRect& b) {
        return fromRect ? (a.Centre().y - b.Centre().y) * float(step) : -b.Centre().y * float(step);
    };
    // The row: the nearest control ahead that is not on the focused one's
    // row, or past the last row the farthest back (round to the first).
    const RectLayout* rowOf = nullptr;
    bool wrapped = false;
    float best = 0;
    for (Selectable* s : controls_) {
        const RectLayout* rect = RectOf(s);
        if (s == from || !rect || (fromRect && SameRow(a, rect->Rect()))) continue;
        const float d = ahead(rect->Rect());
        const bool forward = fromRect && d > 0;
        // Forward ones win over backward ones; the nearest forward, the
        // farthest backward.
        const bool better = !rowOf || (forward && (wrapped || d < best)) || (!forward && wrapped && d < best);
        if (!better) continue;
        rowOf = rect;
        wrapped = !forward;
        best = d;
    }
    if (!rowOf) return nullptr;
    // In that row, the control nearest across (the leftmost with no focus).
    const ScreenRect row = rowOf->Rect();
    const float x = fromRect ? a.Centre().x : -1e9f;
    Selectable* nearest = nullptr;
    float nearestDistance = 0;
    for (Selectable* s : controls_) {
        const RectLayout* rect = RectOf(s);
        if (s == from || !rect || !SameRow(row, rect->Rect())) continue;
        const float distance = std::fabs(rect->Rect().Centre().x - x);
        if (nearest && distance >= nearestDistance) continue;
        nearest = s;
        nearestDistance = distance;
    }
    return nearest;
}

void FocusNavigator::Move(int step) {
    Collect();
    if (controls_.empty()) return SetFocus(nullptr);
    const auto at = std::find(controls_.begin(), controls_.end(), focused_.Get());
    const int n = int(controls_.size());
    int index = at == controls_.end() ? (step > 0 ? 0 : n - 1) : (int(at - controls_.begin()) + step % n + n) % n;
    SetFocus(controls_[std::size_t(index)]);
}

void FocusNavigator::Vertical(int step) {
    if (Selectable* s = RowAcross(step)) return SetFocus(s);
    Move(step);  // one row only
}

void FocusNavigator::Step(int direction) {
    if (auto* slider = dynamic_cast<Slider*>(focused_.Get()); slider && slider->Usable()) {
        const float step = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 20.0f;
        slider->SetValue(slider->Value() + step * float(direction));
        return;
    }
    if (Selectable* beside = Beside(direction)) return SetFocus(beside);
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
    if (held_ || !HasGamepad()) return;
    // This frame's presses were for the screen that had the gamepad before
    // (the stick's position is kept all the same, for its edges).
    const bool mine = TakesPresses();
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
    if (!mine) return;
    if (vertical || stickY) Vertical(vertical ? vertical : stickY);
    if (horizontal || stickX) Step(horizontal ? horizontal : stickX);
    if (pressed(GamepadButton::A, KeyCode::Return)) Confirm();
    // Escape goes back as B does, for keyboard players.
    if (pressed(GamepadButton::B, KeyCode::Escape) || (startGoesBack && input.GetGamepadButtonDown(GamepadButton::Start)))
        if (Button* back = backButton.Get()) back->Click();
}

}  // namespace engine
