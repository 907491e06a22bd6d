// FocusNavigator: gamepad use of an interface panel. On the panel's root
// object; while it has the gamepad, the d-pad or the left stick moves a focus
// highlight through the panel's usable controls: up and down to the row
// above or below (as they are on screen, round from the last row to the
// first), left and right step a focused slider or walk the focused
// control's row (tabs, choices side by side), A uses the focused control (clicks a button, flips
// a toggle) and B clicks `backButton`; the arrow keys, Return and Escape work
// as the d-pad, A and B. Reads the gamepad from the InputManager in its
// frame step; the focus shows only once the gamepad has moved it.
//
// One navigator has the gamepad at a time: the one on the canvas drawn on
// top (the highest sorting order) and, among those, the one enabled last. It
// alone shows its focus; a navigator under it keeps its focused control and
// shows it again when the one above goes. A navigator that gets the gamepad
// takes presses from the next frame on: the press that closed the screen
// above (B, or A on its close button) is not taken a second time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {

class Button;
class Selectable;

class FocusNavigator : public Component {
public:
    Ref<Button> backButton;
    // Start too clicks `backButton`: for a screen over play, where Start is
    // not the game's pause key while it is up (an advertisement).
    bool startGoesBack = false;

    // One step through the controls in drawing order: +1 next, -1 previous
    // (wrapping round).
    void Move(int step);
    // Down (+1) or up (-1): to the nearest row below or above the focused
    // control (controls whose heights overlap by half are a row), there to
    // the control nearest across; past the last row round to the first;
    // with no focus, the top row's (or the bottom row's) leftmost. With one
    // row only, as Move.
    void Vertical(int step);
    // Left / right: a focused slider moves by a twentieth of its range (one
    // with whole numbers by 1); anything else hands the focus to the nearest
    // control beside it on its row, or, with none there, takes it on as Move.
    void Step(int direction);
    // A: uses the focused control.
    void Confirm();
    Selectable* Focused() const { return focused_.Get(); }
    // Whether this navigator is the one with the gamepad now.
    bool HasGamepad() const;
    // Whether this frame's presses are its own: it has the gamepad, is not
    // held, and did not get it in this frame. For a screen that reads a key
    // of its own besides the navigator's (the pause key going back).
    bool TakesPresses() const;
    // Held, it stays the one with the gamepad (the panels below stay
    // quiet) but takes no presses itself: for a screen that waits for a
    // press of its own (a key to bind).
    void Hold(bool held);

    template <class V> void describe(V& v) {
        v.ref("backButton", backButton);
        v.field("startGoesBack", startGoesBack);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    friend struct FocusHandover;
    void Collect();
    void SetFocus(Selectable* s);
    // The ring on the focused control, as this navigator has the gamepad or not.
    void ShowFocus(bool shown);
    Selectable* Beside(int direction);
    Selectable* RowAcross(int step);

    Ref<Selectable> focused_;
    std::vector<Selectable*> controls_;  // reused every frame
    float lastX_ = 0, lastY_ = 0;        // left stick, for its edges
    bool held_ = false;
    std::int64_t gotGamepadFrame_ = -1;  // the frame it last got the gamepad
};

}  // namespace engine
