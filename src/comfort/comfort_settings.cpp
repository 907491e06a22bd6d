/*
 * Moves the settings between the preference store and a ComfortSettings value through three tables
 * that pair a store key with a member. Load starts from the defaults, copies in what is stored and
 * ends with Clamp, so its result is always in range. Save calls Load to learn what the store
 * already means and writes only the differences. Display hands the window and picture values on in
 * the engine's own type, and relies on Clamp having run first.
 */
#include "comfort/comfort_settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/storage/preference_store.h"

namespace comfort {
namespace {

// One stored value: its key and where it lives in the settings. Booleans
// and choices are stored as floats like the rest.
template <class T> struct Key {
    const char* key;
    // A pointer to member, so one loop can reach a different field for each row, as s.*k.value.
    T ComfortSettings::*value;
};
using FloatKey = Key<float>;
using BoolKey = Key<bool>;
using IntKey = Key<int>;

// Load and Save walk these tables and nothing else: a field without a row is neither stored nor
// restored. Changing a key string leaves the player's stored value behind under the old one.
constexpr FloatKey kFloats[] = {
    {"Comfort.MasterVolume", &ComfortSettings::masterVolume},
    {"Comfort.EffectsVolume", &ComfortSettings::effectsVolume},
    {"Comfort.MusicVolume", &ComfortSettings::musicVolume},
    {"Comfort.InterfaceVolume", &ComfortSettings::interfaceVolume},
    {"Comfort.FieldOfView", &ComfortSettings::fieldOfView},
    {"Comfort.Brightness", &ComfortSettings::brightness},
    {"Comfort.GamepadLook", &ComfortSettings::gamepadLook},
    {"Comfort.TouchLook", &ComfortSettings::touchLook},
    {"Display.RenderScale", &ComfortSettings::renderScale},
};
constexpr BoolKey kBools[] = {
    {"Comfort.Mute", &ComfortSettings::mute},
    {"Comfort.HeadBob", &ComfortSettings::headBob},
    {"Comfort.InvertY", &ComfortSettings::invertY},
    {"Comfort.SprintToggle", &ComfortSettings::sprintToggle},
    {"Comfort.Captions", &ComfortSettings::captions},
    {"Comfort.CaptionBackground", &ComfortSettings::captionBackground},
    {"Display.Vsync", &ComfortSettings::vsync},
    {"Display.FrameCounter", &ComfortSettings::frameCounter},
};
constexpr IntKey kInts[] = {
    {"Comfort.CrouchMode", &ComfortSettings::crouchMode},
    {"Comfort.CaptionSize", &ComfortSettings::captionSize},
    {"Comfort.Headphones", &ComfortSettings::headphones},
    {"Display.WindowMode", &ComfortSettings::windowMode},
    {"Display.Width", &ComfortSettings::resolutionWidth},
    {"Display.Height", &ComfortSettings::resolutionHeight},
    {"Display.FrameCap", &ComfortSettings::frameCap},
    {"Display.WindowX", &ComfortSettings::windowX},
    {"Display.WindowY", &ComfortSettings::windowY},
};

// A stored infinity (the store keeps them) must not reach a clamp as NaN
// later: anything not finite keeps the default.
bool Finite(float v) { return std::isfinite(v); }

}  // namespace

ComfortSettings ComfortSettings::Load(const engine::PreferenceStore& store) {
    ComfortSettings s;
    for (const FloatKey& k : kFloats)
        if (store.HasKey(k.key) && Finite(store.GetFloat(k.key))) s.*k.value = store.GetFloat(k.key);
    for (const BoolKey& k : kBools)
        if (store.HasKey(k.key)) s.*k.value = store.GetFloat(k.key) != 0;
    // The clamp comes before lround so that a huge stored number still fits an int. Its lower
    // bound is exactly kNoPlace, -1000000, which a float holds exactly; a tighter bound would turn
    // "no place" into a real position.
    for (const IntKey& k : kInts)
        if (store.HasKey(k.key) && Finite(store.GetFloat(k.key))) s.*k.value = int(std::lround(std::clamp(store.GetFloat(k.key), -1e6f, 1e6f)));
    // Runs after all three loops, because the resolution and the window place are each judged as a
    // pair.
    s.Clamp();
    return s;
}

void ComfortSettings::Save(engine::PreferenceStore& store) const {
    // Compared as loaded, not as stored: a caption size stored as 9 loads as 2, so saving 2 writes
    // nothing. An absent key is written even when the value is the default.
    const ComfortSettings before = Load(store);
    // Only what changed: every write is a synced transaction.
    for (const FloatKey& k : kFloats)
        if (before.*k.value != this->*k.value || !store.HasKey(k.key)) store.SetFloat(k.key, this->*k.value);
    for (const BoolKey& k : kBools)
        if (before.*k.value != this->*k.value || !store.HasKey(k.key)) store.SetFloat(k.key, this->*k.value ? 1.0f : 0.0f);
    for (const IntKey& k : kInts)
        if (before.*k.value != this->*k.value || !store.HasKey(k.key)) store.SetFloat(k.key, float(this->*k.value));
}

engine::DisplaySettings ComfortSettings::Display() const {
    engine::DisplaySettings d;
    d.mode = engine::WindowMode(windowMode);
    d.width = resolutionWidth;
    d.height = resolutionHeight;
    // Testing windowX alone is enough after Clamp, which makes both kNoPlace if either is.
    // Otherwise d keeps its own default place.
    if (windowX != kNoPlace) d.x = windowX, d.y = windowY;
    d.vsync = vsync;
    d.frameCap = frameCap;
    d.renderScale = renderScale;
    d.frameCounter = frameCounter;
    return d;
}

void ComfortSettings::Clamp() {
    for (float* v : {&masterVolume, &effectsVolume, &musicVolume, &interfaceVolume}) *v = std::clamp(*v, 0.0f, 1.0f);
    fieldOfView = std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView);
    brightness = std::clamp(brightness, kMinBrightness, kMaxBrightness);
    gamepadLook = std::clamp(gamepadLook, kMinLook, kMaxLook);
    touchLook = std::clamp(touchLook, kMinLook, kMaxLook);
    crouchMode = std::clamp(crouchMode, 0, 2);
    captionSize = std::clamp(captionSize, 0, 2);
    headphones = std::clamp(headphones, 0, 2);
    windowMode = std::clamp(windowMode, 0, 2);
    // A size too small to play in (or a damaged one) opens as the window does.
    if (resolutionWidth < 320 || resolutionHeight < 200 || resolutionWidth > 16384 || resolutionHeight > 16384)
        resolutionWidth = resolutionHeight = 0;
    // A cap that is not in the list becomes 0, no cap, instead of moving to the nearest one.
    if (std::find(std::begin(engine::DisplaySettings::kFrameCaps), std::end(engine::DisplaySettings::kFrameCaps),
                  frameCap) == std::end(engine::DisplaySettings::kFrameCaps))
        frameCap = 0;
    renderScale = std::clamp(renderScale, engine::DisplaySettings::kMinRenderScale,
                             engine::DisplaySettings::kMaxRenderScale);
    // Half a place is no place: x 100 with y kNoPlace loses the 100 too.
    if (windowX == kNoPlace || windowY == kNoPlace) windowX = windowY = kNoPlace;
}

}  // namespace comfort
