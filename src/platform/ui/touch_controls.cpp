/*
 * Turns fingers into virtual axes and buttons. FingerDown gives a finger one role, which it keeps
 * until FingerUp, whatever it slides over: a button first, then the stick or the look area by
 * position. Stick axes and buttons are written as the touch events arrive, while look drags add up
 * in lookDrag_ until OnUpdate writes them once per frame. Enabled objects share one static list,
 * whose order also numbers them for input recording.
 */
#include "platform/ui/touch_controls.h"

#include <algorithm>

#include "platform/input/input_tap.h"
#include "platform/input/virtual_input.h"

namespace engine {
namespace {

// Built on first use, so it does not depend on the order in which static objects are initialised.
// The raw pointers are added in OnEnable and removed in OnDisable.
std::vector<TouchControls*>& List() {
    static std::vector<TouchControls*> list;
    return list;
}

// Where a touch control sits in the enabled list: how a recording names it.
int Place(const TouchControls* t) { return int(std::find(List().begin(), List().end(), t) - List().begin()); }

}  // namespace

TouchControls::TouchControls() {
    // Right thumb, along the bottom edge: jump in the corner, crouch and
    // sprint beside it, 120 px apart so that their reaches never meet; the
    // rows above are free for a scene's own buttons. Labels are symbols of
    // DejaVu Sans, so they need no translation.
    buttons = {
        {"Jump", "\u25B2", {}, {1, 0}, {-75, 70}, 50},
        {"Crouch Toggle", "\u25BC", {}, {1, 0}, {-200, 75}, 42},
        {"Sprint", "\u00BB", {}, {1, 0}, {-320, 75}, 42},
    };
}

const std::vector<TouchControls*>& TouchControls::Enabled() { return List(); }

void TouchControls::OnEnable() {
    List().push_back(this);
    buttonHolds_.assign(buttons.size(), 0);
}

void TouchControls::OnDisable() {
    // Must come before the erase: ReleaseAll names this object by its place in the list, and a
    // missing object would get the list's size instead.
    ReleaseAll();
    std::erase(List(), this);
}

ScreenRect TouchControls::Area() const {
    if (const RectLayout* r = Object().GetComponent<RectLayout>(); r && r->IsActiveAndEnabled()) return r->Rect();
    return {0, 0, UiScreen::Size().x, UiScreen::Size().y};
}

float TouchControls::Scale() const {
    if (const RectLayout* r = Object().GetComponent<RectLayout>(); r && r->IsActiveAndEnabled()) return r->CanvasScale();
    // A screen 1080 px high gives 1.5, so a button of radius 50 is drawn with 75 px.
    return UiScreen::Size().y / 720.0f;
}

Vector2 TouchControls::StickBase() const {
    // A held stick stays where the finger landed; a free one returns to its rest place.
    if (stickHeld_) return stickBase_;
    const ScreenRect a = Area();
    return Vector2(a.x, a.y) + stickRest * Scale();
}

Vector2 TouchControls::ButtonCentre(std::size_t i) const {
    const ScreenRect a = Area();
    const TouchButton& b = buttons[i];
    // On a 1280x720 screen without a RectLayout, anchor (1, 0) and offset (-75, 70) put the centre
    // at (1205, 70).
    return Vector2(a.x + a.width * b.anchor.x, a.y + a.height * b.anchor.y) + b.offset * Scale();
}

bool TouchControls::ButtonHeld(std::size_t i) const { return i < buttonHolds_.size() && buttonHolds_[i] > 0; }

TouchControls::Finger* TouchControls::FindFinger(std::int64_t id) {
    for (Finger& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

void TouchControls::HoldButton(std::size_t i, bool held) {
    // The button list is public and may have changed size since OnEnable.
    if (buttonHolds_.size() != buttons.size()) buttonHolds_.resize(buttons.size(), 0);
    if (i >= buttons.size()) return;
    int& holds = buttonHolds_[i];
    // Kept at 0 or more: a count of -1 would rise only to 0 on the next press, and that press
    // would be lost.
    holds = std::max(0, holds + (held ? 1 : -1));
    // Two fingers on one button hold it until the last lets go.
    if (held ? holds == 1 : holds == 0) VirtualInput::Get().SetVirtualButton(buttons[i].name, held);
}

void TouchControls::SetStick(Vector2 at) {
    const float radius = std::max(StickRadiusPx(), 1.0f);
    Vector2 v = (at - stickBase_) / radius;
    const float length = Length(v);
    // Only longer vectors are shortened, so a small push stays a small deflection: at a radius of
    // 100 px, 50 px right gives 0.5 and 150 px gives 1.
    if (length > 1) v /= length;
    stickValue_ = v;
    VirtualInput& input = VirtualInput::Get();
    input.SetVirtualAxis(horizontalAxis, v.x);
    input.SetVirtualAxis(verticalAxis, v.y);
    stickWritten_ = true;
}

bool TouchControls::FingerDown(std::int64_t finger, Vector2 at) {
    InputTap tap({InputOp::TouchDown, Place(this), at.x, at.y, {}, finger});
    // An id that is already down is refused, so one finger cannot hold two roles.
    if (!IsActiveAndEnabled() || FindFinger(finger)) return false;
    // Buttons are tested before the area, so they win over the stick and look zones and work even
    // outside the rect. Where two reaches overlap, the earlier one in the list takes the finger.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (Distance(at, ButtonCentre(i)) <= ButtonReachPx(i)) {
            fingers_.push_back({finger, Role::Button, i, at});
            HoldButton(i, true);
            return true;
        }
    }
    const ScreenRect area = Area();
    if (!area.Contains(at)) return false;
    // With the default 0.45, a rect 1280 px wide gives its left 576 px to the stick.
    if (at.x < area.x + area.width * moveZoneWidth) {
        if (stickHeld_) return false;  // one thumb on the stick at a time
        stickHeld_ = true;
        stickFinger_ = finger;
        // Set before SetStick, which measures from it, so the stick starts centred.
        stickBase_ = at;
        fingers_.push_back({finger, Role::Stick, 0, at});
        SetStick(at);
        return true;
    }
    for (const Finger& f : fingers_)
        if (f.role == Role::Look) return false;  // one look finger
    fingers_.push_back({finger, Role::Look, 0, at});
    return true;
}

void TouchControls::FingerMove(std::int64_t finger, Vector2 at) {
    InputTap tap({InputOp::TouchMove, Place(this), at.x, at.y, {}, finger});
    Finger* f = FindFinger(finger);
    if (!f) return;
    if (f->role == Role::Stick) SetStick(at);
    // Added up, since several moves can arrive in one frame. At scale 1.5 a drag of 30 px counts
    // as 20.
    if (f->role == Role::Look) lookDrag_ += (at - f->last) / std::max(Scale(), 1e-3f);
    f->last = at;
}

void TouchControls::FingerUp(std::int64_t finger) {
    InputTap tap({InputOp::TouchUp, Place(this), 0, 0, {}, finger});
    Finger* f = FindFinger(finger);
    if (!f) return;
    // A copy, because the erase below invalidates the pointer into fingers_.
    const Finger gone = *f;
    std::erase_if(fingers_, [&](const Finger& x) { return x.id == finger; });
    switch (gone.role) {
        case Role::Button: HoldButton(gone.button, false); break;
        case Role::Stick: {
            stickHeld_ = false;
            stickValue_ = Vector2(0.0f);
            VirtualInput& input = VirtualInput::Get();
            input.ClearVirtualAxis(horizontalAxis);
            input.ClearVirtualAxis(verticalAxis);
            stickWritten_ = false;
            break;
        }
        case Role::Look: break;  // the drag so far is still written this frame
    }
}

void TouchControls::ReleaseAll() {
    InputTap tap({InputOp::TouchRelease, Place(this)});
    while (!fingers_.empty()) FingerUp(fingers_.back().id);
    // Unlike a normal FingerUp, this drops the drag that has not been written yet.
    lookDrag_ = Vector2(0.0f);
    // Either flag clears all four axes; with neither set they are left as they are.
    if (Engine::Current() && (lookWritten_ || stickWritten_)) {
        VirtualInput& input = VirtualInput::Get();
        input.ClearVirtualAxis(lookXAxis);
        input.ClearVirtualAxis(lookYAxis);
        input.ClearVirtualAxis(horizontalAxis);
        input.ClearVirtualAxis(verticalAxis);
    }
    lookWritten_ = stickWritten_ = false;
}

void TouchControls::OnUpdate() {
    // ReleaseAll resets everything tested here, so it runs once after touch ends and later frames
    // just return.
    if (!touchInUse_) {
        if (!fingers_.empty() || lookWritten_ || stickWritten_) ReleaseAll();
        return;
    }
    bool looking = false;
    for (const Finger& f : fingers_) looking = looking || f.role == Role::Look;
    VirtualInput& input = VirtualInput::Get();
    // A resting look finger still writes 0. A finger lifted before this update has its last drag
    // written now, and the axes are cleared on the next frame. A drag of 20 at the default
    // sensitivity and gain writes 2.4.
    if (looking || lookDrag_ != Vector2(0.0f)) {
        // The drag since the last frame, as the mouse's motion of a frame.
        input.SetVirtualAxis(lookXAxis, lookDrag_.x * lookSensitivity * lookGain.x);
        input.SetVirtualAxis(lookYAxis, lookDrag_.y * lookSensitivity * lookGain.y);
        lookDrag_ = Vector2(0.0f);
        lookWritten_ = true;
    } else if (lookWritten_) {
        // No look finger: the mouse's own motion counts again.
        input.ClearVirtualAxis(lookXAxis);
        input.ClearVirtualAxis(lookYAxis);
        lookWritten_ = false;
    }
}

}  // namespace engine
