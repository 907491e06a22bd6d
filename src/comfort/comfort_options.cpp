#include "comfort/comfort_options.h"

#include <charconv>
#include <memory>
#include <sstream>

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/storage/preference_store.h"

namespace comfort {
namespace {

constexpr const char* kBindingsKey = "Comfort.Bindings";
constexpr const char* kSensitivityKey = "Sensitivity";
// The look axes: the player's ("Mouse X/Y") and the stick-only ones.
constexpr const char* kLookX[] = {"Mouse X", "Look X"};
constexpr const char* kLookY[] = {"Mouse Y", "Look Y"};

bool ParseInt(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

ComfortOptions::ComfortOptions(engine::Engine& engine)
    : engine_(engine), settings_(ComfortSettings::Load(engine::PreferenceStore::Shared())), stored_(settings_) {
    RestoreBindings();
    Apply();
}

ComfortOptions::~ComfortOptions() {
    if (keyWindow_) keyWindow_->FullscreenKey().Unsubscribe(fullscreenKey_);
}

ComfortOptions& ComfortOptions::Of(engine::Engine& engine) {
    if (auto* c = engine.GetService<ComfortOptions>()) return *c;
    return engine.AddService(std::make_unique<ComfortOptions>(engine));
}

void ComfortOptions::Set(ComfortSettings settings) {
    // A window manager may take a while to give the window its new size:
    // until then the old one is not the player's.
    framesSinceGeometry_ = -60;
    settings.Clamp();
    // A size chosen on the display page is the player's.
    if (settings.resolutionWidth != settings_.resolutionWidth || settings.resolutionHeight != settings_.resolutionHeight)
        playerPlaced_ = true;
    settings_ = settings;
    Store();
    Apply();
    Changed.Raise();
}

float ComfortOptions::MouseSensitivity() {
    const engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    return store.HasKey(kSensitivityKey) ? store.GetFloat(kSensitivityKey) : 1.0f;
}

void ComfortOptions::SetMouseSensitivity(float value) {
    engine::PreferenceStore::Shared().SetFloat(kSensitivityKey, value);
    Changed.Raise();
}

void ComfortOptions::Apply() {
    engine::AudioSystem& audio = engine::AudioSystem::Of(engine_);
    audio.Master().volume = settings_.mute ? 0.0f : settings_.masterVolume;
    struct Group {
        const char* name;
        float volume;
    };
    for (const Group& g : {Group{"Effects", settings_.effectsVolume}, Group{"Music", settings_.musicVolume},
                           Group{"Interface", settings_.interfaceVolume}})
        if (engine::AudioMixerGroup* group = audio.FindGroup(g.name)) group->volume = g.volume;
    // Sources that name no group are the game's effects (steps, shots, calls).
    audio.unroutedGroup = audio.FindGroup("Effects");
    audio.SetHeadphoneMode(engine::HeadphoneMode(settings_.headphones));

    engine::InputManager& input = engine::InputManager::Of(engine_);
    const float pitch = settings_.invertY ? -1.0f : 1.0f;
    for (const char* axis : kLookX) input.SetSourceGains(axis, 1, settings_.gamepadLook);
    for (const char* axis : kLookY) input.SetSourceGains(axis, pitch, pitch * settings_.gamepadLook);

    engine::Renderer::SetBrightness(settings_.brightness);
    engine::Renderer::SetDisplay(settings_.Display(), &engine_);
}

void ComfortOptions::ListenToTheWindow() {
    const engine::Renderer* renderer = engine_.GetService<engine::Renderer>();
    engine::Window* window = renderer ? &renderer->GetWindow() : nullptr;
    if (window == keyWindow_) return;
    if (keyWindow_) keyWindow_->FullscreenKey().Unsubscribe(fullscreenKey_);
    keyWindow_ = window;
    if (window) fullscreenKey_ = window->FullscreenKey().Subscribe([this] { SwitchFullscreen(); });
}

void ComfortOptions::SwitchFullscreen() {
    // From what the window shows: a run started with --fullscreen over a
    // stored window is in borderless fullscreen all the same.
    const engine::Renderer* renderer = engine_.GetService<engine::Renderer>();
    const engine::WindowMode now = renderer ? renderer->GetWindow().Mode() : engine::WindowMode(settings_.windowMode);
    ComfortSettings s = settings_;
    s.windowMode = int(now == engine::WindowMode::Windowed ? engine::WindowMode::Borderless : engine::WindowMode::Windowed);
    Set(s);
}

void ComfortOptions::FrameBegin() {
    ListenToTheWindow();
    // Twice a second: where the player has moved or sized the window, kept
    // for the next start (only what changed is written).
    if (++framesSinceGeometry_ < 30) return;
    framesSinceGeometry_ = 0;
    const engine::Renderer* renderer = engine_.GetService<engine::Renderer>();
    if (!renderer || renderer->GetWindow().Mode() != engine::WindowMode::Windowed) return;
    int x = 0, y = 0, w = 0, h = 0;
    renderer->GetWindow().WindowedGeometry(x, y, w, h);
    const std::array<int, 4> now{x, y, w, h};
    if (!opened_) opened_ = now;
    if (now != *opened_) playerPlaced_ = true;
    ComfortSettings s = settings_;
    s.windowX = x;
    s.windowY = y;
    s.resolutionWidth = w;
    s.resolutionHeight = h;
    s.Clamp();
    if (s == settings_) return;
    settings_ = s;
    Store();
    // The window is there already; the settings only follow it.
    engine::Renderer::SetDisplay(settings_.Display());
}

void ComfortOptions::Store() {
    // The window's place and size as it opened are the run's, not the
    // player's: --width and --height hold for that run only, and a stored
    // place or size the window could not take (refitted onto a smaller
    // display) is tried again at the next start. The settings follow the
    // window (F11 and back, or any change here, keeps the run's window), but
    // the store keeps what it had until the player moves or sizes the window
    // or picks a size on the display page.
    ComfortSettings out = settings_;
    if (!playerPlaced_) {
        out.windowX = stored_.windowX;
        out.windowY = stored_.windowY;
        out.resolutionWidth = stored_.resolutionWidth;
        out.resolutionHeight = stored_.resolutionHeight;
    }
    out.Save(engine::PreferenceStore::Shared());
}

std::vector<engine::BindingSlot> ComfortOptions::Slots() const {
    std::vector<engine::BindingSlot> slots;
    const engine::InputManager* input = engine_.GetService<engine::InputManager>();
    if (!input) return slots;
    for (const engine::ButtonBinding& b : input->Buttons()) {
        slots.push_back({b.name, 0, engine::BindingDevice::Keyboard});
        slots.push_back({b.name, 0, engine::BindingDevice::Gamepad});
    }
    for (const engine::AxisBinding& a : input->Axes())
        if (a.negative[0] != engine::KeyCode::None || a.positive[0] != engine::KeyCode::None)
            for (int side : {-1, 1}) slots.push_back({a.name, side, engine::BindingDevice::Keyboard});
    return slots;
}

bool ComfortOptions::Takes(const engine::BindingSlot& slot, int code) {
    if (slot.action != "Pause" || slot.side != 0) return true;
    if (slot.device == engine::BindingDevice::Gamepad) return code != int(engine::GamepadButton::A);
    return code != int(engine::KeyCode::Mouse0) && code != int(engine::KeyCode::Return);
}

std::string ComfortOptions::Rebind(const engine::BindingSlot& slot, int code) {
    engine::InputManager* input = engine_.GetService<engine::InputManager>();
    if (!input || !Takes(slot, code) || !input->Rebind(slot, code)) return {};
    StoreBindings();
    return input->BindingUser(slot, code);
}

void ComfortOptions::StoreBindings() const {
    const engine::InputManager* input = engine_.GetService<engine::InputManager>();
    if (!input) return;
    std::string text;
    for (const engine::BindingSlot& s : Slots()) {
        const int code = input->BoundTo(s);
        if (code < 0) continue;
        text += s.action + '\t' + std::to_string(s.side) + '\t' +
                (s.device == engine::BindingDevice::Gamepad ? "pad" : "key") + '\t' + std::to_string(code) + '\n';
    }
    engine::PreferenceStore::Shared().SetString(kBindingsKey, text);
}

void ComfortOptions::RestoreBindings() {
    engine::InputManager* input = engine_.GetService<engine::InputManager>();
    const engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    if (!input || !store.HasKey(kBindingsKey)) return;
    std::istringstream lines(store.GetString(kBindingsKey));
    int skipped = 0;
    for (std::string line; std::getline(lines, line);) {
        std::string field[4];
        std::size_t n = 0, from = 0;
        for (; n < 4 && from <= line.size(); ++n) {
            const std::size_t tab = n < 3 ? line.find('\t', from) : std::string::npos;
            field[n] = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
            from = tab == std::string::npos ? line.size() + 1 : tab + 1;
        }
        int side = 0, code = 0;
        const bool pad = field[2] == "pad";
        const bool parsed = n == 4 && from > line.size() && ParseInt(field[1], side) && ParseInt(field[3], code) &&
                            (pad || field[2] == "key");
        const engine::BindingSlot slot{field[0], side, pad ? engine::BindingDevice::Gamepad : engine::BindingDevice::Keyboard};
        if (!parsed || !Takes(slot, code) || !input->Rebind(slot, code)) ++skipped;
    }
    if (skipped) engine::LogWarning("stored key bindings: ", skipped, " line(s) name no control, or a key it cannot take; skipped");
}

}  // namespace comfort
