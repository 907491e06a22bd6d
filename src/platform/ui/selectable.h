// Selectable: the base of the interface controls a pointer can use (button,
// toggle, slider): the interactable flag and the pointer hooks UiPointer
// calls. A control that is not interactable, not enabled or not active
// ignores the pointer but can still be changed by code.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

class Selectable : public Component {
public:
    bool interactable = true;
    // False: the gamepad's focus passes it by (a press catcher under a
    // screen's own controls); the pointer uses it all the same.
    bool focusable = true;

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    // Interactable, enabled and active: what the pointer may use.
    bool Usable() const { return interactable && IsActiveAndEnabled(); }
    bool Pressed() const { return pressed_; }
    // Holds the gamepad's focus (FocusNavigator): drawn with a highlight ring.
    bool Focused() const { return focused_; }
    void SetFocused(bool focused) { focused_ = focused; }

    // Pointer hooks, screen px (bottom-left origin).
    virtual void PointerDown(Vector2 /*at*/) { pressed_ = true; }
    virtual void PointerDrag(Vector2 /*at*/) {}
    // `inside`: released over this control (a click).
    virtual void PointerUp(Vector2 /*at*/, bool /*inside*/) { pressed_ = false; }

private:
    bool pressed_ = false;
    bool focused_ = false;
};

}  // namespace engine
