// FocusNavigator: gamepad use of an interface panel. On the panel's root
// object; while it is the most recently enabled navigator, the d-pad or the
// left stick moves a focus highlight through the panel's usable controls (in
// drawing order), left and right step a focused slider, A uses the focused
// control (clicks a button, flips a toggle) and B clicks `backButton`; the
// arrow keys, Return and Escape work as the d-pad, A and B. Reads
// the gamepad from the InputManager in its frame step; the focus shows only
// once the gamepad has moved it.
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {

class Button;
class Selectable;

class FocusNavigator : public Component {
public:
    Ref<Button> backButton;

    // One step through the controls: +1 next, -1 previous (wrapping round).
    void Move(int step);
    // Left / right: a focused slider moves by a twentieth of its range (one
    // with whole numbers by 1); anything else takes the focus on.
    void Step(int direction);
    // A: uses the focused control.
    void Confirm();
    Selectable* Focused() const { return focused_.Get(); }
    // Held, it stays the one with the gamepad (the panels below stay
    // quiet) but takes no presses itself: for a screen that waits for a
    // press of its own (a key to bind).
    void Hold(bool held);

    template <class V> void describe(V& v) { v.ref("backButton", backButton); }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Collect();
    void SetFocus(Selectable* s);

    Ref<Selectable> focused_;
    std::vector<Selectable*> controls_;  // reused every frame
    float lastX_ = 0, lastY_ = 0;        // left stick, for its edges
    bool held_ = false;
};

}  // namespace engine
