#include "comfort/comfort_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "comfort/comfort_options.h"
#include "game/interface_look.h"
#include "localization/localization_controller.h"
#include "platform/input/virtual_input.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_navigator.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace comfort {
namespace {

using engine::Vector2;

namespace look = interface_look;

// Within the narrowest screen, 4:3 (960 reference px wide).
constexpr Vector2 kPanelSize{940, 660};
constexpr float kRowTop = 170, kRowStep = 64;
constexpr float kControlX = 200;  // centre of a row's control, from the panel's centre
// The back button at the bottom of every page: its centre and height.
constexpr float kBackY = -292, kBackHeight = 52;

std::string Text(std::string_view group, std::string_view key) {
    return LocalizationController::Text({"Comfort", group, key});
}

engine::SceneObject& Element(engine::SceneObject& parent, const char* name, Vector2 position, Vector2 size) {
    engine::SceneObject& o = parent.CreateChild(name);
    auto& r = o.AddComponent<engine::RectLayout>();
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return o;
}

engine::UiText& Label(engine::SceneObject& parent, const char* name, Vector2 position, Vector2 size, float fontSize,
                      std::string text, engine::TextAlign align = engine::TextAlign::Centre) {
    auto& t = Element(parent, name, position, size).AddComponent<engine::UiText>();
    t.fontSize = fontSize;
    t.text = std::move(text);
    t.colour = look::kText;
    t.align = align;
    return t;
}

// A setting's name at the left of its row.
void RowName(engine::SceneObject& page, float y, std::string text) {
    Label(page, "Name", {-235, y}, {420, 48}, 24, std::move(text), engine::TextAlign::Left);
}

std::string Percent(float v) { return std::to_string(int(std::lround(v * 100))) + "%"; }
std::string OneDecimal(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", double(v));
    return buffer;
}
std::string Degrees(float v) { return std::to_string(int(std::lround(v))) + "°"; }

// What a key or gamepad button is called on the screen: a key by what is
// printed on it, a mouse button by its place, in the current language.
std::string KeyLabel(int code) {
    if (code < 0) return "—";
    static constexpr const char* kMouse[] = {"MouseLeft", "MouseRight", "MouseMiddle", "Mouse4", "Mouse5"};
    const int mouse = code - int(engine::KeyCode::Mouse0);
    if (mouse >= 0 && mouse < int(std::size(kMouse)))
        if (std::string name = Text("Keys", kMouse[mouse]); !name.empty()) return name;
    std::string name = engine::KeyName(engine::KeyCode(code));
    bool start = true;
    for (char& c : name) {
        if (start && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        start = c == ' ';
    }
    return name;
}
std::string PadLabel(int code) {
    static constexpr const char* kNames[] = {"A",  "B",  "X",  "Y",  "Back", "Guide", "Start", "L3",
                                             "R3", "LB", "RB", "D↑", "D↓",   "D←",    "D→"};
    return code >= 0 && code < int(std::size(kNames)) ? kNames[code] : "—";
}

// A button held by a trigger alone (fire on the right trigger).
std::string TriggerLabel(const engine::InputManager& input, const std::string& action) {
    for (const engine::ButtonBinding& b : input.Buttons())
        if (b.name == action && b.gamepadAxis == int(engine::GamepadAxis::LeftTrigger)) return "LT";
        else if (b.name == action && b.gamepadAxis == int(engine::GamepadAxis::RightTrigger)) return "RT";
    return "—";
}

// The name of a binding slot's action, in the current language when it is
// one of the game's (spaces dropped from the key: "Crouch Toggle" ->
// "CrouchToggle"); axis sides by their direction.
std::string ActionLabel(const engine::BindingSlot& s) {
    std::string key;
    if (s.side != 0) {
        if (s.action == "Horizontal") key = s.side < 0 ? "MoveLeft" : "MoveRight";
        else if (s.action == "Vertical") key = s.side < 0 ? "MoveBack" : "MoveForward";
        else return s.action + (s.side < 0 ? " −" : " +");
    } else {
        for (char c : s.action)
            if (c != ' ') key += c;
    }
    std::string text = Text("Actions", key);
    return text.empty() ? s.action : text;
}

}  // namespace

std::string BindingLabel(const engine::InputManager& input, const engine::BindingSlot& slot) {
    const int code = input.BoundTo(slot);
    if (slot.device == engine::BindingDevice::Keyboard) return KeyLabel(code);
    return code >= 0 ? PadLabel(code) : TriggerLabel(input, slot.action);
}

engine::Button& ComfortButton(engine::SceneObject& parent, const char* name, Vector2 position, Vector2 size,
                              engine::UiText** label) {
    engine::SceneObject& o = Element(parent, name, position, size);
    o.AddComponent<engine::UiImage>().colour = look::kControl;
    auto& button = o.AddComponent<engine::Button>();
    engine::UiText& text = Label(o, "Label", {0, 0}, size, 24, {});
    if (label) *label = &text;
    return button;
}

ComfortScreen& AddComfortScreen(engine::SceneObject& parent) {
    engine::SceneObject& o = parent.CreateChild("Comfort Screen");
    auto& r = o.AddComponent<engine::RectLayout>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    return o.AddComponent<ComfortScreen>();
}

void ComfortScreen::OnCreate() {
    if (!panel_.Get()) Build();
}

// ---- the pages' rows -------------------------------------------------------
using S = ComfortSettings;

// A text of the screen's, Comfort / group / key.
struct TextKey {
    const char* group;
    const char* key;
};

// One row of a page: its name and the setting its control changes.
struct SettingRow {
    enum class Kind {
        Number,      // a slider over `number`, from min to max, shown by `format`
        Switch,      // a button between the two `choices` (off, on) of `flag`
        Choice,      // a button through the `choices` of `index`
        MouseLook,   // the game's own stored mouse sensitivity, a slider
        FrameCap,    // the frame cap, a button through DisplaySettings::kFrameCaps
        Resolution,  // the window's size, a button through the display's modes
    };
    Kind kind = Kind::Number;
    TextKey name{};
    float S::*number = nullptr;
    float min = 0, max = 1;
    std::string (*format)(float) = nullptr;
    bool S::*flag = nullptr;
    int S::*index = nullptr;
    std::vector<TextKey> choices;
};

namespace {

SettingRow Row(SettingRow::Kind kind, TextKey name) {
    SettingRow row;
    row.kind = kind;
    row.name = name;
    return row;
}
SettingRow Number(TextKey name, float S::*number, float min, float max, std::string (*format)(float)) {
    SettingRow row = Row(SettingRow::Kind::Number, name);
    row.number = number;
    row.min = min;
    row.max = max;
    row.format = format;
    return row;
}
SettingRow Switch(TextKey name, bool S::*flag, std::vector<TextKey> offOn = {{"Screen", "Off"}, {"Screen", "On"}}) {
    SettingRow row = Row(SettingRow::Kind::Switch, name);
    row.flag = flag;
    row.choices = std::move(offOn);
    return row;
}
SettingRow Choice(TextKey name, int S::*index, std::vector<TextKey> choices) {
    SettingRow row = Row(SettingRow::Kind::Choice, name);
    row.index = index;
    row.choices = std::move(choices);
    return row;
}

// The pages in the tabs' order (ComfortScreen::kPageCount), each with its
// rows from the top. The keys page lays out the binding slots instead.
struct PageRows {
    const char* name;  // also its tab's text, Comfort / Screen / name
    std::vector<SettingRow> rows;
};
const std::vector<PageRows>& Pages() {
    static const std::vector<PageRows> pages = {
        {"Sound",
         {Number({"Sound", "Master"}, &S::masterVolume, 0, 1, Percent),
          Number({"Sound", "Effects"}, &S::effectsVolume, 0, 1, Percent),
          Number({"Sound", "Music"}, &S::musicVolume, 0, 1, Percent),
          Number({"Sound", "Interface"}, &S::interfaceVolume, 0, 1, Percent),
          Switch({"Sound", "Mute"}, &S::mute),
          Choice({"Sound", "Headphones"}, &S::headphones,
                 {{"Screen", "Automatic"}, {"Screen", "Off"}, {"Screen", "On"}})}},
        {"View",
         {Number({"View", "FieldOfView"}, &S::fieldOfView, S::kMinFieldOfView, S::kMaxFieldOfView, Degrees),
          Switch({"View", "HeadBob"}, &S::headBob),
          Number({"View", "Brightness"}, &S::brightness, S::kMinBrightness, S::kMaxBrightness, OneDecimal)}},
        {"Controls",
         {Row(SettingRow::Kind::MouseLook, {"Controls", "MouseLook"}),
          Number({"Controls", "GamepadLook"}, &S::gamepadLook, S::kMinLook, S::kMaxLook, OneDecimal),
          Number({"Controls", "TouchLook"}, &S::touchLook, S::kMinLook, S::kMaxLook, OneDecimal),
          Switch({"Controls", "InvertY"}, &S::invertY),
          Switch({"Controls", "Sprint"}, &S::sprintToggle, {{"Controls", "Hold"}, {"Controls", "Toggle"}}),
          Choice({"Controls", "Crouch"}, &S::crouchMode,
                 {{"Controls", "Hold"}, {"Controls", "Toggle"}, {"Controls", "Both"}})}},
        {"Keys", {}},
        {"Captions",
         {Switch({"CaptionOptions", "Show"}, &S::captions),
          Choice({"CaptionOptions", "Size"}, &S::captionSize,
                 {{"CaptionOptions", "Small"}, {"CaptionOptions", "Medium"}, {"CaptionOptions", "Large"}}),
          Switch({"CaptionOptions", "Background"}, &S::captionBackground)}},
        // The window's mode and resolution, vsync, the frame cap, the render
        // scale and the counter, applied to the window at once.
        {"Display",
         {Choice({"Display", "Mode"}, &S::windowMode,
                 {{"Display", "Windowed"}, {"Display", "Fullscreen"}, {"Display", "Borderless"}}),
          Row(SettingRow::Kind::Resolution, {"Display", "Resolution"}),
          Switch({"Display", "Vsync"}, &S::vsync),
          Row(SettingRow::Kind::FrameCap, {"Display", "FrameCap"}),
          Number({"Display", "RenderScale"}, &S::renderScale, engine::DisplaySettings::kMinRenderScale,
                 engine::DisplaySettings::kMaxRenderScale, Percent),
          Switch({"Display", "FrameCounter"}, &S::frameCounter)}},
    };
    return pages;
}
constexpr int kKeysPage = 3;

float RowY(int row) { return kRowTop - kRowStep * float(row); }

// Applies `edit` to a copy of the settings and stores it (applied at once).
template <class Edit> void Change(ComfortOptions& options, Edit edit) {
    ComfortSettings s = options.Settings();
    edit(s);
    options.Set(s);
}

}  // namespace

void ComfortScreen::Build() {
    builtLanguage_ = LocalizationController::Language();
    BuildFrame();
    const std::vector<PageRows>& pages = Pages();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        engine::SceneObject& page = *pages_[p].Get();
        if (int(p) == kKeysPage) BuildKeysPage(page);
        for (std::size_t r = 0; r < pages[p].rows.size(); ++r) AddRow(page, int(r), pages[p].rows[r]);
    }
    // Choices and switches show their new value at once.
    const engine::Ref<ComfortScreen> self(this);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (int(p) == kKeysPage) continue;
        std::vector<engine::Button*> buttons;
        pages_[p].Get()->GetComponentsInChildren<engine::Button>(buttons);
        for (engine::Button* b : buttons)
            b->OnClick.Subscribe([self] {
                if (ComfortScreen* screen = self.Get()) screen->RefreshAll();
            });
    }
    ShowPage(0);
    panel_.Get()->SetActive(false);
}

// The panel with its title, the tabs over their (empty) pages and the back
// button.
void ComfortScreen::BuildFrame() {
    engine::SceneObject& panel = Element(Object(), "Panel", {0, 0}, kPanelSize);
    panel_ = &panel;
    panel.AddComponent<engine::UiImage>().colour = look::kPanelOpaque;
    auto& navigator = panel.AddComponent<engine::FocusNavigator>();
    navigator_ = &navigator;
    Label(panel, "Title", {0, 290}, {900, 50}, 34, Text("Screen", "Title")).colour = look::kAccent;
    const std::vector<PageRows>& pages = Pages();
    for (int i = 0; i < kPageCount; ++i) {
        engine::UiText* label = nullptr;
        engine::Button& tab = ComfortButton(panel, pages[i].name, {-390 + 156 * float(i), 228}, {150, 52}, &label);
        label->text = Text("Screen", pages[i].name);
        label->fontSize = 22;
        tabs_.push_back(label);
        tab.OnClick.Subscribe([self = engine::Ref<ComfortScreen>(this), i] {
            if (ComfortScreen* s = self.Get()) s->ShowPage(i);
        });
        pages_.push_back(&Element(panel, pages[i].name, {0, 0}, kPanelSize));
    }
    engine::UiText* backLabel = nullptr;
    engine::Button& back = ComfortButton(panel, "Back", {0, kBackY}, {240, kBackHeight}, &backLabel);
    backLabel->text = Text("Screen", "Back");
    back.OnClick.Subscribe(engine::Bind(this, &ComfortScreen::Hide));
    navigator.backButton = &back;
}

void ComfortScreen::AddRow(engine::SceneObject& page, int row, const SettingRow& setting) {
    ComfortOptions& options = ComfortOptions::Of(engine::Engine::Get());
    std::string name = Text(setting.name.group, setting.name.key);
    std::vector<std::string> choices;
    for (const TextKey& c : setting.choices) choices.push_back(Text(c.group, c.key));
    switch (setting.kind) {
        case SettingRow::Kind::Number: {
            float S::*member = setting.number;
            SliderRow(page, row, std::move(name), setting.min, setting.max,
                      [&options, member] { return options.Settings().*member; },
                      [&options, member](float v) { Change(options, [&](S& s) { s.*member = v; }); }, setting.format);
            break;
        }
        case SettingRow::Kind::Switch: {
            bool S::*member = setting.flag;
            ChoiceRow(page, row, std::move(name), std::move(choices),
                      [&options, member] { return options.Settings().*member ? 1 : 0; },
                      [&options, member](int v) { Change(options, [&](S& s) { s.*member = v != 0; }); });
            break;
        }
        case SettingRow::Kind::Choice: {
            int S::*member = setting.index;
            ChoiceRow(page, row, std::move(name), std::move(choices),
                      [&options, member] { return options.Settings().*member; },
                      [&options, member](int v) { Change(options, [&](S& s) { s.*member = v; }); });
            break;
        }
        case SettingRow::Kind::MouseLook:
            SliderRow(page, row, std::move(name), 0.1f, 5, [] { return ComfortOptions::MouseSensitivity(); },
                      [&options](float v) { options.SetMouseSensitivity(v); }, OneDecimal);
            break;
        case SettingRow::Kind::FrameCap: {
            for (int cap : engine::DisplaySettings::kFrameCaps)
                choices.push_back(cap > 0 ? std::to_string(cap) : Text("Display", "Unlimited"));
            ChoiceRow(page, row, std::move(name), std::move(choices),
                      [&options] {
                          const auto& all = engine::DisplaySettings::kFrameCaps;
                          return int(std::find(std::begin(all), std::end(all), options.Settings().frameCap) -
                                     std::begin(all));
                      },
                      [&options](int v) {
                          Change(options, [&](S& s) { s.frameCap = engine::DisplaySettings::kFrameCaps[v]; });
                      });
            break;
        }
        case SettingRow::Kind::Resolution: ResolutionRow(page, row); break;
    }
}

// A slider row: `get` reads the value, `set` writes it; `format` shows it.
void ComfortScreen::SliderRow(engine::SceneObject& page, int row, std::string name, float min, float max,
                              std::function<float()> get, std::function<void(float)> set,
                              std::string (*format)(float)) {
    const float y = RowY(row);
    RowName(page, y, std::move(name));
    auto& s = engine::AddTrackAndFill(Element(page, "Slider", {kControlX, y}, {300, 26}), look::kTrack, look::kAccent);
    s.minValue = min;
    s.maxValue = max;
    engine::UiText& value = Label(page, "Value", {kControlX + 210, y}, {100, 40}, 22, {});
    const engine::Ref<engine::Slider> ref(&s);
    const engine::Ref<engine::UiText> text(&value);
    s.OnValueChanged.Subscribe([set, text, format](float v) {
        set(v);
        if (engine::UiText* t = text.Get()) t->text = format(v);
    });
    refresh_.push_back([ref, text, get, format] {
        if (engine::Slider* sl = ref.Get()) sl->SetValueWithoutNotify(get());
        if (engine::UiText* t = text.Get()) t->text = format(get());
    });
}

// A choice row: a button that steps through `choices`; `get` gives the
// index, `set` takes the new one.
void ComfortScreen::ChoiceRow(engine::SceneObject& page, int row, std::string name, std::vector<std::string> choices,
                              std::function<int()> get, std::function<void(int)> set) {
    const float y = RowY(row);
    RowName(page, y, std::move(name));
    engine::UiText* label = nullptr;
    engine::Button& b = ComfortButton(page, "Choice", {kControlX + 40, y}, {380, 52}, &label);
    const engine::Ref<engine::UiText> text(label);
    const int n = int(choices.size());
    b.OnClick.Subscribe([get, set, n] { set((get() + 1) % n); });
    refresh_.push_back([text, get, choices] {
        if (engine::UiText* t = text.Get()) t->text = choices[std::size_t(get()) % choices.size()];
    });
}

// Each action with its key and its gamepad button, in two columns of eight,
// each from its left edge: the action, its key, its pad button; the
// conflict's message right of the back button. More than sixteen lines go
// on further sheets of the page, which the sheet button left of the back
// button turns: eight rows a column are what fits at 50 px apart, and so
// slots of 48 px, the touch target the interface keeps to.
void ComfortScreen::BuildKeysPage(engine::SceneObject& keys) {
    slots_ = ComfortOptions::Of(engine::Engine::Get()).Slots();
    keySheets_.clear();
    keySheet_ = 0;
    constexpr float kColumns[] = {-470, 0};
    constexpr float kAction = 125, kKey = 305, kPad = 420;
    // Between the column heads and the back button.
    constexpr float kLinesTop = 174, kStep = 50, kHeight = 48, kFont = 20;
    constexpr int kRows = 8, kLinesPerSheet = 2 * kRows;
    const engine::Ref<ComfortScreen> self(this);
    int line = 0, padHeadColumn = -1;  // the last column given its pad head
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const engine::BindingSlot& s = slots_[i];
        const bool pad = s.device == engine::BindingDevice::Gamepad;
        if (!pad) ++line;  // a new action: its keyboard slot comes first
        const int l = line - 1, sheet = l / kLinesPerSheet, column = (l % kLinesPerSheet) / kRows, row = l % kRows;
        const float y = kLinesTop - kStep * (float(row) + 0.5f), x = kColumns[column];
        if (int(keySheets_.size()) <= sheet) keySheets_.emplace_back();
        std::vector<engine::Ref<engine::SceneObject>>& objects = keySheets_[std::size_t(sheet)];
        // A column's heads: the keyboard's with its first line, the pad's
        // with its first pad slot (the movement keys have none: the stick).
        const int columnIndex = sheet * 2 + column;
        if (!pad && row == 0)
            objects.push_back(&Label(keys, "Keyboard", {x + kKey, kLinesTop + 14}, {130, 28}, 20,
                                     Text("Screen", "Keyboard")).Object());
        if (pad && columnIndex != padHeadColumn) {
            padHeadColumn = columnIndex;
            objects.push_back(
                &Label(keys, "Gamepad", {x + kPad, kLinesTop + 14}, {110, 28}, 20, Text("Screen", "Gamepad")).Object());
        }
        if (!pad)
            objects.push_back(&Label(keys, "Action", {x + kAction, y}, {220, kHeight}, kFont, ActionLabel(s),
                                     engine::TextAlign::Left)
                                   .Object());
        engine::UiText* label = nullptr;
        engine::Button& b = ComfortButton(keys, pad ? "Pad" : "Key", {x + (pad ? kPad : kKey), y},
                                          {pad ? 90.0f : 130.0f, kHeight}, &label);
        label->fontSize = kFont;
        objects.push_back(&b.Object());
        b.OnClick.Subscribe([self, i] {
            if (ComfortScreen* screen = self.Get()) screen->BeginRebind(int(i));
        });
        slotLabels_.push_back(label);
    }
    if (keySheets_.size() > 1) {
        engine::UiText* label = nullptr;
        engine::Button& turn = ComfortButton(keys, "Sheet", {-300, kBackY}, {200, kBackHeight}, &label);
        label->fontSize = 22;
        keySheetLabel_ = label;
        turn.OnClick.Subscribe([self] {
            if (ComfortScreen* screen = self.Get()) screen->ShowKeySheet(screen->keySheet_ + 1);
        });
    }
    ShowKeySheet(0);
    // Beside the back button, right of it.
    conflict_ = &Label(keys, "Conflict", {300, kBackY}, {330, kBackHeight}, 18, {});
    conflict_.Get()->colour = look::kAccent;
    refresh_.push_back([self] {
        if (ComfortScreen* screen = self.Get()) screen->ShowBindings();
    });
}

void ComfortScreen::ShowKeySheet(int sheet) {
    const int count = int(keySheets_.size());
    if (count == 0) return;
    keySheet_ = (sheet % count + count) % count;  // round from the last to the first
    for (int i = 0; i < count; ++i)
        for (const engine::Ref<engine::SceneObject>& o : keySheets_[std::size_t(i)])
            if (engine::SceneObject* object = o.Get()) object->SetActive(i == keySheet_);
    if (engine::UiText* t = keySheetLabel_.Get())
        t->text = std::to_string(keySheet_ + 1) + " / " + std::to_string(count) + "  ▶";
}

// The resolution: the display's modes in turn (largest first). The row
// shows the stored size, or the window's own until one is chosen; without a
// window (or modes) there is nothing to choose.
void ComfortScreen::ResolutionRow(engine::SceneObject& page, int row) {
    const float y = RowY(row);
    RowName(page, y, Text("Display", "Resolution"));
    engine::UiText* label = nullptr;
    engine::Button& b = ComfortButton(page, "Choice", {kControlX + 40, y}, {380, 52}, &label);
    const engine::Ref<engine::UiText> text(label);
    const engine::Renderer* renderer = engine::Engine::Get().GetService<engine::Renderer>();
    std::vector<engine::DisplaySize> modes;
    if (renderer) modes = renderer->GetWindow().DisplayModes();
    auto current = [] {
        const ComfortSettings& s = ComfortOptions::Of(engine::Engine::Get()).Settings();
        engine::DisplaySize size{s.resolutionWidth, s.resolutionHeight};
        const engine::Renderer* r = engine::Engine::Get().GetService<engine::Renderer>();
        if (size.width == 0 && r) size = {r->GetWindow().Width(), r->GetWindow().Height()};
        return size;
    };
    b.OnClick.Subscribe([modes, current] {
        if (modes.empty()) return;
        // The next smaller mode after the current size, round to the largest.
        const engine::DisplaySize now = current();
        engine::DisplaySize next = modes.front();
        for (const engine::DisplaySize& m : modes)
            if (m.width * m.height < now.width * now.height) {
                next = m;
                break;
            }
        ComfortOptions& options = ComfortOptions::Of(engine::Engine::Get());
        ComfortSettings s = options.Settings();
        s.resolutionWidth = next.width;
        s.resolutionHeight = next.height;
        options.Set(s);
    });
    refresh_.push_back([text, current] {
        const engine::DisplaySize size = current();
        if (engine::UiText* t = text.Get())
            t->text = size.width > 0 ? std::to_string(size.width) + " × " + std::to_string(size.height) : "—";
    });
}

void ComfortScreen::RefreshAll() {
    shown_ = ComfortOptions::Of(engine::Engine::Get()).Settings();
    for (const Refresh& r : refresh_) r();
}

void ComfortScreen::ShowBindings() {
    const engine::InputManager* input = engine::Engine::Get().GetService<engine::InputManager>();
    for (std::size_t i = 0; i < slots_.size() && i < slotLabels_.size(); ++i) {
        engine::UiText* t = slotLabels_[i].Get();
        if (!t || !input) continue;
        t->text = int(i) == waiting_ ? "…" : BindingLabel(*input, slots_[i]);
    }
}

void ComfortScreen::Show() {
    // Texts are taken when the screen is built: a language chosen since
    // then builds it again.
    if (panel_.Get() && builtLanguage_ != LocalizationController::Language()) {
        engine::Engine::Get().DestroyImmediate(panel_.Get());
        pages_.clear();
        tabs_.clear();
        refresh_.clear();
        slotLabels_.clear();
        keySheets_.clear();
    }
    if (!panel_.Get()) Build();
    if (engine::SceneObject* p = panel_.Get()) p->SetActive(true);
    RefreshAll();
}

void ComfortScreen::Hide() {
    // The press that closed it (B, Escape, Back) was the screen's: the pause
    // key's other users leave it be in this frame (TakesPresses).
    if (IsShown()) answeredFrame_ = engine::Engine::Get().Time().frameCount;
    if (waiting_ >= 0)
        if (engine::FocusNavigator* n = navigator_.Get()) n->Hold(false);
    waiting_ = -1;
    if (engine::SceneObject* p = panel_.Get()) p->SetActive(false);
}

bool ComfortScreen::IsShown() const { return panel_.Get() && panel_.Get()->ActiveInHierarchy(); }

void ComfortScreen::OnDisable() {
    // Closing the panel around the screen closes the screen too.
    Hide();
}

void ComfortScreen::ShowPage(int page) {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (engine::SceneObject* p = pages_[i].Get()) p->SetActive(int(i) == page);
    // The open page's tab reads in the accent colour.
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (engine::UiText* t = tabs_[i].Get()) t->colour = int(i) == page ? look::kAccent : look::kText;
}

void ComfortScreen::BeginRebind(int index) {
    if (index < 0 || index >= int(slots_.size())) return;
    waiting_ = index;
    waitFrom_ = engine::Engine::Get().Time().frameCount;
    if (engine::UiText* t = conflict_.Get())
        t->text = Text("Screen", slots_[std::size_t(index)].device == engine::BindingDevice::Gamepad ? "PressButton"
                                                                                                    : "PressKey");
    // The gamepad's press (or Escape) is the answer, not a move of the
    // focus; held, not switched off, or the panel below (the main menu's
    // options) would take the gamepad and the press would close it.
    if (engine::FocusNavigator* n = navigator_.Get()) n->Hold(true);
    ShowBindings();
}

const std::string& ComfortScreen::ConflictText() const {
    static const std::string none;
    return conflict_.Get() ? conflict_.Get()->text : none;
}

bool ComfortScreen::TakesPresses() const {
    return Waiting() || IsShown() || answeredFrame_ == engine::Engine::Get().Time().frameCount;
}

void ComfortScreen::FinishRebind(int code) {
    const engine::BindingSlot slot = slots_[std::size_t(waiting_)];
    waiting_ = -1;
    answeredFrame_ = engine::Engine::Get().Time().frameCount;
    navigatorFrom_ = answeredFrame_ + 1;
    std::string message;
    // A press the slot cannot take (Pause on a click) gives up, as Escape
    // does: a click beside the slots is the player's "never mind".
    if (code >= 0 && ComfortOptions::Takes(slot, code)) {
        const std::string user = ComfortOptions::Of(engine::Engine::Get()).Rebind(slot, code);
        if (!user.empty()) {
            engine::BindingSlot other{user, 0, slot.device};
            if (user.size() > 2 && user[user.size() - 2] == ' ')  // an axis side: "Horizontal -"
                other = {user.substr(0, user.size() - 2), user.back() == '+' ? 1 : -1, slot.device};
            message = Text("Screen", "Conflict") + " " + ActionLabel(other);
        }
    }
    if (engine::UiText* t = conflict_.Get()) t->text = message;
    ShowBindings();
}

void ComfortScreen::OnUpdate() {
    const std::int64_t frame = engine::Engine::Get().Time().frameCount;
    if (navigatorFrom_ >= 0 && frame >= navigatorFrom_) {
        if (engine::FocusNavigator* n = navigator_.Get()) n->Hold(false);
        navigatorFrom_ = -1;
    }
    if (IsShown() && !(ComfortOptions::Of(engine::Engine::Get()).Settings() == shown_)) RefreshAll();
    if (waiting_ < 0) {
        // The pause key (Escape, the pad's Start) goes back one page, to
        // whatever opened the screen, as B does; the gameplay's pause handling
        // leaves that press be (TakesPresses).
        // Only while the screen has the gamepad: not under an advertisement,
        // nor in the frame that closed one.
        const engine::FocusNavigator* n = navigator_.Get();
        if (IsShown() && n && n->TakesPresses() && engine::VirtualInput::Get().GetButtonDown("Pause")) Hide();
        return;
    }
    if (frame <= waitFrom_) return;
    const engine::InputManager& input = engine::InputManager::Get();
    const bool pad = slots_[std::size_t(waiting_)].device == engine::BindingDevice::Gamepad;
    if (input.GetKeyDown(engine::KeyCode::Escape) || input.GetGamepadButtonDown(engine::GamepadButton::Back))
        return FinishRebind(-1);
    const int code = pad ? input.FirstGamepadButtonDown() : input.FirstKeyDown();
    // A quick click (a touchpad's tap) on the slot arrives whole, press and
    // release, before the frame that begins the wait: that press chose the
    // slot and is not its answer.
    if (code == int(engine::KeyCode::Mouse0) && frame == waitFrom_ + 1) return;
    if (code >= 0) FinishRebind(code);
}

}  // namespace comfort
