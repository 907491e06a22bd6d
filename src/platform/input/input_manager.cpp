#include "platform/input/input_manager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/input/input_script.h"
#include "platform/input/input_tap.h"
#include "platform/storage/assets.h"
#include "platform/storage/json.h"

namespace engine {
namespace {

constexpr double kDueTolerance = 1e-6;  // as the routine waits
constexpr float kTriggerPressed = 0.5f;   // a trigger used as a button is held above half way

int GamepadAxisFromName(std::string_view n) {
    static constexpr std::string_view names[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
    for (int i = 0; i < int(std::size(names)); ++i)
        if (names[i] == n) return i;
    return -1;
}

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

struct BindingError {
    std::string message;
};

}  // namespace

InputManager::InputManager() {
    std::string error;
    auto text = Assets::ReadText("/input.json", &error);
    if (!text) {
        LogWarning("input bindings: ", error, "; no named axes or buttons");
        return;
    }
    LoadBindings(*text, "content/input.json");
}

InputManager::~InputManager() = default;

InputManager& InputManager::Of(Engine& engine) {
    if (auto* m = engine.GetService<InputManager>()) return *m;
    return engine.AddService(std::make_unique<InputManager>());
}

InputManager& InputManager::Get() { return CachedService<InputManager>(); }

bool InputManager::LoadBindings(std::string_view json, std::string_view label) {
    using Json = nlohmann::json;
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
    try {
        if (auto deep = JsonNestingError(json)) throw BindingError{std::string(label) + ": " + *deep};
        Json doc = Json::parse(json.begin(), json.end());
        // Without its lists the game would start with no controls at all.
        if (!doc.is_object() || !doc.contains("axes") || !doc["axes"].is_array() || doc["axes"].empty() ||
            !doc.contains("buttons") || !doc["buttons"].is_array() || doc["buttons"].empty())
            throw BindingError{std::string(label) +
                               ": the bindings are an object {\"axes\": [...], \"buttons\": [...]}, both lists "
                               "filled"};
        auto where = [&](const char* list, std::size_t i, const Json& e) {
            std::string n = "#";
            if (e.is_object() && e.contains("name") && e["name"].is_string())
                n = e["name"].get<std::string>();
            else
                n.append(std::to_string(i));
            std::string at(label);
            at.append(": ").append(list).append(" '").append(n).append("'");
            return at;
        };
        auto keyOf = [&](const Json& k, const std::string& at) {
            if (!k.is_string()) throw BindingError{at + ": a key is a name such as \"a\" or \"left shift\""};
            KeyCode code = KeyFromName(k.get<std::string>());
            if (code == KeyCode::None) throw BindingError{at + ": unknown key '" + k.get<std::string>() + "'"};
            return code;
        };
        for (std::size_t i = 0; doc.contains("axes") && i < doc["axes"].size(); ++i) {
            const Json& e = doc["axes"][i];
            std::string at = where("axis", i, e);
            if (!e.is_object() || !e.contains("name")) throw BindingError{at + ": an axis needs a name"};
            AxisBinding b;
            b.name = e["name"].get<std::string>();
            for (const char* side : {"negative", "positive"}) {
                if (!e.contains(side)) continue;
                const Json& list = e[side];
                if (!list.is_array() || list.size() > 2) throw BindingError{at + ": '" + side + "' lists up to two keys"};
                KeyCode* out = std::string_view(side) == "negative" ? b.negative : b.positive;
                for (std::size_t k = 0; k < list.size(); ++k) out[k] = keyOf(list[k], at);
            }
            if (e.contains("mouse")) {
                std::string m = e["mouse"].get<std::string>();
                b.mouseAxis = m == "x" ? 0 : m == "y" ? 1 : m == "wheel" ? 2 : -2;
                if (b.mouseAxis == -2) throw BindingError{at + ": 'mouse' is x, y or wheel"};
            }
            if (e.contains("gamepad")) {
                b.gamepadAxis = GamepadAxisFromName(e["gamepad"].get<std::string>());
                if (b.gamepadAxis < 0) throw BindingError{at + ": unknown gamepad axis"};
            }
            b.invert = e.value("invert", b.invert);
            b.sensitivity = e.value("sensitivity", b.sensitivity);
            b.gravity = e.value("gravity", b.gravity);
            b.deadZone = e.value("deadZone", b.deadZone);
            b.snap = e.value("snap", b.snap);
            axes.push_back(std::move(b));
        }
        for (std::size_t i = 0; doc.contains("buttons") && i < doc["buttons"].size(); ++i) {
            const Json& e = doc["buttons"][i];
            std::string at = where("button", i, e);
            if (!e.is_object() || !e.contains("name")) throw BindingError{at + ": a button needs a name"};
            ButtonBinding b;
            b.name = e["name"].get<std::string>();
            for (const Json& k : e.value("keys", Json::array())) b.keys.push_back(keyOf(k, at));
            for (const Json& g : e.value("gamepad", Json::array())) {
                int index = g.is_string() ? GamepadButtonFromName(g.get<std::string>()) : -1;
                int axis = g.is_string() ? GamepadAxisFromName(g.get<std::string>()) : -1;
                if (index >= 0) b.gamepadButtons.push_back(GamepadButton(index));
                else if (axis >= 0) b.gamepadAxis = axis;
                else throw BindingError{at + ": unknown gamepad button"};
            }
            buttons.push_back(std::move(b));
        }
        for (std::string_view needed : kNeededAxes)
            if (std::none_of(axes.begin(), axes.end(), [&](const AxisBinding& b) { return b.name == needed; }))
                throw BindingError{std::string(label) + ": no axis '" + std::string(needed) +
                                   "', which moving and looking need"};
    } catch (const BindingError& e) {
        LogError(e.message);
        return false;
    } catch (const std::exception& e) {
        LogError(label, ": ", e.what());
        return false;
    }
    axes_ = std::move(axes);
    buttons_ = std::move(buttons);
    axisState_.assign(axes_.size(), {});
    scriptedButtons_.assign(buttons_.size(), {});
    return true;
}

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

void InputManager::ReportKey(KeyCode key, bool down) {
    InputTap tap({InputOp::Key, int(key), down ? 1.0f : 0.0f});
    int k = int(key);
    if (k <= 0 || k >= kKeyCodeCount) return;
    keys_[std::size_t(k)].Report(down);
}

void InputManager::ReportMouseMotion(float dx, float dy) {
    InputTap tap({InputOp::MouseMotion, 0, dx, dy});
    pendingMouse_ += Vector2(dx, dy);
}
void InputManager::ReportMouseWheel(float dy) {
    InputTap tap({InputOp::MouseWheel, 0, 0, dy});
    pendingWheel_ += dy;
}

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

void InputManager::PlayScript(std::shared_ptr<const InputScript> script) {
    script_ = std::move(script);
    scriptNext_ = 0;
    scriptStart_ = Engine::Current() ? Engine::Current()->Time().time : 0;
}

void InputManager::ReleaseAll() {
    InputTap tap(InputCall{InputOp::ReleaseAll});
    for (auto& k : keys_) k.Report(false);
    for (auto& p : pad_) p.Report(false);
    for (auto& p : padAxisPresses_) p.Report(false);
    for (auto& b : scriptedButtons_) b.Report(false);
    for (auto& s : axisState_) s.hasScript = false, s.scripted = 0;
    padAxes_ = {};
}

void InputManager::ApplyDueScriptEvents() {
    if (!script_) return;
    double now = Engine::Get().Time().time - scriptStart_;
    const auto& events = script_->Events();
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
    for (std::size_t i = 0; i < axes_.size(); ++i) UpdateAxis(axes_[i], axisState_[i], dt);
}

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
    if (s.hasScript && !mouseAxis) digital = s.scripted;

    float target = digital;
    float& v = s.smooth;
    if (target != 0) {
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
    if (s.hasScript && mouseAxis) analogue = s.scripted;
    if (b.gamepadAxis >= 0) {
        float p = padAxes_[std::size_t(b.gamepadAxis)] * (b.invert ? -1.0f : 1.0f);
        float a = std::fabs(p);
        float stick = a <= b.deadZone ? 0.0f : std::copysign((a - b.deadZone) / (1 - b.deadZone), p);
        stick *= b.gamepadGain;
        if (std::fabs(stick) > std::fabs(analogue)) analogue = stick;
    }
    s.raw = std::fabs(analogue) > std::fabs(digital) ? analogue : digital;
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
