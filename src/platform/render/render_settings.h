// RenderSettings: the scene-wide look: ambient light and distance fog. A
// component on any object of the scene (one per scene; the first enabled one
// wins); without one the renderer uses these defaults. Ambient lights add to
// `ambientColour`.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "platform/render/colour.h"
#include "platform/scene/component.h"

namespace engine {

// Linear: no fog before fogStart, all fog at fogEnd (metres from the camera).
// Exponential: 1 - exp(-density * d); ExponentialSquared: 1 - exp(-(density * d)^2).
enum class FogMode { Off, Linear, Exponential, ExponentialSquared };
inline std::span<const std::string_view> EnumNames(FogMode*) {
    static constexpr std::array<std::string_view, 4> names = {"Off", "Linear", "Exponential", "ExponentialSquared"};
    return names;
}

// The values themselves, as plain data (the defaults are the renderer's look
// for a scene without settings).
struct RenderLook {
    Colour ambientColour{0.22f, 0.22f, 0.24f, 1};
    FogMode fogMode = FogMode::Off;
    Colour fogColour{0.1f, 0.1f, 0.11f, 1};
    float fogDensity = 0.05f;
    float fogStart = 5;
    float fogEnd = 40;

    // How much fog covers a surface `distance` metres away: 0 (none) to 1.
    float FogAmount(float distance) const;
};

class RenderSettings : public Component, public RenderLook {
public:
    template <class V> void describe(V& v) {
        v.field("ambientColour", ambientColour);
        v.field("fogMode", fogMode);
        v.field("fogColour", fogColour);
        v.field("fogDensity", fogDensity);
        v.field("fogStart", fogStart);
        v.field("fogEnd", fogEnd);
    }

    // The first enabled settings, or nullptr (then the defaults apply).
    static const RenderSettings* Current();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
