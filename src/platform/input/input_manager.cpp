/*
 * Turns device and script reports into named axes and buttons that are settled once per frame. The
 * Report and Script methods store what arrives between frames. FrameBegin first plays due script
 * events through those same methods, then commits the button edges, takes over the mouse sums and
 * recomputes the axes. The Get queries look up a name or key code and read that committed state.
 * LoadBindings fills the binding lists and sizes the axis and scripted-button state to match, so
 * one index serves both a binding and its state.
 */
#include "platform/input/input_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/input/input_script.h"
#include "platform/input/input_tap.h"
#include "platform/storage/assets.h"
#include "platform/storage/json.h"

namespace engine {
namespace {

constexpr double kDueTolerance = 1e-6;  // as the routine waits
constexpr float kTriggerPressed = 0.5f;   // a trigger used as a button is held above half way

// The position in the list is the GamepadAxis value, so the names must stay in the enum's order:
// "lefttrigger" is index 4, GamepadAxis::LeftTrigger. The match is exact, including case, and an
// unknown name gives -1.
int GamepadAxisFromName(std::string_view n) {
    static constexpr std::string_view names[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
    for (int i = 0; i < int(std::size(names)); ++i)
        if (names[i] == n) return i;
    return -1;
}

// These names follow the order of GamepadButton, because LoadBindings casts the index straight to
// the enum: "dpup" is index 11, DpadUp. A name inserted here without its enumerator would shift
// the buttons after it.
int GamepadButtonFromName(std::string_view n) {
    static constexpr std::string_view names[] = {"a",         "b",          "x",            "y",
                                                 "back",      "guide",      "start",        "leftstick",
                                                 "rightstick", "leftshoulder", "rightshoulder", "dpup",
                                                 "dpdown",    "dpleft",     "dpright"};
    for (int i = 0; i < int(std::size(names)); ++i)
        if (names[i] == n) return i;
    return -1;
}

// The axes the player's movement and look read by name.
constexpr std::string_view kNeededAxes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};

// Lets the nested lambdas of LoadBindings give up at any depth with one finished message; it is
// caught at the end of that same function.
struct BindingError {
    std::string message;
};

}  // namespace

InputManager::InputManager() {
    std::string error;
    auto text = Assets::ReadText("/input.json", &error);
    // Without the file the manager still runs: both lists stay empty and named queries read 0 or
    // false, while queries by key code work as usual.
    if (!text) {
        LogWarning("input bindings: ", error, "; no named axes or buttons");
        return;
    }
    // A failed load has logged its own reason and left the lists empty, so the result is not
    // looked at here.
    LoadBindings(*text, "content/input.json");
}

InputManager::~InputManager() = default;

// Looks for an existing service first, so the constructor, which reads the bindings file, runs
// only when this engine has no input manager yet.
InputManager& InputManager::Of(Engine& engine) {
    if (auto* m = engine.GetService<InputManager>()) return *m;
    return engine.AddService(std::make_unique<InputManager>());
}

InputManager& InputManager::Get() { return CachedService<InputManager>(); }

// Builds both lists in locals and moves them into the members after the last check, so a bad entry
// anywhere leaves the old bindings and their state in use. A successful load also resets axis
// state, scripted buttons and the gains set by SetSourceGains, since all of these belong to the
// replaced entries.
bool InputManager::LoadBindings(std::string_view json, std::string_view label) {
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
    try {
        std::string parseError;
        std::optional<JsonNode> parsed = JsonNode::Parse(json, &parseError);
        if (!parsed) throw BindingError{std::string(label) + ": " + parseError};
        const JsonNode doc = *parsed;
        const JsonNode axisList = doc["axes"], buttonList = doc["buttons"];
        // Without its lists the game would start with no controls at all.
        if (!axisList.IsArray() || axisList.Size() == 0 || !buttonList.IsArray() || buttonList.Size() == 0)
            throw BindingError{std::string(label) +
                               ": the bindings are an object {\"axes\": [...], \"buttons\": [...]}, both lists "
                               "filled"};
        // Names the entry for an error message, by its name or else by its position counted from
        // 0: the first axis without a name reads "axis '#0'" after the label. It has to cope with
        // a missing name because it runs before the name is checked.
        auto where = [&](const char* list, std::size_t i, const JsonNode& e) {
            std::string n = "#";
            if (e["name"].IsString())
                n = e["name"].ToText();
            else
                n.append(std::to_string(i));
            std::string at(label);
            at.append(": ").append(list).append(" '").append(n).append("'");
            return at;
        };
        auto keyOf = [&](const JsonNode& k, const std::string& at) {
            if (!k.IsString()) throw BindingError{at + ": a key is a name such as \"a\" or \"left shift\""};
            KeyCode code = KeyFromName(k.ToText());
            if (code == KeyCode::None) throw BindingError{at + ": unknown key '" + k.ToText() + "'"};
            return code;
        };
        // A named text of an entry ("" when it has none).
        auto textOf = [&](const JsonNode& e, const char* key, const std::string& at) {
            const JsonNode n = e[key];
            if (n.Exists() && !n.IsString()) throw BindingError{at + ": '" + key + "' is a text"};
            return n.ToText();
        };
        // Leaves `out` alone when the key is absent, so the default written in the binding struct
        // stands; number works the same way.
        auto flag = [&](const JsonNode& e, const char* key, const std::string& at, bool& out) {
            const JsonNode n = e[key];
            if (!n.Exists()) return;
            if (!n.IsBool()) throw BindingError{at + ": '" + key + "' is true or false"};
            out = n.AsBool();
        };
        auto number = [&](const JsonNode& e, const char* key, const std::string& at, float& out) {
            const JsonNode n = e[key];
            if (!n.Exists()) return;
            if (!n.IsNumber()) throw BindingError{at + ": '" + key + "' is a number"};
            out = float(n.AsDouble());
        };
        // A list of names; one name alone counts as a list of one.
        auto each = [](const JsonNode& list, auto&& take) {
            if (!list.IsArray()) {
                if (list.Exists() && !list.IsNull()) take(list);
                return;
            }
            for (std::size_t k = 0; k < list.Size(); ++k) take(list.At(k));
        };
        for (std::size_t i = 0; i < axisList.Size(); ++i) {
            const JsonNode e = axisList.At(i);
            std::string at = where("axis", i, e);
            if (!e.Has("name")) throw BindingError{at + ": an axis needs a name"};
            AxisBinding b;
            b.name = textOf(e, "name", at);
            for (const char* side : {"negative", "positive"}) {
                const JsonNode list = e[side];
                if (!list.Exists()) continue;
                if (!list.IsArray() || list.Size() > 2) throw BindingError{at + ": '" + side + "' lists up to two keys"};
                // Each side is an array of two slots, which is why longer lists are refused before
                // this copy. Slots without a key stay KeyCode::None, and UpdateAxis skips them.
                KeyCode* out = std::string_view(side) == "negative" ? b.negative : b.positive;
                for (std::size_t k = 0; k < list.Size(); ++k) out[k] = keyOf(list.At(k), at);
            }
            if (e.Has("mouse")) {
                std::string m = textOf(e, "mouse", at);
                // An unknown word becomes -2 because -1 already stands for an axis without a mouse
                // source.
                b.mouseAxis = m == "x" ? 0 : m == "y" ? 1 : m == "wheel" ? 2 : -2;
                if (b.mouseAxis == -2) throw BindingError{at + ": 'mouse' is x, y or wheel"};
            }
            if (e.Has("gamepad")) {
                b.gamepadAxis = GamepadAxisFromName(textOf(e, "gamepad", at));
                if (b.gamepadAxis < 0) throw BindingError{at + ": unknown gamepad axis"};
            }
            flag(e, "invert", at, b.invert);
            number(e, "sensitivity", at, b.sensitivity);
            number(e, "gravity", at, b.gravity);
            number(e, "deadZone", at, b.deadZone);
            flag(e, "snap", at, b.snap);
            axes.push_back(std::move(b));
        }
        for (std::size_t i = 0; i < buttonList.Size(); ++i) {
            const JsonNode e = buttonList.At(i);
            std::string at = where("button", i, e);
            if (!e.Has("name")) throw BindingError{at + ": a button needs a name"};
            ButtonBinding b;
            b.name = textOf(e, "name", at);
            each(e["keys"], [&](const JsonNode& k) { b.keys.push_back(keyOf(k, at)); });
            // One list takes both kinds of name: "a" is found among the buttons as 0, while
            // "righttrigger" is no button and is found among the axes as 5. A binding has room for
            // one axis, so a later axis name replaces an earlier one.
            each(e["gamepad"], [&](const JsonNode& g) {
                int index = g.IsString() ? GamepadButtonFromName(g.ToText()) : -1;
                int axis = g.IsString() ? GamepadAxisFromName(g.ToText()) : -1;
                if (index >= 0) b.gamepadButtons.push_back(GamepadButton(index));
                else if (axis >= 0) b.gamepadAxis = axis;
                else throw BindingError{at + ": unknown gamepad button"};
            });
            buttons.push_back(std::move(b));
        }
        for (std::string_view needed : kNeededAxes)
            if (std::none_of(axes.begin(), axes.end(), [&](const AxisBinding& b) { return b.name == needed; }))
                throw BindingError{std::string(label) + ": no axis '" + std::string(needed) +
                                   "', which moving and looking need"};
    } catch (const BindingError& e) {
        LogError(e.message);
        return false;
    }
    // Nothing below can report a bad entry. The state vectors must be resized together with the
    // lists, because an index from AxisIndex or ButtonIndex is used on both without a further
    // check.
    axes_ = std::move(axes);
    buttons_ = std::move(buttons);
    axisState_.assign(axes_.size(), {});
    scriptedButtons_.assign(buttons_.size(), {});
    return true;
}

// Returns the first match, so when two axes share a name the later one cannot be reached by name.
// The index stays good until the next LoadBindings.
int InputManager::AxisIndex(std::string_view name) const {
    for (std::size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i].name == name) return int(i);
    return -1;
}

int InputManager::ButtonIndex(std::string_view name) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].name == name) return int(i);
    return -1;
}

// The tap is built before the range check, so it is handed codes that are then dropped. The key's
// new state shows in GetKey after the next FrameBegin.
void InputManager::ReportKey(KeyCode key, bool down) {
    InputTap tap({InputOp::Key, int(key), down ? 1.0f : 0.0f});
    int k = int(key);
    if (k <= 0 || k >= kKeyCodeCount) return;
    keys_[std::size_t(k)].Report(down);
}

// Motion is summed rather than overwritten, as several events can arrive between two frames:
// reports of 3 and 2 pixels give a delta of 5. FrameBegin takes the sum and clears it.
void InputManager::ReportMouseMotion(float dx, float dy) {
    InputTap tap({InputOp::MouseMotion, 0, dx, dy});
    pendingMouse_ += Vector2(dx, dy);
}
void InputManager::ReportMouseWheel(float dy) {
    InputTap tap({InputOp::MouseWheel, 0, 0, dy});
    pendingWheel_ += dy;
}

// Feeds two readers: the clamped value for stick axes, and a pressed state for triggers bound as
// buttons. Exactly 0.5 is not pressed, and neither is a negative value. The value is stored at
// once, with no pending copy, but named axes pick it up in the next FrameBegin.
void InputManager::ReportGamepadAxis(GamepadAxis axis, float value) {
    InputTap tap({InputOp::PadAxis, int(axis), value});
    if (axis >= GamepadAxis::Count) return;
    padAxes_[std::size_t(axis)] = Clamp(value, -1.0f, 1.0f);
    padAxisPresses_[std::size_t(axis)].Report(value > kTriggerPressed);
}

void InputManager::ReportGamepadButton(GamepadButton button, bool down) {
    InputTap tap({InputOp::PadButton, int(button), down ? 1.0f : 0.0f});
    if (button < GamepadButton::Count) pad_[std::size_t(button)].Report(down);
}

void InputManager::ScriptAxis(std::string_view name, float value) {
    InputTap tap({InputOp::ScriptAxis, 0, value, 0, name});
    int i = AxisIndex(name);
    if (i < 0) {
        LogWarning("input script: no axis named '", name, "'");
        return;
    }
    axisState_[std::size_t(i)].scripted = value;
    // A value of 0 ends the script's hold and gives the axis back to its keys or mouse; any other
    // value overrides them until it is changed.
    axisState_[std::size_t(i)].hasScript = value != 0.0f;
}

void InputManager::ScriptButton(std::string_view name, bool held) {
    InputTap tap({InputOp::ScriptButton, 0, held ? 1.0f : 0.0f, 0, name});
    int i = ButtonIndex(name);
    if (i < 0) {
        LogWarning("input script: no button named '", name, "'");
        return;
    }
    scriptedButtons_[std::size_t(i)].Report(held);
}

// Event times count from this moment: with a start at game time 10, an event at 2.5 is due at
// 12.5. Without a current engine the start is 0. A null script stops playback.
void InputManager::PlayScript(std::shared_ptr<const InputScript> script) {
    script_ = std::move(script);
    scriptNext_ = 0;
    scriptStart_ = Engine::Current() ? Engine::Current()->Time().time : 0;
}

// The releases go through Report, so buttons and keys change at the next FrameBegin, whereas stick
// values and scripted axis values are cleared at once. A script being played is not stopped, and
// its later events still apply.
void InputManager::ReleaseAll() {
    InputTap tap(InputCall{InputOp::ReleaseAll});
    for (auto& k : keys_) k.Report(false);
    for (auto& p : pad_) p.Report(false);
    for (auto& p : padAxisPresses_) p.Report(false);
    for (auto& b : scriptedButtons_) b.Report(false);
    for (auto& s : axisState_) s.hasScript = false, s.scripted = 0;
    padAxes_ = {};
}

// Stick positions in padAxes_ are left as they are, so a stick held over goes on moving its axis;
// only its use as a button is ignored.
void InputManager::IgnoreHeldUntilReleased() {
    for (auto& k : keys_) k.IgnoreUntilReleased();
    for (auto& p : pad_) p.IgnoreUntilReleased();
    for (auto& p : padAxisPresses_) p.IgnoreUntilReleased();
}

void InputManager::ApplyDueScriptEvents() {
    if (!script_) return;
    double now = Engine::Get().Time().time - scriptStart_;
    const auto& events = script_->Events();
    // Events are sorted by time, so the loop can stop at the first one not yet due. The tolerance
    // keeps rounding from delaying an event by a frame: one at 2.5 is taken when the clock shows
    // 2.4999995. After a long frame several events apply in order, and for an axis the last value
    // counts.
    while (scriptNext_ < events.size() && events[scriptNext_].time <= now + kDueTolerance) {
        const InputScript::Event& e = events[scriptNext_++];
        switch (e.kind) {
            case InputScript::Kind::Axis: ScriptAxis(e.name, e.value); break;
            case InputScript::Kind::Button: ScriptButton(e.name, e.value != 0); break;
            case InputScript::Kind::Key: ReportKey(e.key, e.value != 0); break;
        }
    }
}

void InputManager::FrameBegin() {
    // Must come before the commits, so that an event due now is seen in this frame and not in the
    // next.
    ApplyDueScriptEvents();
    for (auto& k : keys_) k.Commit();
    for (auto& p : pad_) p.Commit();
    for (auto& p : padAxisPresses_) p.Commit();
    for (auto& b : scriptedButtons_) b.Commit();
    mouseDelta_ = pendingMouse_;
    pendingMouse_ = Vector2(0.0f);
    wheel_ = pendingWheel_;
    pendingWheel_ = 0;
    const float dt = Engine::Get().Time().unscaledDeltaTime;
    // Comes last because UpdateAxis reads the committed keys, mouse delta and wheel. Smoothing
    // uses the unscaled frame time, while script events follow the game time.
    for (std::size_t i = 0; i < axes_.size(); ++i) UpdateAxis(axes_[i], axisState_[i], dt);
}

// Works out a key-like part, smoothed over frames in s.smooth, and an analogue part taken fresh
// each frame; the larger magnitude wins in both results. Opposite keys cancel to 0, and two keys
// on one side still count as 1 after the clamp.
void InputManager::UpdateAxis(const AxisBinding& b, AxisState& s, float dt) {
    // Digital part: keys and scripts, smoothed like a keyboard axis.
    float digital = 0;
    for (KeyCode k : b.positive)
        if (k != KeyCode::None && keys_[std::size_t(k)].held) digital += 1;
    for (KeyCode k : b.negative)
        if (k != KeyCode::None && keys_[std::size_t(k)].held) digital -= 1;
    digital = Clamp(digital, -1.0f, 1.0f);
    // A script drives a mouse axis as motion, any other axis as keys.
    const bool mouseAxis = b.mouseAxis >= 0;
    // Set after the clamp, so a scripted value beyond 1 is kept, and the keys have no say while it
    // lasts.
    if (s.hasScript && !mouseAxis) digital = s.scripted;

    float target = digital;
    float& v = s.smooth;
    if (target != 0) {
        // With v at 0.5 and the opposite key pressed, v starts again from 0 instead of first
        // running down through the old direction. At sensitivity 3 and a frame of 0.02 s it is
        // then -0.06.
        if (b.snap && v != 0 && (v > 0) != (target > 0)) v = 0;
        v = MoveTowards(v, target, b.sensitivity * dt);
    } else {
        v = MoveTowards(v, 0.0f, b.gravity * dt);
    }

    // Analogue part: mouse and stick pass through.
    float analogue = 0;
    if (b.mouseAxis == 0) analogue = mouseDelta_.x * b.sensitivity;
    if (b.mouseAxis == 1) analogue = mouseDelta_.y * b.sensitivity;
    if (b.mouseAxis == 2) analogue = wheel_ * b.sensitivity;
    analogue *= b.mouseGain;
    // The scripted value replaces the mouse motion after sensitivity and gain, so 4.5 in a script
    // means 4.5 whatever the player's look settings are. A stronger stick can still override it
    // below.
    if (s.hasScript && mouseAxis) analogue = s.scripted;
    if (b.gamepadAxis >= 0) {
        float p = padAxes_[std::size_t(b.gamepadAxis)] * (b.invert ? -1.0f : 1.0f);
        float a = std::fabs(p);
        // Rescales what lies outside the dead zone so the output starts from 0 at its edge and
        // still reaches 1: with 0.19, a stick at 0.6 gives 0.41 / 0.81, about 0.51. A dead zone of
        // 1 takes the zero branch for any clamped value, so the division by 0 is not reached.
        float stick = a <= b.deadZone ? 0.0f : std::copysign((a - b.deadZone) / (1 - b.deadZone), p);
        stick *= b.gamepadGain;
        if (std::fabs(stick) > std::fabs(analogue)) analogue = stick;
    }
    s.raw = std::fabs(analogue) > std::fabs(digital) ? analogue : digital;
    // v refers to the stored smooth value, so the next frame's move toward the target starts from
    // the analogue value written here.
    if (std::fabs(analogue) > std::fabs(v)) v = analogue;
}

float InputManager::GetAxis(std::string_view name) const {
    int i = AxisIndex(name);
    return i < 0 ? 0.0f : axisState_[std::size_t(i)].smooth;
}

float InputManager::GetAxisRaw(std::string_view name) const {
    int i = AxisIndex(name);
    return i < 0 ? 0.0f : axisState_[std::size_t(i)].raw;
}

namespace {
}  // namespace

// Tests each source by itself and stops at the first match. So with two keys on one button,
// pressing the second gives "down" again while the first is held, and letting one go gives "up"
// although the other still holds the button. `button` must be a valid index from ButtonIndex.
template <class Pick>
bool InputManager::AnySource(int button, Pick pick) const {
    const ButtonBinding& b = buttons_[std::size_t(button)];
    for (KeyCode k : b.keys)
        if (pick(keys_[std::size_t(k)])) return true;
    for (GamepadButton g : b.gamepadButtons)
        if (pick(pad_[std::size_t(g)])) return true;
    if (b.gamepadAxis >= 0 && pick(padAxisPresses_[std::size_t(b.gamepadAxis)])) return true;
    return pick(scriptedButtons_[std::size_t(button)]);
}

bool InputManager::GetButton(std::string_view name) const {
    int i = ButtonIndex(name);
    return i >= 0 && AnySource(i, [](const ButtonEdges& e) { return e.held; });
}

bool InputManager::GetButtonDown(std::string_view name) const {
    int i = ButtonIndex(name);
    return i >= 0 && AnySource(i, [](const ButtonEdges& e) { return e.down; });
}

bool InputManager::GetButtonUp(std::string_view name) const {
    int i = ButtonIndex(name);
    return i >= 0 && AnySource(i, [](const ButtonEdges& e) { return e.up; });
}

bool InputManager::GetKey(KeyCode key) const {
    int k = int(key);
    return k > 0 && k < kKeyCodeCount && keys_[std::size_t(k)].held;
}
bool InputManager::GetKeyDown(KeyCode key) const {
    int k = int(key);
    return k > 0 && k < kKeyCodeCount && keys_[std::size_t(k)].down;
}
bool InputManager::GetKeyUp(KeyCode key) const {
    int k = int(key);
    return k > 0 && k < kKeyCodeCount && keys_[std::size_t(k)].up;
}

}  // namespace engine
