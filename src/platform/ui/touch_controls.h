// TouchControls: the on-screen controls of touch play, on the gameplay
// scenes' `mobileInput` object (the game activates and deactivates that
// object). A move stick writes the "Horizontal" and "Vertical" virtual axes
// while a finger holds it; a look area turns finger drags into "Mouse X" and
// "Mouse Y" once per frame, like mouse motion; round buttons hold named
// virtual buttons ("Jump", "Crouch Toggle", "Sprint", or any the scene
// lists). The window's input devices hand it the fingers that no interface
// control takes; the renderer draws it while the last input came from touch.
// It draws itself: its object needs no picture (and a picture that catches
// pointers over the screen, drawn above the interface's buttons, would hide
// them from fingers). A RectLayout on the object limits it to that rect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input_tap.h"
#include "platform/scene/component.h"
#include "platform/ui/rect_layout.h"

namespace engine {

class TouchControls : public Component {
public:
    struct TouchButton {
        std::string name;   // the virtual button held while a finger is on it
        std::string label;  // drawn on it (a symbol reads in every language)
        std::string sprite;  // a picture by name, drawn in place of the label when the library has it
        Vector2 anchor{1, 0};       // fraction of the controls' rect
        Vector2 offset{-120, 120};  // reference px from the anchor to the centre
        float radius = 50;          // reference px; at least 24 for a thumb

        template <class V> void describe(V& v) {
            v.field("name", name);
            v.field("label", label);
            v.field("sprite", sprite);
            v.field("anchor", anchor);
            v.field("offset", offset);
            v.field("radius", radius);
        }
    };

    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    std::string lookXAxis = "Mouse X";
    std::string lookYAxis = "Mouse Y";
    // Fraction of the rect's width, from the left, where a finger takes the
    // stick; the rest is the look area. The stick's base goes where the
    // finger lands, so the thumb never has to find it.
    float moveZoneWidth = 0.45f;
    // Where the stick rests when no finger holds it: reference px from the
    // rect's bottom-left corner to its centre.
    Vector2 stickRest{190, 190};
    // Reference px from the base to full deflection. Small: twitchy
    // movement; large: the thumb runs out of screen.
    float stickRadius = 100;
    // Look axis units per reference px of drag (the mouse gives 0.1 per
    // pixel in content/input.json). Reference px keep a swipe's turn the same
    // on every screen density.
    float lookSensitivity = 0.12f;
    // The player's touch-look preference on top: each axis's drag is also
    // multiplied by this (a negative y inverts the look).
    Vector2 lookGain{1, 1};
    std::vector<TouchButton> buttons;

    TouchControls();

    // Fingers, screen px with the origin at the bottom-left. FingerDown
    // returns whether the controls took the finger (a button, the stick or
    // the look area); later calls for a finger they did not take do nothing.
    bool FingerDown(std::int64_t finger, Vector2 at);
    void FingerMove(std::int64_t finger, Vector2 at);
    void FingerUp(std::int64_t finger);
    // Lets go of every finger: axes cleared, buttons released.
    void ReleaseAll();

    // Whether the last input came from a touch screen (the window's input
    // devices keep it): the controls are shown only then, and let go of
    // every finger once a keyboard, mouse or gamepad is used.
    static bool TouchInUse() { return touchInUse_; }
    static void SetTouchInUse(bool inUse) {
        if (inUse != touchInUse_) {
            InputTap tap({InputOp::TouchInUse, 0, inUse ? 1.0f : 0.0f});
        }
        touchInUse_ = inUse;
    }
    // The controls that are enabled and active, in the order they were
    // enabled.
    static const std::vector<TouchControls*>& Enabled();

    // ---- what the renderer draws (screen px, origin at the bottom-left) ----
    ScreenRect Area() const;
    // Reference px to screen px: the canvas's scale, else the screen's
    // height over 720.
    float Scale() const;
    bool StickHeld() const { return stickHeld_; }
    Vector2 StickBase() const;
    Vector2 StickValue() const { return stickValue_; }  // each -1..1, length at most 1
    float StickRadiusPx() const { return stickRadius * Scale(); }
    Vector2 ButtonCentre(std::size_t i) const;
    float ButtonRadiusPx(std::size_t i) const { return buttons[i].radius * Scale(); }
    // How far from its centre a button catches a finger: a little outside
    // its drawn circle, since thumbs are wider than they look.
    static constexpr float kButtonReach = 1.2f;
    float ButtonReachPx(std::size_t i) const { return ButtonRadiusPx(i) * kButtonReach; }
    bool ButtonHeld(std::size_t i) const;

    template <class V> void describe(V& v) {
        v.field("horizontalAxis", horizontalAxis);
        v.field("verticalAxis", verticalAxis);
        v.field("lookXAxis", lookXAxis);
        v.field("lookYAxis", lookYAxis);
        v.field("moveZoneWidth", moveZoneWidth);
        v.field("stickRest", stickRest);
        v.field("stickRadius", stickRadius);
        v.field("lookSensitivity", lookSensitivity);
        v.field("buttons", buttons);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Writes the look drag of the frame (and lets go when touch is no longer
    // in use).
    void OnUpdate() override;

private:
    enum class Role { Stick, Look, Button };
    struct Finger {
        std::int64_t id;
        Role role;
        std::size_t button;  // for Role::Button
        Vector2 last;
    };
    Finger* FindFinger(std::int64_t id);
    void SetStick(Vector2 at);
    void HoldButton(std::size_t i, bool held);

    std::vector<Finger> fingers_;
    std::vector<int> buttonHolds_;  // fingers on each button
    bool stickHeld_ = false;
    std::int64_t stickFinger_ = 0;
    Vector2 stickBase_{0.0f};
    Vector2 stickValue_{0.0f};
    Vector2 lookDrag_{0.0f};  // reference px since the last frame
    bool lookWritten_ = false;
    bool stickWritten_ = false;
    static inline bool touchInUse_ = false;
};

}  // namespace engine
