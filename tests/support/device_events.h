// Device events for a test, as the window's event loop hands them to the
// input devices: keys, pad buttons, the mouse and fingers go through the
// devices' own routing (the interface's pointer, the touch controls), one
// frame each. The window is the interface's screen, one unit a px.
#pragma once

#include "platform/render/input_devices.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"

class DeviceEvents {
public:
    using Type = engine::DeviceEvent::Type;

    explicit DeviceEvents(engine::Engine& engine) : engine_(engine), screen_(engine::UiScreen::Size()) {
        engine::InputDevices::Of(engine_).SetScreen(screen_, screen_);
    }
    // One event (code: SDL's key, button or pad button; at: window units,
    // or 0..1 of the window for a finger), then a frame.
    void Send(Type type, int code = 0, engine::Vector2 at = {}) {
        engine::DeviceEvent e;
        e.type = type;
        e.code = code;
        e.x = at.x;
        e.y = at.y;
        engine::InputDevices::Of(engine_).Handle(e);
        engine_.Run(1);
    }
    // Where an element's centre is in window units (top-left origin).
    engine::Vector2 WindowPoint(const engine::SceneObject& o) const {
        const engine::Vector2 c = o.GetComponent<engine::RectLayout>()->Rect().Centre();
        return {c.x, screen_.y - c.y};
    }
    engine::Vector2 Screen() const { return screen_; }

private:
    engine::Engine& engine_;
    engine::Vector2 screen_;
};
