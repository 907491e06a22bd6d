#include "content/world/pulse.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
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

namespace {

// m: a bar of the rim, across. Thinner vanishes beyond a few metres; much
// thicker turns the frame into a cage.
constexpr float kRimBar = 0.03f;
// The rim's share of white over the pick-up's colour, and its pulse: it
// stays brighter than the faces at either end of the swing.
constexpr float kRimPale = 0.45f;
constexpr float kRimLow = 0.55f, kRimHigh = 1.0f;

// The twelve edges of a box of `size` as bars of kRimBar centred on them.
engine::Mesh Frame(const engine::Vector3& size) {
    engine::Mesh frame;
    frame.subMeshes.emplace_back();
    const engine::Vector3 half = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        engine::Vector3 bar(kRimBar);
        bar[axis] = size[axis] + kRimBar;
        const engine::Mesh piece = engine::MakeBox(bar);
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (const float su : {-1.0f, 1.0f})
            for (const float sv : {-1.0f, 1.0f}) {
                engine::Vector3 at(0.0f);
                at[u] = su * half[u];
                at[v] = sv * half[v];
                const auto first = std::uint32_t(frame.vertices.size());
                for (const engine::Vector3& p : piece.vertices) frame.vertices.push_back(p + at);
                frame.normals.insert(frame.normals.end(), piece.normals.begin(), piece.normals.end());
                frame.uvs.insert(frame.uvs.end(), piece.uvs.begin(), piece.uvs.end());
                for (const std::uint32_t i : piece.subMeshes.front()) frame.subMeshes.front().push_back(first + i);
            }
    }
    frame.name = "Rim";
    return frame;
}

}  // namespace

void Glow(engine::SceneObject& o) {
    o.AddComponent<Pulse>();
    const auto* renderer = o.GetComponent<engine::MeshRenderer>();
    if (!renderer || !renderer->mesh || renderer->mesh->vertices.empty() || !renderer->SharedMaterial()) return;
    engine::Vector3 low(1e9f), high(-1e9f);
    for (const engine::Vector3& p : renderer->mesh->vertices) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    engine::SceneObject& rim = o.CreateChild("Rim");
    rim.GetTransform().SetLocalPosition((low + high) * 0.5f);
    const engine::Colour c = renderer->SharedMaterial()->colour;
    engine::MaterialDescription d;
    d.name = "Pick-up Rim";
    d.colour = engine::Colour(c.r + (1 - c.r) * kRimPale, c.g + (1 - c.g) * kRimPale, c.b + (1 - c.b) * kRimPale, 1);
    auto& r = rim.AddComponent<engine::MeshRenderer>();
    r.mesh = std::make_shared<engine::Mesh>(Frame(high - low));
    r.materials = {d.Build()};
    auto& pulse = rim.AddComponent<Pulse>();
    pulse.low = kRimLow;
    pulse.high = kRimHigh;
}
