// InputManager's rebinding and look-preference operations: the settings
// screen moves single keys and gamepad buttons between controls, and the
// player's look preferences scale the mouse and stick sources of an axis.
#include <string>

#include "platform/input/input_manager.h"

namespace engine {
namespace {

// Key codes start at 1 here, but gamepad code 0 is valid, being GamepadButton::A. That is why the
// empty result in these methods is -1 and not 0.
bool ValidKey(int code) { return code > 0 && code < kKeyCodeCount; }
bool ValidPad(int code) { return code >= 0 && code < int(GamepadButton::Count); }

}  // namespace

int InputManager::BoundTo(const BindingSlot& slot) const {
    if (slot.side == 0) {
        const int i = ButtonIndex(slot.action);
        if (i < 0) return -1;
        const ButtonBinding& b = buttons_[std::size_t(i)];
        if (slot.device == BindingDevice::Keyboard) return b.keys.empty() ? -1 : int(b.keys.front());
        return b.gamepadButtons.empty() ? -1 : int(b.gamepadButtons.front());
    }
    const int i = AxisIndex(slot.action);
    if (i < 0 || slot.device != BindingDevice::Keyboard) return -1;
    const AxisBinding& a = axes_[std::size_t(i)];
    const KeyCode k = (slot.side > 0 ? a.positive : a.negative)[0];
    return k == KeyCode::None ? -1 : int(k);
}

// Replaces the first place and keeps the others: keys {x, y} rebound to z become {z, y}. It does
// not look for other controls using the code; BindingUser answers that. Button queries read the
// bindings directly, so a key pressed in this frame counts as "down" for its new button at once,
// while an axis follows at the next FrameBegin.
bool InputManager::Rebind(const BindingSlot& slot, int code) {
    const bool keyboard = slot.device == BindingDevice::Keyboard;
    if (keyboard ? !ValidKey(code) : !ValidPad(code)) return false;
    if (slot.side == 0) {
        const int i = ButtonIndex(slot.action);
        if (i < 0) return false;
        ButtonBinding& b = buttons_[std::size_t(i)];
        if (keyboard) {
            if (b.keys.empty()) b.keys.push_back(KeyCode(code));
            else b.keys.front() = KeyCode(code);
        } else {
            if (b.gamepadButtons.empty()) b.gamepadButtons.push_back(GamepadButton(code));
            else b.gamepadButtons.front() = GamepadButton(code);
        }
        return true;
    }
    const int i = AxisIndex(slot.action);
    if (i < 0 || !keyboard) return false;
    AxisBinding& a = axes_[std::size_t(i)];
    (slot.side > 0 ? a.positive : a.negative)[0] = KeyCode(code);
    return true;
}

std::string InputManager::BindingUser(const BindingSlot& slot, int code) const {
    const bool keyboard = slot.device == BindingDevice::Keyboard;
    for (const ButtonBinding& b : buttons_) {
        // The slot's own button is passed over with all its keys. An axis slot has a side other
        // than 0, so a button that happens to share its name is still searched.
        if (slot.side == 0 && b.name == slot.action) continue;
        if (keyboard) {
            for (KeyCode k : b.keys)
                if (int(k) == code) return b.name;
        } else {
            for (GamepadButton g : b.gamepadButtons)
                if (int(g) == code) return b.name;
        }
    }
    if (!keyboard) return {};
    for (const AxisBinding& a : axes_) {
        for (int side : {-1, 1}) {
            // Skips one side, not the whole axis, so a key already used for the opposite direction
            // is reported, as "Horizontal -" for example.
            if (a.name == slot.action && side == slot.side) continue;
            for (KeyCode k : side > 0 ? a.positive : a.negative)
                if (k != KeyCode::None && int(k) == code) return a.name + (side > 0 ? " +" : " -");
        }
    }
    return {};
}

// When several keys went down in the same frame the lowest code wins, not the earliest press.
int InputManager::FirstKeyDown() const {
    for (int k = 1; k < kKeyCodeCount; ++k)
        if (keys_[std::size_t(k)].down) return k;
    return -1;
}

// Looks at real buttons only; a trigger pulled past half way is kept in padAxisPresses_ and is not
// found here.
int InputManager::FirstGamepadButtonDown() const {
    for (std::size_t b = 0; b < pad_.size(); ++b)
        if (pad_[b].down) return int(b);
    return -1;
}

bool InputManager::GetGamepadButtonDown(GamepadButton button) const {
    return button < GamepadButton::Count && pad_[std::size_t(button)].down;
}

// The last reported value, clamped but without dead zone, inversion or gain.
float InputManager::GamepadAxisValue(GamepadAxis axis) const {
    return axis < GamepadAxis::Count ? padAxes_[std::size_t(axis)] : 0.0f;
}

// UpdateAxis applies the gains from the next FrameBegin on. They live in the binding, so a later
// LoadBindings sets them back to 1.
bool InputManager::SetSourceGains(std::string_view axis, float mouseGain, float gamepadGain) {
    const int i = AxisIndex(axis);
    if (i < 0) return false;
    axes_[std::size_t(i)].mouseGain = mouseGain;
    axes_[std::size_t(i)].gamepadGain = gamepadGain;
    return true;
}

}  // namespace engine
