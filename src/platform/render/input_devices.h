// InputDevices: the window's keyboard, mouse, gamepads and touch screen, fed
// into the engine's input layers. Keys, mouse buttons (Mouse0 left, Mouse1
// right, Mouse2 middle), mouse motion and wheel, and the standard-layout
// gamepad go to the InputManager's Report* calls; the mouse and fingers are
// routed to the interface (UiPointer) in bottom-left screen px, and the
// fingers no control takes go to the touch controls. It also applies the
// VirtualInput cursor state (lock: relative mouse mode; visibility) and
// keeps which kind of device was used last (touch shows the touch controls).
// An EngineService the executable (or a test) adds; Attach(window) connects
// it to a window's SDL events, Handle() takes our own DeviceEvent directly.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/input/input_manager.h"
#include "platform/input/key_code.h"
#include "platform/scene/engine.h"

namespace engine {

class Window;

// One device event in SDL's own units, so that turning an SDL event into it
// is a plain copy (done inside input_devices.cpp) and everything after that
// can be tested without SDL.
struct DeviceEvent {
    enum class Type {
        KeyDown, KeyUp,          // code: SDL keycode; scancode: SDL scancode; repeat
        MouseDown, MouseUp,      // code: SDL button (1 left, 2 middle, 3 right, 4, 5); x, y
        MouseMotion,             // x, y (window units, top-left origin); dx, dy (y down)
        MouseWheel,              // dy: notches away from the user (+), already unflipped
        PadAxis,                 // code: SDL controller axis (0 left x ... 5 right trigger); value
        PadDown, PadUp,          // code: SDL controller button (0 A ... 14 d-pad right)
        PadRemoved,              // the last gamepad went away: its state is released
        FingerDown, FingerMotion, FingerUp,  // finger; x, y in 0..1 of the window, top-left origin
        FocusLost,               // held keys and buttons are let go
        // Not SDL's own: what the window did to the pointer. Captured: the
        // cursor lock was applied (value 1) or let go (0); SDL puts a
        // captured pointer at x, y (the window's centre). Resized: the
        // window's size is now x, y (window units).
        Captured, Resized,
    };
    Type type = Type::KeyDown;
    std::int32_t code = 0;
    std::int32_t scancode = 0;
    std::int32_t value = 0;  // a pad axis: -32768..32767 (triggers 0..32767)
    float x = 0, y = 0;
    float dx = 0, dy = 0;
    std::int64_t finger = 0;
    bool repeat = false;
};

enum class InputDeviceKind { None, Keyboard, Mouse, Gamepad, Touch };

class InputDevices final : public EngineService {
public:
    explicit InputDevices(Engine& engine);
    ~InputDevices() override;
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    static InputDevices& Of(Engine& engine);

    // Takes the SDL events of `window` (opening gamepads as they are plugged
    // in) and applies the cursor state to it each frame; nullptr detaches.
    // The window must outlive the attachment.
    void Attach(Window* window);

    // The window's size in its event units and its drawable size in px
    // (they differ on high-density screens). An attached window sets them
    // itself; tests set them by hand.
    void SetScreen(Vector2 windowSize, Vector2 drawableSize);
    // One event into the input layers (see the header's first lines).
    void Handle(const DeviceEvent& e);

    InputDeviceKind LastDevice() const { return last_; }
    // Where a window point lands on the interface: bottom-left px; and back.
    Vector2 ToInterface(Vector2 windowPoint) const;
    Vector2 ToWindow(Vector2 interfacePoint) const;
    Vector2 WindowSize() const { return windowSize_; }

    // For play tests through a real window (the debug query): a gamepad
    // made by SDL (its virtual joystick, standard layout), which arrives as
    // any plugged-in pad does; and fingers put into SDL's event queue, which
    // come back through the window's events. False when SDL refuses.
    bool AttachVirtualPad();
    bool SetVirtualPadButton(int button, bool down);
    bool SetVirtualPadAxis(int axis, int value);  // -32768..32767
    // `type`: 0 down, 1 motion, 2 up; x, y in window units.
    bool PushFinger(int type, std::int64_t finger, Vector2 windowPoint);

    // Our key for an SDL keycode; letter and digit keys whose character is
    // not Latin (a Cyrillic layout) fall back to the key's US position by
    // scancode, so W A S D work under every layout. KeyCode::None when the
    // key has no code of ours.
    static KeyCode KeyFromSdl(std::int32_t keycode, std::int32_t scancode);

    // Applies the cursor lock and visibility of the VirtualInput layer to
    // the attached window.
    void FrameBegin() override;

private:
    void Use(InputDeviceKind kind);
    void RouteFingerDown(std::int64_t finger, Vector2 at);
    void RouteFingerMove(std::int64_t finger, Vector2 at);
    void RouteFingerUp(std::int64_t finger, Vector2 at);
    void ReleaseHeld();
    void ReleasePad();
    void ApplyCursor(bool force);
    void DisconnectWindow();
    // Whether a motion event is the pointer's jump of a capture or a resize
    // (then it is no look); see pendingWarps_.
    bool IsWarp(const DeviceEvent& e);
    void ExpectWarp(Vector2 jump);

    Engine& engine_;
    Window* window_ = nullptr;
    SubscriptionId subscription_ = 0;
    struct Pads;  // open SDL game controllers (and the virtual one)
    std::unique_ptr<Pads> pads_;
    Vector2 windowSize_{1280.0f, 720.0f};
    Vector2 drawableSize_{1280.0f, 720.0f};
    InputDeviceKind last_ = InputDeviceKind::None;
    std::bitset<kKeyCodeCount> heldKeys_;
    std::bitset<std::size_t(GamepadButton::Count)> heldPad_;
    bool uiFingerHeld_ = false;      // one finger at a time drives the interface
    std::int64_t uiFinger_ = 0;
    bool cursorLocked_ = false, cursorVisible_ = true;  // as last applied to the window
    // The pointer's place as the last event put it (window units), whether
    // it is captured, and the jumps a capture or a resize may make SDL
    // report as motion (dx, dy in SDL's units, y down), each dropped once
    // when it comes; forgotten after kWarpFrames frames.
    Vector2 pointerAt_{0.0f};
    bool captured_ = false;
    std::vector<Vector2> pendingWarps_;
    int warpFramesLeft_ = 0;
};

}  // namespace engine
