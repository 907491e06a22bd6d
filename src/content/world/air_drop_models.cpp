#include "content/world/air_drop_models.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "items/plane_behaviour.h"
#include "platform/core/log.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_object.h"

namespace air_drop_models {
namespace {

using engine::Vector3;

constexpr float kCrateSize = 0.9f;  // m, edge of the crate's cube

std::shared_ptr<engine::Material> Paint(const char* name, engine::Colour colour, const char* texture = "") {
    engine::MaterialDescription d;
    d.name = name;
    d.colour = colour;
    d.texture = texture;
    return d.Build();
}

engine::SceneObject& Part(engine::SceneObject& parent, const char* name, engine::Mesh mesh,
                          const std::shared_ptr<engine::Material>& material, const Vector3& position,
                          const Vector3& euler = Vector3(0.0f)) {
    engine::SceneObject& o = parent.CreateChild(name);
    o.GetTransform().SetLocalPosition(position);
    o.GetTransform().SetLocalRotation(engine::Euler(euler));
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.mesh = std::make_shared<engine::Mesh>(std::move(mesh));
    r.materials = {material};
    return o;
}

// Where a released crate comes down. It falls straight from where it was
// released or, released over the roof, from just under the ceiling at the
// same place: a crate must land where the player can reach it. It must never
// come down on or around the player, though: a crate is too heavy to shove
// off, and a few drops on one spot would wall the player in. So it lands on
// the nearest patch of flat, free surface (floor or deck) that keeps a
// player's width clear all round it, in sight of its release point, and
// starts its fall over that patch. Crates so placed never touch each other,
// the walls or the player, so however many come down they never close a way
// that was open. With no such patch within kSearch m it is not dropped.
//
// Works at creation, as the crate's first component: its own colliders and
// those of its pick-ups have not joined the physics world yet, so the probes
// see only the level.
class Landing : public engine::Component {
public:
    float ceilingHeight = 3;  // m above the floor

    // m of free surface kept all round a landed crate: the player's capsule
    // (0.7 m across) passes between two crates, or a crate and a wall.
    static constexpr float kClearance = 0.8f;
    // m, how far from its release point a crate may land.
    static constexpr float kSearch = 6.0f;

protected:
    void OnCreate() override {
        engine::Transform& t = GetTransform();
        const Vector3 released = t.Position();
        if (const auto start = Find(released)) {
            t.SetPosition(*start);
            return;
        }
        engine::LogInfo("air drop: no free place for the '", Object().Name(), "' within ", kSearch, " m of (",
                        released.x, ", ", released.z, "): nothing dropped");
        Object().SetActive(false);
        engine::Engine::Get().Destroy(&Object());
    }

private:
    static constexpr float kHalf = kCrateSize * 0.5f;
    static constexpr float kProbeStep = 0.25f;  // m between probes: finer than anything that blocks a player
    static constexpr float kFreeHeight = 2.0f;  // m kept free over the patch (the player stands 1.7 m)
    static constexpr float kFlat = 0.03f;       // m, how far a probe may meet the surface off its height

    // Where the crate starts its fall to land over (x, z), or nothing when
    // that patch does not do.
    std::optional<Vector3> StartOver(float x, float z, float releasedY) const {
        // Open to the sky from the release height (a shaft over a drop
        // point); else from under the ceiling.
        const float underCeiling = std::min(releasedY, ceilingHeight - 0.05f);
        const float tops[] = {releasedY, underCeiling};
        for (int k = 0; k < (underCeiling < releasedY ? 2 : 1); ++k) {
            const float top = tops[k];
            const auto level = SurfaceUnder(x, top, z);
            if (!level || *level > ceilingHeight - 0.05f) continue;  // inside something, or the roof
            // The crate's own fall, then the free patch round where it lands.
            if (!Flat(x, z, kHalf + 0.05f, top, *level)) continue;
            if (!Flat(x, z, kHalf + kClearance, std::min(top, *level + kFreeHeight), *level)) return std::nullopt;
            landing_ = Vector3(x, *level, z);
            return Vector3(x, k == 0 ? releasedY : ceilingHeight - kCrateSize, z);
        }
        return std::nullopt;
    }

    // The nearest place that does, on rings round the release point.
    std::optional<Vector3> Find(const Vector3& released) const {
        landing_ = released;
        for (float r = 0; r <= kSearch + 1e-3f; r += kProbeStep * 2) {
            const int n = r == 0 ? 1 : std::max(8, int(std::ceil(2 * engine::kPi * r / (kProbeStep * 2))));
            for (int i = 0; i < n; ++i) {
                const float a = 2 * engine::kPi * float(i) / float(n);
                const float x = released.x + r * std::cos(a), z = released.z + r * std::sin(a);
                if (Claimed(x, z) || (r > 0 && !InSight(released, x, z))) continue;
                if (auto start = StartOver(x, z, released.y)) return start;
            }
        }
        return std::nullopt;
    }

    // The height of the first surface under (x, top, z), cast straight
    // down; nothing when the point is inside a collider or nothing is under it.
    static std::optional<float> SurfaceUnder(float x, float top, float z) {
        engine::PhysicsWorld& world = engine::PhysicsWorld::Of(engine::Engine::Get());
        const Vector3 from(x, top, z);
        const unsigned mask = engine::DefaultRaycastLayers();
        if (world.CheckSphere(from, 0.02f, mask, engine::QueryTriggers::Ignore)) return std::nullopt;
        engine::RaycastHit hit;
        if (!world.Raycast(from, {0, -1, 0}, hit, engine::kUnlimited, mask, engine::QueryTriggers::Ignore))
            return std::nullopt;
        return hit.point.y;
    }

    // Every probe over the square of half-side `half` round (x, z), cast
    // down from `top`, meets the surface at `level`: nothing stands, lies or
    // hangs over it below `top`, and it has no edge or step.
    static bool Flat(float x, float z, float half, float top, float level) {
        const int n = int(std::ceil(2 * half / kProbeStep));
        // The rim first: what is in the way is mostly at the side.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    const bool rim = i == 0 || j == 0 || i == n || j == n;
                    if (rim != (pass == 0)) continue;
                    const auto at = SurfaceUnder(x - half + 2 * half * float(i) / float(n), top,
                                                 z - half + 2 * half * float(j) / float(n));
                    if (!at || std::fabs(*at - level) > kFlat) return false;
                }
        return true;
    }

    // Nothing solid but the player or a pick-up between the release point's
    // column and (x, z), a metre over the surface there: not beyond a wall.
    bool InSight(const Vector3& released, float x, float z) const {
        engine::PhysicsWorld& world = engine::PhysicsWorld::Of(engine::Engine::Get());
        const auto level = SurfaceUnder(x, std::min(released.y, ceilingHeight - 0.05f), z);
        if (!level) return false;
        const Vector3 from(x, *level + 1.0f, z), to(released.x, *level + 1.0f, released.z);
        const float d = engine::Distance(from, to);
        return !world.Raycast(from, (to - from) / d, d, engine::AllLayersBut({"Player", "Interactive"}),
                              engine::QueryTriggers::Ignore);
    }

    // Another crate still on its way down to a patch that overlaps this
    // one's (a landed crate the probes see for themselves).
    bool Claimed(float x, float z) const {
        for (const auto& root : engine::Engine::Get().Roots()) {
            const Landing* other = root->GetComponent<Landing>();
            if (!other || other == this || !root->ActiveInHierarchy()) continue;
            const Vector3 p = root->GetTransform().Position();
            const bool falling = p.y > other->landing_.y + kHalf + 0.1f;
            if (falling && std::max(std::fabs(p.x - x), std::fabs(p.z - z)) < kCrateSize + kClearance) return true;
        }
        return false;
    }

    mutable Vector3 landing_{0.0f};  // the surface point under the chosen patch (or the release point)
};

}  // namespace

engine::ObjectTemplate Plane(float speed, float lifeSeconds) {
    return engine::ObjectTemplate("Supply Plane", [speed, lifeSeconds](engine::Engine&) {
        auto plane = std::make_unique<engine::SceneObject>("Supply Plane");
        auto& flight = plane->AddComponent<PlaneBehaviour>();
        flight.speed = speed;
        flight.timeToDestroy = lifeSeconds;
        const auto body = Paint("Plane Body", {0.36f, 0.42f, 0.3f, 1}, "grime");
        const auto trim = Paint("Plane Trim", {0.75f, 0.72f, 0.62f, 1});
        const auto glass = Paint("Plane Glass", {0.15f, 0.2f, 0.25f, 1});
        // Fuselage along +z, nose forward; wings across; the tail behind.
        Part(*plane, "Fuselage", engine::MakeCapsule(0.55f, 6.0f, 12, 3), body, {0, 0, 0}, {90, 0, 0});
        Part(*plane, "Cockpit", engine::MakeBox({0.7f, 0.35f, 1.0f}), glass, {0, 0.5f, 1.4f});
        Part(*plane, "Wings", engine::MakeBox({8.0f, 0.12f, 1.3f}), body, {0, 0.1f, 0.6f});
        Part(*plane, "Wing Tips", engine::MakeBox({8.1f, 0.13f, 0.3f}), trim, {0, 0.1f, 0.05f});
        Part(*plane, "Tail Plane", engine::MakeBox({2.8f, 0.1f, 0.8f}), body, {0, 0.15f, -2.6f});
        Part(*plane, "Fin", engine::MakeBox({0.1f, 1.2f, 0.9f}), body, {0, 0.75f, -2.6f});
        Part(*plane, "Propeller Hub", engine::MakeCylinder(0.15f, 0.3f, 10), trim, {0, 0, 3.1f}, {90, 0, 0});
        Part(*plane, "Propeller", engine::MakeBox({2.0f, 0.18f, 0.05f}), trim, {0, 0, 3.25f}, {0, 0, 30});
        return plane;
    });
}

engine::ObjectTemplate Crate(std::string name, std::vector<Content> contents, float mass, float ceilingHeight,
                             std::shared_ptr<engine::Material> look) {
    return engine::ObjectTemplate(name, [name, contents, mass, ceilingHeight, look](engine::Engine&) {
        auto crate = std::make_unique<engine::SceneObject>(name);
        crate->AddComponent<Landing>().ceilingHeight = ceilingHeight;  // first: see Landing
        crate->AddComponent<engine::BoxCollider>().size = Vector3(kCrateSize);
        auto& body = crate->AddComponent<engine::RigidBody>();
        body.mass = mass;
        body.angularDrag = 0.5f;
        auto& r = crate->AddComponent<engine::MeshRenderer>();
        r.mesh = std::make_shared<engine::Mesh>(engine::MakeBox(Vector3(kCrateSize)));
        r.materials = {look};
        // The pick-ups sit on the lid, a quarter each, and ride with the
        // crate (their colliders are part of its body).
        const int layer = engine::LayerFromName("Interactive");
        const auto ammo = Paint("Ammunition", {0.4f, 0.7f, 0.35f, 1});
        const auto kit = Paint("Medical Kit", {0.85f, 0.2f, 0.2f, 1});
        const Vector3 size(0.38f, 0.2f, 0.38f);
        for (std::size_t i = 0; i < contents.size() && i < 4; ++i) {
            const Content& c = contents[i];
            const float x = (i % 2 ? 0.21f : -0.21f), z = (i / 2 ? 0.21f : -0.21f);
            engine::SceneObject& o = Part(*crate, c.ammunition ? "Ammunition" : "Medical Kit", engine::MakeBox(size),
                                          c.ammunition ? ammo : kit, {x, kCrateSize * 0.5f + size.y * 0.5f, z});
            if (layer >= 0) o.SetLayer(layer);
            o.AddComponent<engine::BoxCollider>().size = size;
            if (c.ammunition) o.AddComponent<Item_Bullets>().item = c.item;
            else o.AddComponent<Item_Generic>().item = c.item;
        }
        return crate;
    });
}

}  // namespace air_drop_models
