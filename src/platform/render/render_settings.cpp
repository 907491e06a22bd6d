/*
 * Keeps the enabled settings components in one shared list and turns a look's fog values into a
 * coverage figure. OnEnable and OnDisable keep the list up to date, and Current reads its front,
 * so a disabled component stops counting at once.
 */
#include "platform/render/render_settings.h"

#include <cmath>

#include "platform/render/enabled_list.h"

namespace engine {
namespace {

detail::EnabledList<RenderSettings>& SettingsList() {
    static detail::EnabledList<RenderSettings> list;
    return list;
}

}  // namespace

void RenderSettings::OnEnable() { SettingsList().Add(this); }
void RenderSettings::OnDisable() { SettingsList().Remove(this); }

const RenderSettings* RenderSettings::Current() {
    const auto& items = SettingsList().Items();
    return items.empty() ? nullptr : items.front();
}

// The shader computes the same (keep the two in step).
float RenderLook::FogAmount(float distance) const {
    switch (fogMode) {
        case FogMode::Off: return 0;
        case FogMode::Linear:
            // An empty or reversed range becomes a hard step at fogEnd, which avoids dividing by
            // zero.
            if (fogEnd <= fogStart) return distance >= fogEnd ? 1.0f : 0.0f;
            // From 5 to 40 m, a distance of 22.5 m gives 0.5.
            return Clamp01((distance - fogStart) / (fogEnd - fogStart));
        case FogMode::Exponential: return Clamp01(1 - std::exp(-fogDensity * distance));
        case FogMode::ExponentialSquared: {
            float d = fogDensity * distance;
            return Clamp01(1 - std::exp(-d * d));
        }
    }
    return 0;
}

}  // namespace engine
