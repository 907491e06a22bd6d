// Light: an ambient, point or spot light on its object. A component; the
// Renderer reads every enabled one each frame. A point light shines from the
// object's position out to `range` metres, a spot light along the object's
// forward in a cone of `spotAngle` degrees (the whole cone, edge to edge);
// an ambient light adds its colour everywhere, without direction.
// The flashlight is a spot light on a child of the camera. Scene files name
// the kind "lightType" ("type" names the component):
//   {"type": "Light", "lightType": "Spot", "colour": "#ffd9a0", "range": 12}
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "platform/render/colour.h"
#include "platform/scene/component.h"

namespace engine {

enum class LightType { Ambient, Point, Spot };
inline std::span<const std::string_view> EnumNames(LightType*) {
    static constexpr std::array<std::string_view, 3> names = {"Ambient", "Point", "Spot"};
    return names;
}

class Light : public Component {
public:
    LightType type = LightType::Point;
    Colour colour{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;       // metres; the light fades smoothly to nothing there
    float spotAngle = 45;   // degrees, the whole cone
    // Fraction of the cone (0 to 1) over which a spot light's edge fades.
    float spotSoftness = 0.3f;

    template <class V> void describe(V& v) {
        v.field("lightType", type);
        v.field("colour", colour);
        v.field("intensity", intensity);
        v.field("range", range);
        v.field("spotAngle", spotAngle);
        v.field("spotSoftness", spotSoftness);
    }

    // How strongly this light reaches a sphere (centre, radius), for
    // choosing the lights that matter most to an object; 0 when out of reach.
    float InfluenceOn(const Vector3& centre, float radius) const;

    static const std::vector<Light*>& Enabled();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
