#include "content/world/pulse.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/transform.h"

float Pulse::LevelAt(double seconds, float phase) const {
    if (period <= 0) return high;
    const double turns = seconds / double(period) + double(phase);
    const float swing = 0.5f - 0.5f * float(std::cos(2.0 * double(engine::kPi) * (turns - std::floor(turns))));
    return low + (high - low) * swing;
}

void Pulse::OnStart() {
    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer || !renderer->SharedMaterial()) return;
    material_ = std::make_shared<engine::Material>(*renderer->SharedMaterial());
    renderer->materials.front() = material_;
    colour_ = material_->colour;
    // A fraction of the period from where the pick-up lies (about 0.37 of a
    // swing per metre), the same in every run.
    const engine::Vector3 at = GetTransform().Position();
    const float f = (at.x + at.z * 1.31f) * 0.37f;
    phase_ = f - std::floor(f);
    OnUpdate();
}

void Pulse::OnUpdate() {
    if (!material_) return;
    const float level = LevelAt(engine::Time().time, phase_);
    material_->emission = engine::Colour(colour_.r * level, colour_.g * level, colour_.b * level, 1);
}
