/*
 * Translates SDL events into DeviceEvents and reports them to the input manager, the interface
 * pointer and the touch controls. Attach subscribes the translator, which feeds Handle; Handle
 * records what is held, notes the device last used and does the reporting. In the other direction,
 * FrameBegin passes the cursor state wanted by VirtualInput on to SDL. Capturing the cursor or
 * resizing the window can move the pointer without the player's hand, so both announce the jump in
 * advance and Handle drops the matching motion.
 */
#include "platform/render/input_devices.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/input/virtual_input.h"
#include "platform/render/window.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_pointer.h"

namespace engine {
namespace {

// Our gamepad layout is SDL's standard one, value for value, so axis and
// button numbers pass straight through.
static_assert(int(GamepadAxis::LeftX) == SDL_CONTROLLER_AXIS_LEFTX);
// A sample of the values is checked when compiling, not each one. Handle's casts from SDL numbers
// to GamepadAxis and GamepadButton rest on them.
static_assert(int(GamepadAxis::RightY) == SDL_CONTROLLER_AXIS_RIGHTY);
static_assert(int(GamepadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
static_assert(int(GamepadAxis::Count) == SDL_CONTROLLER_AXIS_MAX);
static_assert(int(GamepadButton::A) == SDL_CONTROLLER_BUTTON_A);
static_assert(int(GamepadButton::LeftStick) == SDL_CONTROLLER_BUTTON_LEFTSTICK);
static_assert(int(GamepadButton::RightShoulder) == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
static_assert(int(GamepadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

// A stick or trigger further out than this (of full travel) counts as the
// gamepad being used; below it, resting sticks drift and would hide the
// touch controls for nothing.
constexpr float kPadUseThreshold = 0.35f;

// A warp's motion arrives in the frame of the capture or resize, or the
// next (X11 answers late); SDL rounds the centre to whole units.
constexpr int kWarpFrames = 3;
// How far a motion may be from an expected jump on each axis, in window units, and still be taken
// for it. ExpectWarp also ignores jumps of up to twice this.
constexpr float kWarpSlack = 1.0f;

KeyCode Key(int code) { return KeyCode(code); }

}  // namespace

// The SDL state that DisconnectWindow has to undo: the opened controllers, the virtual joystick,
// and the subsystem if its start succeeded.
struct InputDevices::Pads {
    std::vector<SDL_GameController*> open;
    bool subsystem = false;
    SDL_Joystick* virtualPad = nullptr;  // our own handle on it
    // The device index that SDL wants for detaching; it has a meaning only while virtualPad is
    // set.
    int virtualIndex = -1;
};

InputDevices::InputDevices(Engine& engine) : engine_(engine), pads_(std::make_unique<Pads>()) {}

// Other services may be gone already: only the window and SDL are touched.
InputDevices::~InputDevices() { DisconnectWindow(); }

// Returns the engine's one instance, made on first use. The services that Handle and ApplyCursor
// work with are fetched before this one is added; their results are not needed here.
InputDevices& InputDevices::Of(Engine& engine) {
    if (auto* d = engine.GetService<InputDevices>()) return *d;
    InputManager::Of(engine);
    VirtualInput::Of(engine);
    UiPointer::Of(engine);
    return engine.AddService(std::make_unique<InputDevices>(engine));
}

KeyCode InputDevices::KeyFromSdl(std::int32_t keycode, std::int32_t scancode) {
    // Printable keys and the control characters we name share ASCII codes
    // with SDL (letters arrive lower case).
    if (keycode >= 8 && keycode < 128) return Key(keycode);
    // SDL gives keys without a character a code with a high bit set, far above 127, so they need
    // this table and the ranges after it.
    switch (keycode) {
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_INSERT: return Key(277);
        case SDLK_HOME: return Key(278);
        case SDLK_END: return Key(279);
        case SDLK_PAGEUP: return Key(280);
        case SDLK_PAGEDOWN: return Key(281);
        case SDLK_CAPSLOCK: return Key(301);
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_LALT: return KeyCode::LeftAlt;
        // The keypad: digits 256..265, then . / * - + enter =.
        case SDLK_KP_0: return Key(256);
        case SDLK_KP_PERIOD: return Key(266);
        case SDLK_KP_DIVIDE: return Key(267);
        case SDLK_KP_MULTIPLY: return Key(268);
        case SDLK_KP_MINUS: return Key(269);
        case SDLK_KP_PLUS: return Key(270);
        case SDLK_KP_ENTER: return Key(271);
        case SDLK_KP_EQUALS: return Key(272);
        default: break;
    }
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return Key(int(KeyCode::F1) + (keycode - SDLK_F1));
    // SDL numbers the keypad 1 to 9 and then 0, which is why 0 has its own case above. Keypad 7
    // gives 257 + 6 = 263.
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return Key(257 + (keycode - SDLK_KP_1));
    // A character key of another alphabet: the letter or digit at that
    // place on a US keyboard.
    if (!(keycode & SDLK_SCANCODE_MASK)) {
        // On a Russian layout the key at the US A sends a Cyrillic letter, but its scancode is
        // still SDL_SCANCODE_A, so it gives KeyCode::A. The row of digits runs 1 to 9 and then 0
        // here as well.
        if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return Key(int(KeyCode::A) + (scancode - SDL_SCANCODE_A));
        if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return Key('1' + (scancode - SDL_SCANCODE_1));
        if (scancode == SDL_SCANCODE_0) return Key('0');
    }
    return KeyCode::None;
}

// Unsubscribes first, so that nothing done here comes back through the handler, and stops the
// subsystem only after its handles are closed. It reports no releases, because the destructor may
// run after the input services have gone; Attach does that itself. Does nothing when no window is
// attached.
void InputDevices::DisconnectWindow() {
    if (!window_) return;
    window_->Events().Unsubscribe(subscription_);
    for (SDL_GameController* pad : pads_->open) SDL_GameControllerClose(pad);
    pads_->open.clear();
    if (pads_->virtualPad) {
        SDL_JoystickClose(pads_->virtualPad);
        SDL_JoystickDetachVirtual(pads_->virtualIndex);
        pads_->virtualPad = nullptr;
    }
    // Give the system its cursor back.
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    if (pads_->subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pads_->subsystem = false;
    window_ = nullptr;
}

// Replaces the current window, if there is one; null only detaches.
void InputDevices::Attach(Window* window) {
    if (window_) {
        DisconnectWindow();
        // The old window's controllers are closed by now and will send no release events, so their
        // buttons and axes are let go here.
        ReleasePad();
    }
    window_ = window;
    if (!window_) return;
    // Controllers present now arrive as "added" events, like later ones.
    pads_->subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!pads_->subsystem) LogWarning("input: no gamepad support: ", SDL_GetError());
    // Records the size before any event arrives, so that the first one is not mistaken for a
    // resize.
    SetScreen({float(window_->Width()), float(window_->Height())},
              {float(window_->DrawableWidth()), float(window_->DrawableHeight())});
    // Forced, because SDL's cursor may differ from the remembered state: DisconnectWindow hands it
    // back without changing that state.
    ApplyCursor(true);
    // Cases that break go on to the size check and Handle; cases that return are finished or of no
    // interest. An event that returns here therefore does not refresh the screen size either.
    subscription_ = window_->Events().Subscribe([this](const SDL_Event& s) {
        DeviceEvent e;
        using T = DeviceEvent::Type;
        switch (s.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                e.type = s.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp;
                e.code = s.key.keysym.sym;
                e.scancode = s.key.keysym.scancode;
                e.repeat = s.key.repeat != 0;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (s.button.which == SDL_TOUCH_MOUSEID) return;  // SDL's copy of a finger
                e.type = s.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp;
                e.code = s.button.button;
                e.x = float(s.button.x);
                e.y = float(s.button.y);
                break;
            case SDL_MOUSEMOTION:
                if (s.motion.which == SDL_TOUCH_MOUSEID) return;
                e.type = T::MouseMotion;
                e.x = float(s.motion.x);
                e.y = float(s.motion.y);
                e.dx = float(s.motion.xrel);
                e.dy = float(s.motion.yrel);
                break;
            case SDL_MOUSEWHEEL:
                if (s.wheel.which == SDL_TOUCH_MOUSEID) return;
                e.type = T::MouseWheel;
                // A flipped wheel (natural scrolling) arrives with its sign reversed; turning it
                // back gives the same sign for the same turn. preciseY keeps the fractions of
                // smooth wheels.
                e.dy = s.wheel.preciseY * (s.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // For an added controller, which is a device index; for a removed one it is an
                // instance id, so the removal below compares ids instead.
                if (SDL_GameController* pad = SDL_GameControllerOpen(s.cdevice.which)) {
                    pads_->open.push_back(pad);
                    const char* name = SDL_GameControllerName(pad);
                    LogInfo("input: gamepad ", name ? name : "(unnamed)");
                }
                return;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto& open = pads_->open;
                for (auto it = open.begin(); it != open.end(); ++it)
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == s.cdevice.which) {
                        SDL_GameControllerClose(*it);
                        open.erase(it);
                        break;
                    }
                // The pads share one set of held buttons and axes, so the release waits until the
                // last pad has gone.
                if (!open.empty()) return;
                e.type = T::PadRemoved;
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                // The event does not say which pad it came from: all open pads act as one gamepad.
                e.type = T::PadAxis;
                e.code = s.caxis.axis;
                e.value = s.caxis.value;
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                e.type = s.type == SDL_CONTROLLERBUTTONDOWN ? T::PadDown : T::PadUp;
                e.code = s.cbutton.button;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                e.type = s.type == SDL_FINGERDOWN ? T::FingerDown : s.type == SDL_FINGERUP ? T::FingerUp : T::FingerMotion;
                e.finger = std::int64_t(s.tfinger.fingerId);
                // Fractions of the window from its top-left corner, not window units like the
                // mouse's; Handle scales them to the drawable.
                e.x = s.tfinger.x;
                e.y = s.tfinger.y;
                break;
            case SDL_WINDOWEVENT:
                // The game's attention, for whoever pauses on it.
                if (s.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || s.window.event == SDL_WINDOWEVENT_RESTORED)
                    Application::ReportFocus(true);
                if (s.window.event == SDL_WINDOWEVENT_MINIMIZED) Application::ReportFocus(false);
                if (s.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
                Application::ReportFocus(false);
                e.type = T::FocusLost;
                break;
            case SDL_APP_WILLENTERBACKGROUND: Application::ReportFocus(false); return;
            case SDL_APP_DIDENTERFOREGROUND: Application::ReportFocus(true); return;
            default: return;
        }
        // SDL's own resize event has returned above, so the size is compared before each event
        // that is passed on. A resize is thus known before the motion it causes is handled.
        const Vector2 size(float(window_->Width()), float(window_->Height()));
        if (size != windowSize_ && size.x > 0 && size.y > 0) {
            DeviceEvent resized;
            resized.type = T::Resized;
            resized.x = size.x;
            resized.y = size.y;
            // Must come before SetScreen, because Handle works out the shift from the old
            // windowSize_.
            Handle(resized);
        }
        SetScreen(size, {float(window_->DrawableWidth()), float(window_->DrawableHeight())});
        // Hit tests between frames must see a resize at once.
        UiScreen::SetSize(drawableSize_);
        Handle(e);
    });
}

// A size with a zero side, as a minimised window may report, is ignored: the last usable one
// stays, since the conversions below divide by these values.
void InputDevices::SetScreen(Vector2 windowSize, Vector2 drawableSize) {
    if (windowSize.x > 0 && windowSize.y > 0) windowSize_ = windowSize;
    if (drawableSize.x > 0 && drawableSize.y > 0) drawableSize_ = drawableSize;
}

// From window units with y down to drawable pixels with y up. With a window of 800 x 600 and a
// drawable of 1600 x 1200, (100, 50) becomes (200, 1200 - 100) = (200, 1100).
Vector2 InputDevices::ToInterface(Vector2 p) const {
    const Vector2 k = drawableSize_ / windowSize_;
    return {p.x * k.x, drawableSize_.y - p.y * k.y};
}

// The inverse of ToInterface: with the same sizes, (200, 1100) gives (100, (1200 - 1100) / 2) =
// (100, 50) again.
Vector2 InputDevices::ToWindow(Vector2 p) const {
    const Vector2 k = windowSize_ / drawableSize_;
    return {p.x * k.x, (drawableSize_.y - p.y) * k.y};
}

// Needs a window and a working gamepad subsystem; a second call keeps the pad already there. What
// is set on the pad comes back from SDL as controller events, so it takes the same path as a real
// one.
bool InputDevices::AttachVirtualPad() {
    if (!window_ || !pads_->subsystem) return false;
    if (pads_->virtualPad) return true;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) {
        LogWarning("input: no virtual gamepad: ", SDL_GetError());
        return false;
    }
    pads_->virtualIndex = index;
    pads_->virtualPad = SDL_JoystickOpen(index);
    return pads_->virtualPad != nullptr;
}

bool InputDevices::SetVirtualPadButton(int button, bool down) {
    return pads_->virtualPad && SDL_JoystickSetVirtualButton(pads_->virtualPad, button, down ? 1 : 0) == 0;
}

// Clamped before the narrowing: 40000 becomes 32767, where the bare cast would wrap to -25536.
bool InputDevices::SetVirtualPadAxis(int axis, int value) {
    return pads_->virtualPad &&
           SDL_JoystickSetVirtualAxis(pads_->virtualPad, axis, Sint16(std::clamp(value, -32768, 32767))) == 0;
}

// Queues a finger event: type 0 is down, 1 is motion and anything else is up. p is in window units
// and is divided into the fractions SDL uses. The finger takes effect when the queue is next read,
// not during this call.
bool InputDevices::PushFinger(int type, std::int64_t finger, Vector2 p) {
    if (!window_) return false;
    SDL_Event e{};
    e.type = type == 0 ? SDL_FINGERDOWN : type == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = p.x / windowSize_.x;
    e.tfinger.y = p.y / windowSize_.y;
    e.tfinger.pressure = type == 2 ? 0.0f : 1.0f;
    return SDL_PushEvent(&e) == 1;
}

// Use of another device turns touch off, so callers must first discard what is no real use, such
// as stick drift or a pointer jump.
void InputDevices::Use(InputDeviceKind kind) {
    last_ = kind;
    TouchControls::SetTouchInUse(kind == InputDeviceKind::Touch);
}

void InputDevices::Handle(const DeviceEvent& e) {
    using T = DeviceEvent::Type;
    InputManager& input = InputManager::Of(engine_);
    UiPointer& pointer = UiPointer::Of(engine_);
    // A locked cursor has no place on screen: the mouse only turns the view.
    const bool pointerFree = !VirtualInput::Of(engine_).CursorLocked();
    switch (e.type) {
        case T::KeyDown:
        case T::KeyUp: {
            // The system's repeats of a held key are dropped: the key has been reported down
            // already, and the game sees one press.
            if (e.repeat) return;
            const KeyCode key = KeyFromSdl(e.code, e.scancode);
            if (key == KeyCode::None) return;
            const bool down = e.type == T::KeyDown;
            Use(InputDeviceKind::Keyboard);
            // Remembered so that ReleaseHeld can let go of exactly what this class reported. Mouse
            // buttons are kept in the same set.
            heldKeys_[std::size_t(key)] = down;
            input.ReportKey(key, down);
            return;
        }
        case T::MouseDown:
        case T::MouseUp: {
            // SDL: 1 left, 2 middle, 3 right, 4 and 5 the side buttons.
            static constexpr int kButtons[] = {0, int(KeyCode::Mouse0), int(KeyCode::Mouse2), int(KeyCode::Mouse1),
                                               int(KeyCode::Mouse2) + 1, int(KeyCode::Mouse2) + 2};
            // The table starts with an unused 0 so that SDL's numbers, which count from 1, index
            // it directly.
            if (e.code < 1 || e.code > 5) return;
            const KeyCode key = KeyCode(kButtons[e.code]);
            const bool down = e.type == T::MouseDown;
            Use(InputDeviceKind::Mouse);
            heldKeys_[std::size_t(key)] = down;
            input.ReportKey(key, down);
            pointerAt_ = {e.x, e.y};
            if (key == KeyCode::Mouse0 && pointerFree) {
                const Vector2 at = ToInterface({e.x, e.y});
                if (down) pointer.Down(at);
                else pointer.Up(at);
            }
            return;
        }
        case T::MouseMotion:
            // Tested before anything is reported, or the jump would swing the view and count as
            // use of the mouse.
            if (IsWarp(e)) return;
            pointerAt_ = {e.x, e.y};
            // The position is still stored, because ExpectWarp's jump is measured from it, but a
            // motion of nothing is not use.
            if (e.dx == 0 && e.dy == 0) return;
            Use(InputDeviceKind::Mouse);
            input.ReportMouseMotion(e.dx, -e.dy);  // the axes' y is up
            if (pointerFree) pointer.Move(ToInterface({e.x, e.y}));
            return;
        case T::MouseWheel:
            Use(InputDeviceKind::Mouse);
            input.ReportMouseWheel(e.dy);
            return;
        case T::PadAxis: {
            if (e.code < 0 || e.code >= int(GamepadAxis::Count)) return;
            // SDL's range is uneven: -32768 / 32767 falls just below -1, hence the clamp. The
            // threshold decides only whether the pad counts as used; smaller values are reported
            // too.
            const float v = std::clamp(float(e.value) / 32767.0f, -1.0f, 1.0f);
            if (std::fabs(v) > kPadUseThreshold) Use(InputDeviceKind::Gamepad);
            input.ReportGamepadAxis(GamepadAxis(e.code), v);
            return;
        }
        case T::PadDown:
        case T::PadUp: {
            if (e.code < 0 || e.code >= int(GamepadButton::Count)) return;  // paddles, touchpad
            const bool down = e.type == T::PadDown;
            Use(InputDeviceKind::Gamepad);
            heldPad_[std::size_t(e.code)] = down;
            input.ReportGamepadButton(GamepadButton(e.code), down);
            return;
        }
        case T::PadRemoved: ReleasePad(); return;
        case T::FingerDown:
        case T::FingerMotion:
        case T::FingerUp: {
            Use(InputDeviceKind::Touch);
            // Turns the fraction over as well, since the interface's y is up: 0.25 from the top of
            // a drawable 1200 high is y = 900.
            const Vector2 at(e.x * drawableSize_.x, (1 - e.y) * drawableSize_.y);
            if (e.type == T::FingerDown) RouteFingerDown(e.finger, at);
            else if (e.type == T::FingerMotion) RouteFingerMove(e.finger, at);
            else RouteFingerUp(e.finger, at);
            return;
        }
        case T::FocusLost: ReleaseHeld(); return;
        case T::Captured: {
            // SDL centres the pointer it captures; where it reports that
            // jump as motion, it is no look.
            captured_ = e.value != 0;
            if (!captured_) return;
            // The jump runs from the last known position to the centre: a pointer at (700, 100) in
            // a window of 800 x 600 goes to (400, 300), so (-300, 200) is expected.
            ExpectWarp(Vector2(e.x, e.y) - pointerAt_);
            pointerAt_ = {e.x, e.y};
            return;
        }
        case T::Resized: {
            // A captured pointer is kept at the centre, which moves by half
            // the size's change; that move may come as motion either way.
            const Vector2 shift = (Vector2(e.x, e.y) - windowSize_) * 0.5f;
            // Only after the shift is taken from the old size. Going from 800 to 1000 wide gives a
            // shift of 100, so motions of both +100 and -100 are expected.
            SetScreen({e.x, e.y}, drawableSize_);
            if (!captured_) return;
            ExpectWarp(shift);
            ExpectWarp(-shift);
            pointerAt_ += shift;
            return;
        }
    }
}

void InputDevices::ExpectWarp(Vector2 jump) {
    // No jump, or one as small as a real nudge of the mouse: nothing to drop.
    if (std::fabs(jump.x) <= 2 * kWarpSlack && std::fabs(jump.y) <= 2 * kWarpSlack) return;
    pendingWarps_.push_back(jump);
    // Restarts the wait for all pending jumps, the earlier ones included.
    warpFramesLeft_ = kWarpFrames;
}

// Both axes must match the same expected jump: for (-300, 200), a motion of (-299, 200) is dropped
// and one of (-290, 200) counts as real. A match also stores the new position.
bool InputDevices::IsWarp(const DeviceEvent& e) {
    const bool warp = std::any_of(pendingWarps_.begin(), pendingWarps_.end(), [&](Vector2 jump) {
        return std::fabs(e.dx - jump.x) <= kWarpSlack && std::fabs(e.dy - jump.y) <= kWarpSlack;
    });
    if (!warp) return false;
    pendingWarps_.clear();  // one jump: the other direction of a resize's is not coming
    pointerAt_ = {e.x, e.y};
    return true;
}

void InputDevices::RouteFingerDown(std::int64_t finger, Vector2 at) {
    // A usable control under the finger takes it first (one finger at a
    // time drives the interface); any other finger goes to the touch
    // controls, so the thumbs can move and look while a third taps.
    UiPointer& pointer = UiPointer::Of(engine_);
    if (!uiFingerHeld_) {
        SceneObject* hit = pointer.HitTest(at);
        // The hit may be a part of a control, such as the label of a button, so its parents are
        // searched as well.
        const Selectable* control = hit ? hit->GetComponentInParent<Selectable>() : nullptr;
        if (control && control->Usable()) {
            uiFingerHeld_ = true;
            uiFinger_ = finger;
            pointer.Down(at);
            return;
        }
    }
    for (TouchControls* t : TouchControls::Enabled())
        if (t->FingerDown(finger, at)) return;
}

// The finger that pressed a control stays with the interface until it lifts, even after sliding
// off. Other moves go to every enabled touch control, because which of them took the finger is not
// recorded here.
void InputDevices::RouteFingerMove(std::int64_t finger, Vector2 at) {
    if (uiFingerHeld_ && finger == uiFinger_) {
        UiPointer::Of(engine_).Move(at);
        return;
    }
    for (TouchControls* t : TouchControls::Enabled()) t->FingerMove(finger, at);
}

void InputDevices::RouteFingerUp(std::int64_t finger, Vector2 at) {
    if (uiFingerHeld_ && finger == uiFinger_) {
        uiFingerHeld_ = false;
        UiPointer::Of(engine_).Up(at);
        return;
    }
    for (TouchControls* t : TouchControls::Enabled()) t->FingerUp(finger);
}

// Buttons are released only if this class reported them down; axes have no such record, so all are
// set to 0.
void InputDevices::ReleasePad() {
    InputManager& input = InputManager::Of(engine_);
    for (std::size_t b = 0; b < heldPad_.size(); ++b)
        if (heldPad_[b]) input.ReportGamepadButton(GamepadButton(b), false);
    heldPad_.reset();
    for (int a = 0; a < int(GamepadAxis::Count); ++a) input.ReportGamepadAxis(GamepadAxis(a), 0);
}

void InputDevices::ReleaseHeld() {
    // Keys released while the window had no focus never arrive: let go of
    // everything this device layer holds (scripted input stays).
    InputManager& input = InputManager::Of(engine_);
    for (std::size_t k = 0; k < heldKeys_.size(); ++k)
        if (heldKeys_[k]) input.ReportKey(KeyCode(int(k)), false);
    heldKeys_.reset();
    ReleasePad();
    if (uiFingerHeld_) {
        uiFingerHeld_ = false;
        UiPointer::Of(engine_).Up({-1e9f, -1e9f});  // far away: no click
    }
    // The fingers may lift unseen while the window has no focus, so the touch controls are made to
    // let go too.
    for (TouchControls* t : TouchControls::Enabled()) t->ReleaseAll();
}

// SDL is called only when the wanted state differs from the one last applied, or when forced. Lock
// and visibility are compared separately, as either can change alone.
void InputDevices::ApplyCursor(bool force) {
    if (!window_) return;
    const VirtualInput& layer = VirtualInput::Of(engine_);
    if (force || layer.CursorLocked() != cursorLocked_) {
        cursorLocked_ = layer.CursorLocked();
        // Relative mode: the cursor stays put and hidden, motion keeps coming.
        SDL_SetRelativeMouseMode(cursorLocked_ ? SDL_TRUE : SDL_FALSE);
        DeviceEvent captured;
        captured.type = DeviceEvent::Type::Captured;
        captured.value = cursorLocked_ ? 1 : 0;
        // The division drops the fraction: a width of 801 gives 400, and kWarpSlack absorbs the
        // difference from SDL's own centre.
        captured.x = float(window_->Width() / 2);
        captured.y = float(window_->Height() / 2);
        Handle(captured);
    }
    if (force || layer.CursorVisible() != cursorVisible_) {
        cursorVisible_ = layer.CursorVisible();
        SDL_ShowCursor(cursorVisible_ ? SDL_ENABLE : SDL_DISABLE);
    }
}

void InputDevices::FrameBegin() {
    // Counted down before ApplyCursor, so that a jump expected by a capture in this very call
    // keeps its full three frames. Expectations that found no motion are dropped, or a later real
    // movement of that size would be lost.
    if (warpFramesLeft_ > 0 && --warpFramesLeft_ == 0) pendingWarps_.clear();
    ApplyCursor(false);
}

}  // namespace engine
