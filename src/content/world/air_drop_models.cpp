#include "content/world/air_drop_models.h"

#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "items/plane_behaviour.h"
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

// Moves a crate released over the roof (where it would come to rest on
// the roof, out of reach) to just under the ceiling at the same place,
// before its first physics step; one released over an opening is left to
// fall through it.
class CeilingDrop : public engine::Component {
public:
    float ceilingHeight = 3;  // m above the floor

protected:
    void OnStart() override {
        engine::Transform& t = GetTransform();
        Vector3 p = t.Position();
        if (p.y <= ceilingHeight) return;
        engine::RaycastHit hit;
        const bool open = engine::PhysicsWorld::Of(engine::Engine::Get())
                              .Raycast(p - Vector3(0, kCrateSize, 0), {0, -1, 0}, hit, engine::kUnlimited,
                                       engine::DefaultRaycastLayers(), engine::QueryTriggers::Ignore) &&
                          hit.point.y < ceilingHeight - 0.05f;
        if (open) return;
        p.y = ceilingHeight - kCrateSize;
        t.SetPosition(p);
        if (auto* body = GetComponent<engine::RigidBody>()) body->MovePosition(p);
    }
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
        crate->AddComponent<engine::BoxCollider>().size = Vector3(kCrateSize);
        auto& body = crate->AddComponent<engine::RigidBody>();
        body.mass = mass;
        body.angularDrag = 0.5f;
        auto& r = crate->AddComponent<engine::MeshRenderer>();
        r.mesh = std::make_shared<engine::Mesh>(engine::MakeBox(Vector3(kCrateSize)));
        r.materials = {look};
        crate->AddComponent<CeilingDrop>().ceilingHeight = ceilingHeight;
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
