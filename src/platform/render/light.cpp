/*
 * Keeps the list of enabled lights through the enable and disable hooks, and scores one light's
 * reach to a bounding sphere so that lights can be ranked per object.
 */
#include "platform/render/light.h"

#include <algorithm>
#include <cmath>

#include "platform/render/enabled_list.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

detail::EnabledList<Light>& Lights() {
    static detail::EnabledList<Light> list;
    return list;
}

}  // namespace

const std::vector<Light*>& Light::Enabled() { return Lights().Items(); }
void Light::OnEnable() { Lights().Add(this); }
void Light::OnDisable() { Lights().Remove(this); }

float Light::InfluenceOn(const Vector3& centre, float radius) const {
    float strength = intensity * std::max({colour.r, colour.g, colour.b});
    if (type == LightType::Ambient || strength <= 0) return type == LightType::Ambient ? strength : 0.0f;
    const Transform& t = GetTransform();
    Vector3 toObject = centre - t.Position();
    // Measured to the sphere's surface: a light inside the sphere gets 0, which also skips the
    // cone test.
    float distance = std::max(Length(toObject) - radius, 0.0f);
    if (distance >= range) return 0;
    if (type == LightType::Spot && distance > 0) {
        // Outside the cone (widened by the object's size) the spot misses.
        float half = Clamp(spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
        float along = Dot(toObject, t.Forward());
        float spread = std::atan2(radius, std::max(Length(toObject), 1e-4f));
        if (along < 0 && Length(toObject) > radius) return 0;
        float angle = std::acos(Clamp(along / std::max(Length(toObject), 1e-4f), -1.0f, 1.0f));
        if (angle - spread > half) return 0;
    }
    // At distance 5 of range 10 the factor is 0.5 * 0.5 = 0.25. A range of 0 or less has already
    // returned above, so this never divides by zero.
    float falloff = 1 - distance / range;
    return strength * falloff * falloff;
}

}  // namespace engine
