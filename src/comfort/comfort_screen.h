// ComfortScreen: the comfort and accessibility screen, the same in the main
// menu and in the gameplay settings panel: pages for sound, view, controls,
// key bindings, captions and the display, a back button, and gamepad focus (d-pad or
// stick, A to use, B to go back). The component builds its panel under its
// own object at creation (hidden) and Show() opens it; a scene file only
// names the component, code calls AddComfortScreen. Every change goes
// straight to ComfortOptions (stored and applied at once).
//
// Rebinding: choosing a key or gamepad place waits for the next key, mouse
// button or gamepad button pressed (Escape or the gamepad's Back cancels),
// binds it, and names any other control that uses it too. Otherwise the
// pause key ("Pause": Escape, the pad's Start) closes the screen and goes
// back to what opened it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "comfort/comfort_settings.h"
#include "platform/core/math.h"
#include "platform/input/input_manager.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class Button;
class FocusNavigator;
class SceneObject;
class Slider;
class UiText;
}  // namespace engine

namespace comfort {

struct SettingRow;

class ComfortScreen : public engine::Component {
public:
    void Show();
    void Hide();
    bool IsShown() const;
    // Pages in order: 0 sound, 1 view, 2 controls, 3 keys, 4 captions,
    // 5 display.
    static constexpr int kPageCount = 6;
    void ShowPage(int page);
    // Starts waiting for the key or button of binding slot `index` (in the
    // order of ComfortOptions::Slots()).
    void BeginRebind(int index);
    bool Waiting() const { return waiting_ >= 0; }
    // Shown, waiting, or closed or answered in this frame: the press is the
    // screen's alone (Escape giving up a rebinding, Start bound to a slot,
    // the pause key going back one page), so the pause key's other users
    // leave it be.
    bool TakesPresses() const;
    // The last rebinding's message: "" or "Also used by: Jump".
    const std::string& ConflictText() const;
    engine::SceneObject* Panel() const { return panel_.Get(); }

    template <class V> void describe(V& v) {
        v.action("Show", &ComfortScreen::Show);
        v.action("Hide", &ComfortScreen::Hide);
    }

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    // One row's refresh: reads the current settings into its control.
    using Refresh = std::function<void()>;
    // Building, in steps: the frame (panel, title, tabs, pages, back), then
    // each page's rows from the table in the .cpp, the keys page its own way.
    void Build();
    void BuildFrame();
    void AddRow(engine::SceneObject& page, int row, const SettingRow& setting);
    void SliderRow(engine::SceneObject& page, int row, std::string name, float min, float max,
                   std::function<float()> get, std::function<void(float)> set, std::string (*format)(float));
    void ChoiceRow(engine::SceneObject& page, int row, std::string name, std::vector<std::string> choices,
                   std::function<int()> get, std::function<void(int)> set);
    void ResolutionRow(engine::SceneObject& page, int row);
    void BuildKeysPage(engine::SceneObject& keys);
    // Shows one sheet of the keys page's lines (round past the last).
    void ShowKeySheet(int sheet);
    void RefreshAll();
    void FinishRebind(int code);
    void ShowBindings();

    engine::Ref<engine::SceneObject> panel_;
    std::vector<engine::Ref<engine::SceneObject>> pages_;
    std::vector<engine::Ref<engine::UiText>> tabs_;
    std::vector<Refresh> refresh_;
    // The settings the rows last showed: a change made elsewhere (F11) is
    // shown at the next frame.
    ComfortSettings shown_;
    std::vector<engine::BindingSlot> slots_;
    std::vector<engine::Ref<engine::UiText>> slotLabels_;
    engine::Ref<engine::UiText> conflict_;
    // The keys page's sheets: each one's objects (heads, names, slots), the
    // one shown and the sheet button's label (none with one sheet).
    std::vector<std::vector<engine::Ref<engine::SceneObject>>> keySheets_;
    int keySheet_ = 0;
    engine::Ref<engine::UiText> keySheetLabel_;
    engine::Ref<engine::FocusNavigator> navigator_;
    std::string builtLanguage_;
    int waiting_ = -1;
    std::int64_t waitFrom_ = 0;      // frame of the click: its own press is not the answer
    std::int64_t navigatorFrom_ = -1;  // frame the focus may act again after a binding
    std::int64_t answeredFrame_ = -1;  // frame of the last press that ended a rebinding
};

// What a binding slot's key or gamepad button is called on screen: a key by
// what is printed on it, a mouse button by its place (in the current
// language), a pad button by its mark ("D←", "LT"); "—" for none.
std::string BindingLabel(const engine::InputManager& input, const engine::BindingSlot& slot);

// Adds a (hidden) comfort screen under `parent` and returns it.
ComfortScreen& AddComfortScreen(engine::SceneObject& parent);

// A labelled button in the screens' look, for panels built by code (the
// gameplay settings' way in); `label` receives its text element.
engine::Button& ComfortButton(engine::SceneObject& parent, const char* name, engine::Vector2 position,
                              engine::Vector2 size, engine::UiText** label);

}  // namespace comfort
