/*
 * Keeps axes and buttons set by name from code and merges them with the named input whenever one
 * is read. Setters announce themselves through an InputTap, then create or update an entry found
 * by linear search. Axis values can be read at once, whereas button reports go through the edges
 * that FrameBegin commits. A set axis replaces the named one; a button is combined with it by OR.
 */
#include "platform/input/virtual_input.h"

#include "platform/input/input_manager.h"
#include "platform/input/input_tap.h"

namespace engine {

VirtualInput& VirtualInput::Of(Engine& engine) {
    if (auto* v = engine.GetService<VirtualInput>()) return *v;
    InputManager::Of(engine);  // the named input commits first each frame
    return engine.AddService(std::make_unique<VirtualInput>());
}

VirtualInput& VirtualInput::Get() { return CachedService<VirtualInput>(); }

void VirtualInput::SetVirtualAxis(std::string_view name, float value) {
    // Named so that it lives until return; a temporary would end here and nested calls would be
    // heard as outermost.
    InputTap tap({InputOp::VirtualAxis, 0, value, 0, name});
    for (Axis& a : axes_)
        if (a.name == name) {
            a.value = value;
            a.set = true;
            return;
        }
    axes_.push_back({std::string(name), value, true});
}

void VirtualInput::ClearVirtualAxis(std::string_view name) {
    InputTap tap({InputOp::ClearVirtualAxis, 0, 0, 0, name});
    // The entry stays in the list with its old value; FindAxis skips it until it is set again.
    for (Axis& a : axes_)
        if (a.name == name) a.set = false;
}

void VirtualInput::SetVirtualButton(std::string_view name, bool held) {
    InputTap tap({InputOp::VirtualButton, 0, held ? 1.0f : 0.0f, 0, name});
    Button* b = nullptr;
    for (Button& x : buttons_)
        if (x.name == name) b = &x;
    if (!b) {
        buttons_.push_back({std::string(name)});
        // Taken after push_back, which may move the whole vector.
        b = &buttons_.back();
    }
    b->edges.Report(held);
}

void VirtualInput::FrameBegin() {
    for (Button& b : buttons_) b.edges.Commit();
}

// Axes and buttons are left as they are, so a set axis stays in force across scenes until cleared.
void VirtualInput::SceneUnloaded() {
    cursorLocked_ = false;
    cursorVisible_ = true;
    gamePaused_ = false;
}

const VirtualInput::Axis* VirtualInput::FindAxis(std::string_view name) const {
    for (const Axis& a : axes_)
        if (a.set && a.name == name) return &a;
    return nullptr;
}

const VirtualInput::Button* VirtualInput::FindButton(std::string_view name) const {
    for (const Button& b : buttons_)
        if (b.name == name) return &b;
    return nullptr;
}

float VirtualInput::GetAxis(std::string_view name) const {
    // A set axis wins even at 0, hiding the device's value until ClearVirtualAxis is called.
    if (const Axis* a = FindAxis(name)) return a->value;
    return InputManager::Get().GetAxis(name);
}

float VirtualInput::GetAxisRaw(std::string_view name) const {
    if (const Axis* a = FindAxis(name)) return a->value;
    return InputManager::Get().GetAxisRaw(name);
}

bool VirtualInput::GetButton(std::string_view name) const {
    const Button* b = FindButton(name);
    // Releasing the virtual button does not end a hold on the named one, and the reverse.
    return (b && b->edges.held) || InputManager::Get().GetButton(name);
}

bool VirtualInput::GetButtonDown(std::string_view name) const {
    const Button* b = FindButton(name);
    return (b && b->edges.down) || InputManager::Get().GetButtonDown(name);
}

bool VirtualInput::GetButtonUp(std::string_view name) const {
    const Button* b = FindButton(name);
    return (b && b->edges.up) || InputManager::Get().GetButtonUp(name);
}

}  // namespace engine
