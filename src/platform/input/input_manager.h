// InputManager: the engine's own named input. It keeps the state of the
// devices (keyboard and mouse buttons by key code, mouse motion, one gamepad)
// as the device backends or an input script report it, and turns it into
// the named axes and buttons of content/input.json. An EngineService: it
// commits the reported state once per frame, at the frame's start, so every
// reader in a frame sees the same values.
//
// Axes. The raw value of an axis is the strongest of its sources this frame:
// its keys (-1, 0 or 1), the mouse motion this frame times the axis's
// sensitivity, a gamepad stick (0 inside the dead zone), or a value an input
// script set. The smoothed value follows the key and script sources the way
// a keyboard axis usually does: it moves toward the raw value at
// `sensitivity` units per second, back toward 0 at `gravity` units per
// second when nothing is pressed, and with `snap` jumps to 0 first when the
// direction reverses; mouse and stick sources are already analogue and pass
// through unsmoothed.
//
// Buttons. Held while any of its keys, gamepad buttons or a script holds it;
// "down" in the frame a source was pressed, "up" in the frame one was
// released; a press and release both between two frames is held and "down"
// for one frame and "up" the next (see ButtonEdges).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/button_edge.h"
#include "platform/input/key_code.h"
#include "platform/scene/engine.h"

namespace engine {

class InputScript;

// The standard gamepad layout (what SDL's game controllers report).
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class GamepadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};

struct AxisBinding {
    std::string name;
    KeyCode negative[2] = {KeyCode::None, KeyCode::None};
    KeyCode positive[2] = {KeyCode::None, KeyCode::None};
    int mouseAxis = -1;    // 0: x (right +), 1: y (up +), 2: wheel; -1: none
    int gamepadAxis = -1;  // GamepadAxis, -1: none
    bool invert = false;   // gamepad Y axes report down as +
    // Units per second toward the raw value (and back to 0 for gravity);
    // for a mouse axis, sensitivity is the gain per pixel of motion.
    float sensitivity = 3;
    float gravity = 3;
    float deadZone = 0.19f;  // of a stick, 0..1
    bool snap = true;
    // Player preferences on top of the bindings (look sensitivity per
    // device, inverted look): the mouse motion and the stick are multiplied
    // by these; negative turns the axis round. Not read from the JSON.
    float mouseGain = 1;
    float gamepadGain = 1;
};

// One rebindable place of a control: a button, or one side of a key axis
// ("Horizontal" negative is move left). Keyboard slots take keys and mouse
// buttons; gamepad slots take gamepad buttons.
enum class BindingDevice { Keyboard, Gamepad };
struct BindingSlot {
    std::string action;  // a button's or an axis's name
    int side = 0;        // 0: a button; -1 / +1: an axis's negative / positive keys
    BindingDevice device = BindingDevice::Keyboard;
};

struct ButtonBinding {
    std::string name;
    std::vector<KeyCode> keys;
    std::vector<GamepadButton> gamepadButtons;
    int gamepadAxis = -1;  // a trigger used as a button (held above half way)
};

class InputManager final : public EngineService {
public:
    InputManager();
    ~InputManager() override;

    // The engine's input manager (created with the bindings of
    // content/input.json on first use).
    static InputManager& Get();
    static InputManager& Of(Engine& engine);

    // Bindings. Load replaces all of them; false (and one log line naming the
    // file and entry) when the JSON is bad, and nothing changes then.
    bool LoadBindings(std::string_view json, std::string_view label);
    const std::vector<AxisBinding>& Axes() const { return axes_; }
    const std::vector<ButtonBinding>& Buttons() const { return buttons_; }

    // Device reports (from the window's event loop or a script), committed at
    // the next frame's start.
    void ReportKey(KeyCode key, bool down);
    void ReportMouseMotion(float dx, float dy);
    void ReportMouseWheel(float dy);
    void ReportGamepadAxis(GamepadAxis axis, float value);  // -1..1 (triggers 0..1)
    void ReportGamepadButton(GamepadButton button, bool down);
    // Input scripts drive axes and buttons by name, as a keyboard would.
    void ScriptAxis(std::string_view name, float value);
    void ScriptButton(std::string_view name, bool held);
    // Plays a script from the current game time on (replacing any other).
    void PlayScript(std::shared_ptr<const InputScript> script);
    // Forgets every pressed key and scripted value (focus lost, tests).
    void ReleaseAll();
    // Play resumes from a panel: every key, mouse button and gamepad button
    // (a trigger used as one too) held now reads as not held, with no
    // "down", until it is let go once (see ButtonEdges). The button that
    // closed the panel (B, which is also crouch; A or Return on its button,
    // A also jump; Escape) does nothing in play for the frames it stays
    // down. Its release still reads as "up". Scripted buttons are left be.
    void IgnoreHeldUntilReleased();

    // Named queries. An unknown name reads 0 / false.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    // Keys and mouse buttons by code.
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    // Mouse motion of this frame, pixels (y up).
    Vector2 MouseDelta() const { return mouseDelta_; }

    // ---- rebinding (the settings screen) ----
    // What a slot holds now: its first key (KeyCode as int) or gamepad
    // button (GamepadButton as int); -1 when empty or unknown.
    int BoundTo(const BindingSlot& slot) const;
    // Puts `code` (a KeyCode, or a GamepadButton for gamepad slots) in the
    // slot's first place; false (nothing changes) for an unknown slot or a
    // code out of range. Axis sides have no gamepad slot.
    bool Rebind(const BindingSlot& slot, int code);
    // Another control that holds `code` on the same device, or "" when none:
    // a button's name, or an axis's name followed by " -" / " +".
    std::string BindingUser(const BindingSlot& slot, int code) const;
    // The first key (keyboard or mouse button) / gamepad button pressed in
    // this frame, or -1.
    int FirstKeyDown() const;
    int FirstGamepadButtonDown() const;
    bool GetGamepadButtonDown(GamepadButton button) const;
    float GamepadAxisValue(GamepadAxis axis) const;
    // The look preferences of one axis (see AxisBinding::mouseGain); false
    // when there is no such axis.
    bool SetSourceGains(std::string_view axis, float mouseGain, float gamepadGain);

    void FrameBegin() override;

private:
    struct AxisState {
        float raw = 0, smooth = 0, scripted = 0;
        bool hasScript = false;
    };
    int AxisIndex(std::string_view name) const;
    int ButtonIndex(std::string_view name) const;
    void ApplyDueScriptEvents();
    // Whether `pick` holds for any source of button binding `button`.
    template <class Pick>
    bool AnySource(int button, Pick pick) const;
    void UpdateAxis(const AxisBinding& b, AxisState& s, float dt);

    std::vector<AxisBinding> axes_;
    std::vector<ButtonBinding> buttons_;
    std::vector<AxisState> axisState_;
    std::vector<ButtonEdges> scriptedButtons_;  // one per button binding

    std::array<ButtonEdges, kKeyCodeCount> keys_{};
    std::array<ButtonEdges, std::size_t(GamepadButton::Count)> pad_{};
    std::array<float, std::size_t(GamepadAxis::Count)> padAxes_{};
    // Each axis as a button (a trigger bound to one: held above half way).
    std::array<ButtonEdges, std::size_t(GamepadAxis::Count)> padAxisPresses_{};
    Vector2 pendingMouse_{0.0f}, mouseDelta_{0.0f};
    float pendingWheel_ = 0, wheel_ = 0;

    std::shared_ptr<const InputScript> script_;
    std::size_t scriptNext_ = 0;
    double scriptStart_ = 0;
};

}  // namespace engine
