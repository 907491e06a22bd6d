// ComfortOptions: the engine's live comfort settings. Made by the game's
// set-up (Of), it reads the stored settings and key bindings, and applies
// what belongs to the engine as a whole: the mixer groups' volumes, the look
// gains and inverted look of the input axes, the renderer's brightness and
// the player's rebound controls, the display settings (window mode,
// resolution, vsync, frame cap, render scale, counter) and the window's
// place, kept as the player moves it. What belongs to a scene (the camera's field
// of view, head bob, hold or toggle, captions) is applied by the scene's own
// components, which follow Changed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "comfort/comfort_settings.h"
#include "platform/core/event.h"
#include "platform/input/input_manager.h"
#include "platform/scene/engine.h"

namespace engine {
class Window;
}

namespace comfort {

class ComfortOptions final : public engine::EngineService {
public:
    // Loads the stored settings and bindings of the shared preference store
    // and applies them to `engine`.
    explicit ComfortOptions(engine::Engine& engine);
    ~ComfortOptions() override;

    static ComfortOptions& Of(engine::Engine& engine);

    const ComfortSettings& Settings() const { return settings_; }
    // Clamps, stores and applies the new settings, then raises Changed.
    void Set(ComfortSettings settings);
    engine::Event<> Changed;

    // The look sensitivity of the mouse: the value stored under
    // "Sensitivity" (1 when none). Setting it stores it there; a gameplay
    // scene's sensitivity slider follows through Changed.
    static float MouseSensitivity();
    void SetMouseSensitivity(float value);

    // ---- rebinding ----
    // Every rebindable place: each button's first key and first gamepad
    // button, then each side of the axes that have keys.
    std::vector<engine::BindingSlot> Slots() const;
    // Binds the slot to `code` and stores every binding. The result names
    // another control that uses the same key or button ("" when none); the
    // binding is made either way, the other control keeps it too.
    std::string Rebind(const engine::BindingSlot& slot, int code);
    // Whether the slot may take `code` (Rebind and the stored bindings make
    // no other). Pause keeps a key that is not how the interface is used:
    // never the left mouse button, Return or the pad's A (a click, the menus'
    // confirm). Bound there, each click on a control would pause, and the
    // comfort screen that could undo it would close on the very press that
    // chooses anything on it.
    static bool Takes(const engine::BindingSlot& slot, int code);
    // The player's bindings as stored ("Comfort.Bindings"): one slot a line,
    // "action<TAB>side<TAB>device<TAB>code".
    void StoreBindings() const;
    // Rebinds what the store holds; lines naming no known slot, or a code out
    // of range, are skipped with one warning.
    void RestoreBindings();

    // Keeps the window's place and size while windowed (see FrameBegin),
    // and listens to the window's F11 (see SwitchFullscreen).
    void FrameBegin() override;
    // F11: borderless fullscreen from a window, a window from either
    // fullscreen; stored and applied as the display page's choice is.
    void SwitchFullscreen();

private:
    void Apply();
    void ListenToTheWindow();
    void Store();  // settings_ into the preference store (see there for the window's geometry)
    int framesSinceGeometry_ = 0;
    std::optional<std::array<int, 4>> opened_;  // the window's x, y, width, height as first seen
    bool playerPlaced_ = false;                 // moved or sized by the player since
    engine::Window* keyWindow_ = nullptr;  // whose F11 we listen to
    engine::SubscriptionId fullscreenKey_ = 0;

    engine::Engine& engine_;
    ComfortSettings settings_;
    ComfortSettings stored_;  // as loaded: the window's stored place and size
};

}  // namespace comfort
