// The physics world without the capsule controller: queries and their layer
// masks and trigger rule, the layer-collision matrix, mesh triangle indices,
// rigid bodies (forces, kinematic moves and their reported velocity), trigger
// enter/stay/exit, and colliders following their objects.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "physics_test_util.h"
#include "platform/core/log.h"
#include "platform/core/log_once.h"
#include "platform/core/mesh.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/sphere_collider.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

using test::Layer;
using test::MakeBox;

constexpr float kFrame = 1.0f / 60.0f;

class PhysicsWorldTest : public testing::Test {
protected:
    Engine engine;
    PhysicsWorld& world = PhysicsWorld::Of(engine);
};

// ---- queries ----

TEST_F(PhysicsWorldTest, RaycastHonoursMaskTriggersDistanceAndStartInside) {
    SceneObject& trigger = MakeBox(engine, {0, 0, 2}, {2, 2, 0.2f}, {}, "Trigger");
    trigger.GetComponent<BoxCollider>()->isTrigger = true;
    SceneObject& ignored = MakeBox(engine, {0, 0, 4}, {2, 2, 0.2f}, {}, "IgnoreRaycast");
    ignored.SetLayer(Layer("Ignore Raycast"));
    SceneObject& player = MakeBox(engine, {0, 0, 6}, {2, 2, 0.2f}, {}, "PlayerBox");
    player.SetLayer(Layer("Player"));
    SceneObject& wall = MakeBox(engine, {0, 0, 8}, {2, 2, 0.2f}, {}, "Wall");
    MakeBox(engine, {0, 0, 1000}, {2, 2, 2}, {}, "Far");

    const Vector3 origin(0, 0, 0), forward(0, 0, 1);
    struct Case {
        const char* what;
        unsigned mask;
        QueryTriggers triggers;
        float maxDistance;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    const unsigned gameplay = AllLayersBut({"Player", "NoRaycastTrigger"});
    const Case cases[] = {
        {"default mask hits the trigger first", DefaultRaycastLayers(), QueryTriggers::Collide, kUnlimited,
         "Trigger", 1.9f},
        {"triggers excluded", DefaultRaycastLayers(), QueryTriggers::Ignore, kUnlimited, "PlayerBox", 5.9f},
        {"Player layer left out", gameplay & DefaultRaycastLayers(), QueryTriggers::Ignore, kUnlimited, "Wall",
         7.9f},
        {"Ignore Raycast hit only when asked", LayerMask({"Ignore Raycast"}), QueryTriggers::Collide, kUnlimited,
         "IgnoreRaycast", 3.9f},
        {"too short", DefaultRaycastLayers(), QueryTriggers::Collide, 1.5f, nullptr, 0},
        {"nothing on the mask", LayerMask({"Water"}), QueryTriggers::Collide, kUnlimited, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = world.Raycast(origin, forward, hit, c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(got, c.expected != nullptr) << c.what;
        if (!got || !c.expected) continue;
        ASSERT_TRUE(hit.collider) << c.what;
        EXPECT_EQ(hit.collider->Object().Name(), c.expected) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.what;
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f) << c.what;
        EXPECT_EQ(hit.triangleIndex, -1) << c.what;
    }

    // Unlimited reaches the far box once the rest is out of the way.
    wall.SetActive(false);
    player.SetActive(false);
    RaycastHit far;
    ASSERT_TRUE(world.Raycast(origin, forward, far, kUnlimited, DefaultRaycastLayers(), QueryTriggers::Ignore));
    EXPECT_EQ(far.collider->Object().Name(), "Far");
    EXPECT_NEAR(far.distance, 999.0f, 0.01f);

    // A ray from inside a box does not hit that box; a zero direction hits nothing.
    RaycastHit inside;
    EXPECT_FALSE(world.Raycast({0, 0, 1000}, {0, 0, 1}, inside, 50.0f));
    EXPECT_FALSE(world.Raycast(origin, VectorZero(), inside));
}

TEST_F(PhysicsWorldTest, SphereCastReportsSurfacePointAndSkipsWhatItStartsIn) {
    MakeBox(engine, {0, -0.5f, 0}, {10, 1, 10}, {}, "Floor");
    SceneObject& around = engine.CreateObject("Around");
    around.GetTransform().SetPosition({0, 3, 0});
    around.AddComponent<SphereCollider>().radius = 1.0f;

    RaycastHit hit;
    ASSERT_TRUE(world.SphereCast({0, 3, 0}, 0.25f, VectorDown(), hit, 10.0f));
    EXPECT_EQ(hit.collider->Object().Name(), "Floor");
    EXPECT_NEAR(hit.distance, 2.75f, 2e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 2e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_TRUE(world.CheckSphere({0, 0.2f, 0}, 0.3f));
    EXPECT_FALSE(world.CheckSphere({0, 0.4f, 0}, 0.3f));
}

TEST_F(PhysicsWorldTest, MeshHitsReportTheTriangleOverAllSubMeshes) {
    // Three sub-meshes of 1, 2 and 3 horizontal triangles, side by side along
    // x, one metre apart; triangle k covers x in [k, k + 1].
    auto mesh = std::make_shared<Mesh>();
    const int counts[] = {1, 2, 3};
    int k = 0;
    for (int count : counts) {
        std::vector<std::uint32_t> sub;
        for (int i = 0; i < count; ++i, ++k) {
            auto base = std::uint32_t(mesh->vertices.size());
            float x = float(k);
            mesh->vertices.push_back({x, 0, -1});
            mesh->vertices.push_back({x + 0.5f, 0, 1});
            mesh->vertices.push_back({x + 1, 0, -1});
            sub.insert(sub.end(), {base, base + 1, base + 2});
        }
        mesh->subMeshes.push_back(sub);
    }
    SceneObject& o = engine.CreateObject("Mesh");
    o.GetTransform().SetPosition({10, 2, 0});  // placement applies to the hits
    o.AddComponent<MeshCollider>().mesh = mesh;

    for (int triangle : {0, 2, 4, 5}) {
        const Vector3 above(10 + float(triangle) + 0.5f, 5, -0.5f);
        RaycastHit ray, sphere;
        ASSERT_TRUE(world.Raycast(above, VectorDown(), ray)) << triangle;
        EXPECT_EQ(ray.triangleIndex, triangle);
        EXPECT_NEAR(ray.point.y, 2.0f, 1e-3f);
        ASSERT_TRUE(world.SphereCast(above, 0.1f, VectorDown(), sphere)) << triangle;
        EXPECT_EQ(sphere.triangleIndex, triangle);
        EXPECT_NEAR(sphere.distance, 2.9f, 2e-3f);
        EXPECT_NEAR(sphere.point.y, 2.0f, 2e-3f);
        EXPECT_NEAR(sphere.normal.y, 1.0f, 1e-3f);
    }
    EXPECT_EQ(mesh->SubMeshOfTriangle(4), 2);
}

// ---- layer-collision matrix ----

TEST_F(PhysicsWorldTest, LayerMatrixFromContentAndAtRunTime) {
    const int player = Layer("Player"), ground = Layer("Ground");
    ASSERT_GE(player, 0);
    ASSERT_GE(ground, 0);
    EXPECT_TRUE(world.GetIgnoreLayerCollision(player, player));  // content/layers.json
    EXPECT_FALSE(world.GetIgnoreLayerCollision(player, ground));
    EXPECT_FALSE(MaskContains(world.LayerCollisionMask(player), player));

    // A dynamic box on an ignored layer falls through the floor; restoring
    // the pair makes the next one land.
    SceneObject& floor = MakeBox(engine, {0, -0.5f, 0}, {10, 1, 10}, {}, "Floor");
    floor.SetLayer(ground);
    world.IgnoreLayerCollision(ground, Layer("Pickup"));
    EXPECT_TRUE(world.GetIgnoreLayerCollision(Layer("Pickup"), ground));
    auto drop = [&](float x) -> SceneObject& {
        SceneObject& box = MakeBox(engine, {x, 1, 0}, {0.5f, 0.5f, 0.5f}, {}, "Crate");
        box.SetLayer(Layer("Pickup"));
        box.AddComponent<RigidBody>();
        return box;
    };
    SceneObject& first = drop(-2);
    engine.Run(90);
    EXPECT_LT(first.GetTransform().Position().y, -2.0f);
    world.IgnoreLayerCollision(ground, Layer("Pickup"), false);
    SceneObject& second = drop(2);
    engine.Run(90);
    EXPECT_NEAR(second.GetTransform().Position().y, 0.25f, 0.05f);
}

// ---- rigid bodies ----

// Moves and spins its kinematic body at a constant rate every physics step.
class Mover : public Component {
public:
    Vector3 velocity{0.0f};
    Vector3 spinDegrees{0.0f};  // per second, added to the Euler angles
protected:
    void OnFixedUpdate() override {
        auto* body = GetComponent<RigidBody>();
        const float h = Time().deltaTime;
        body->MovePosition(GetTransform().Position() + velocity * h);
        body->MoveRotation(Euler(GetTransform().EulerAnglesWorld() + spinDegrees * h));
    }
};

TEST_F(PhysicsWorldTest, KinematicMovesReportVelocityAndSpinAtAPoint) {
    SceneObject& platform = MakeBox(engine, {0, 0, 0}, {4, 0.2f, 4}, {}, "Platform");
    auto& body = platform.AddComponent<RigidBody>();
    body.isKinematic = true;
    auto& mover = platform.AddComponent<Mover>();
    mover.velocity = {1, 0, 0};
    mover.spinDegrees = {0, 90, 0};
    engine.Run(30, 0.02f);

    EXPECT_NEAR(platform.GetTransform().Position().x, 0.6f, 1e-3f);
    EXPECT_NEAR(body.Velocity().x, 1.0f, 1e-3f);
    EXPECT_NEAR(body.AngularVelocity().y, kPi / 2, 1e-3f);
    // Two metres out along z, the spin about y adds 2 × π/2 m/s along x.
    const Vector3 point = body.WorldCenterOfMass() + Vector3(0, 0, 2);
    const Vector3 v = body.GetPointVelocity(point);
    EXPECT_NEAR(v.x, 1.0f + kPi, 2e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 2e-3f);

    // Stopped: no velocity is reported any more.
    mover.SetEnabled(false);
    engine.Run(3, 0.02f);
    EXPECT_NEAR(Length(body.Velocity()), 0.0f, 1e-6f);
    EXPECT_NEAR(Length(body.AngularVelocity()), 0.0f, 1e-6f);
}

TEST_F(PhysicsWorldTest, ForceAtPositionIsIntegratedWithTheMassAtTheNextStep) {
    SceneObject& o = MakeBox(engine, {0, 5, 0}, {1, 1, 1}, {}, "Crate");
    auto& body = o.AddComponent<RigidBody>();
    body.mass = 2.0f;
    body.useGravity = false;
    body.angularDrag = 0;
    engine.Step(0.0f);  // joins the world
    body.AddForceAtPosition({10, 0, 0}, o.GetTransform().Position() + Vector3(0, 0.5f, 0));
    EXPECT_EQ(body.PendingForce(), Vector3(10, 0, 0));
    EXPECT_EQ(body.Velocity(), VectorZero());  // nothing happens before the step
    engine.Step(0.02f);
    EXPECT_NEAR(body.Velocity().x, 10.0f / 2.0f * 0.02f, 1e-4f);
    // Pushed above the centre along +x: it spins about -z.
    EXPECT_LT(body.AngularVelocity().z, -1e-3f);
    EXPECT_EQ(body.PendingForce(), VectorZero());
    // Gravity and contact: a body dropped on a floor comes to rest on it.
    body.useGravity = true;
    MakeBox(engine, {0, -0.5f, 0}, {10, 1, 10}, {}, "Floor");
    engine.Run(200, 0.02f);
    EXPECT_NEAR(o.GetTransform().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsWorldTest, CollidersFollowMovesActivationAndDestruction) {
    // Fields set right after AddComponent count at once.
    SceneObject& box = MakeBox(engine, {0, 0, 5}, {1, 1, 2});
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    engine.Step(kFrame);
    box.GetTransform().SetPosition({0, 0, 3});  // seen by the next query at once
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
    box.GetComponent<BoxCollider>()->size = {1, 1, 4};  // later field changes: from the next frame
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.0f, 1e-3f);
    engine.Step(kFrame);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
    box.GetComponent<BoxCollider>()->size = {1, 1, 1};
    world.Sync();  // or at once when asked
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    box.SetActive(false);
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    box.SetActive(true);
    EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    Ref<Collider> ref = hit.collider;
    engine.DestroyImmediate(&box);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(world.ColliderCount(), 0);
}

TEST_F(PhysicsWorldTest, ABoxAnswersWhetherItsShapeIsTheBuiltOneAsComparingShapesWould) {
    BoxCollider& box = engine.CreateObject("Box").AddComponent<BoxCollider>();
    box.center = {0.5f, 0, -1};
    box.size = {1, 2, 3};
    // Each row changes one member of the built shape (or of the box).
    const std::vector<std::pair<const char*, void (*)(ColliderShape&, BoxCollider&)>> changes = {
        {"unchanged", [](ColliderShape&, BoxCollider&) {}},
        {"kind", [](ColliderShape& s, BoxCollider&) { s.kind = ColliderShape::Kind::Sphere; }},
        {"centre", [](ColliderShape&, BoxCollider& b) { b.center = Vector3(0.0f, 1e-6f, 0.0f); }},
        {"size", [](ColliderShape&, BoxCollider& b) { b.size = Vector3(b.size.Get().x, b.size.Get().y, 3.0001f); }},
        {"radius", [](ColliderShape& s, BoxCollider&) { s.radius = 0.25f; }},
        {"height", [](ColliderShape& s, BoxCollider&) { s.height = 1.0f; }},
        {"axis", [](ColliderShape& s, BoxCollider&) { s.axis = 2; }},
        {"mesh version", [](ColliderShape& s, BoxCollider&) { s.meshVersion = 3; }},
        {"upright", [](ColliderShape& s, BoxCollider&) { s.upright = true; }},
        {"a NaN size", [](ColliderShape&, BoxCollider& b) { b.size = Vector3(std::nanf(""), b.size.Get().y, b.size.Get().z); }},
    };
    for (const auto& [what, change] : changes) {
        const Vector3 center = box.center, size = box.size;
        ColliderShape built = box.Shape();
        change(built, box);
        EXPECT_EQ(box.ShapeIs(built), box.Shape() == built) << what;
        EXPECT_EQ(box.ShapeIs(built), std::string(what) == "unchanged") << what;
        box.center = center;
        box.size = size;
    }
}

// Moves its object to `to` in its Update, between the frame's first query
// (made by its OnUpdate before the move) and one made in LateUpdate.
class UpdateMover : public Component {
public:
    Vector3 to{0.0f};
    float before = -1, after = -1;  // ray distances; -1: no hit
protected:
    void OnUpdate() override {
        before = Probe();
        GetTransform().SetPosition(to);
    }
    void OnLateUpdate() override { after = Probe(); }
private:
    static float Probe() {
        RaycastHit hit;
        return PhysicsWorld::Get().Raycast({0, 0, 0}, {0, 0, 1}, hit, 50.0f) ? hit.distance : -1.0f;
    }
};

TEST_F(PhysicsWorldTest, AQuerySeesChangesMadeAfterAnEarlierQueryOfTheSameFrame) {
    // A holder at the origin with a box at local (0, 0, 5), 2 m deep: a ray
    // along +z from the origin hits it at 4 m. Each change comes after the
    // frame's first query, which has already caught up with everything.
    struct Scene {
        SceneObject* holder;
        SceneObject* box;
        SceneObject* other;  // an empty object at (0, 0, -2)
    };
    struct Case {
        const char* what;
        void (*prepare)(Engine&, Scene&);  // a frame earlier; may be null
        float before;                      // -1: no hit
        void (*change)(Engine&, Scene&);
        float after;
    };
    const Case cases[] = {
        {"parent moved", nullptr, 4.0f, [](Engine&, Scene& s) { s.holder->GetTransform().SetPosition({0, 0, -2}); },
         2.0f},
        {"parent turned away", nullptr, 4.0f,
         [](Engine&, Scene& s) { s.holder->GetTransform().SetEulerAngles({0, 180, 0}); }, -1.0f},
        {"object teleported", nullptr, 4.0f, [](Engine&, Scene& s) { s.box->GetTransform().SetPosition({0, 0, 3}); },
         2.0f},
        {"object reparented", nullptr, 4.0f, [](Engine&, Scene& s) { s.box->SetParent(s.other, false); }, 2.0f},
        {"collider disabled", nullptr, 4.0f,
         [](Engine&, Scene& s) { s.box->GetComponent<BoxCollider>()->SetEnabled(false); }, -1.0f},
        {"collider enabled", [](Engine&, Scene& s) { s.box->GetComponent<BoxCollider>()->SetEnabled(false); }, -1.0f,
         [](Engine&, Scene& s) { s.box->GetComponent<BoxCollider>()->SetEnabled(true); }, 4.0f},
        {"collider added", [](Engine& e, Scene& s) { e.DestroyImmediate(s.box->GetComponent<BoxCollider>()); },
         -1.0f, [](Engine&, Scene& s) { s.box->AddComponent<BoxCollider>().size = {1, 1, 2}; }, 4.0f},
        {"object destroyed", nullptr, 4.0f, [](Engine& e, Scene& s) { e.DestroyImmediate(s.box); }, -1.0f},
        {"layer no ray sees", nullptr, 4.0f, [](Engine&, Scene& s) { s.box->SetLayer(Layer("Ignore Raycast")); },
         -1.0f},
        {"kinematic body teleported",
         [](Engine&, Scene& s) { s.box->AddComponent<RigidBody>().isKinematic = true; }, 4.0f,
         [](Engine&, Scene& s) { s.box->GetTransform().SetPosition({0, 0, 3}); }, 2.0f},
        {"parent of a kinematic body moved",
         [](Engine&, Scene& s) { s.box->AddComponent<RigidBody>().isKinematic = true; }, 4.0f,
         [](Engine&, Scene& s) { s.holder->GetTransform().SetPosition({0, 0, 1}); }, 5.0f},
    };
    for (const Case& c : cases) {
        Scene s;
        s.holder = &engine.CreateObject("Holder");
        s.box = &s.holder->CreateChild("Box");
        s.box->GetTransform().SetLocalPosition({0, 0, 5});
        s.box->AddComponent<BoxCollider>().size = {1, 1, 2};
        s.other = &engine.CreateObject("Other");
        s.other->GetTransform().SetPosition({0, 0, -2});
        if (c.prepare) c.prepare(engine, s);
        engine.Step(kFrame);
        RaycastHit hit;
        const bool before = world.Raycast({0, 0, 0}, {0, 0, 1}, hit, 50.0f);
        EXPECT_EQ(before, c.before >= 0) << c.what;
        if (before) {
            EXPECT_NEAR(hit.distance, c.before, 1e-3f) << c.what;
        }
        c.change(engine, s);
        for (int again = 0; again < 2; ++again) {  // the second query finds nothing new
            const bool after = world.Raycast({0, 0, 0}, {0, 0, 1}, hit, 50.0f);
            EXPECT_EQ(after, c.after >= 0) << c.what;
            if (after) {
                EXPECT_NEAR(hit.distance, c.after, 1e-3f) << c.what;
            }
        }
        // Sweeps and overlaps catch up the same way.
        EXPECT_EQ(world.SphereCast({0, 0, 0}, 0.1f, {0, 0, 1}, hit, 50.0f), c.after >= 0) << c.what;
        EXPECT_EQ(world.CheckSphere({0, 0, c.after + 0.6f}, 0.3f), c.after >= 0) << c.what;
        engine.DestroyImmediate(s.holder);
        engine.DestroyImmediate(s.other);
    }
    EXPECT_EQ(world.ColliderCount(), 0);

    // A kinematic platform moved by its own Update between two queries of
    // that frame; its deck (a child collider) goes with it.
    SceneObject& platform = engine.CreateObject("Platform");
    platform.AddComponent<RigidBody>().isKinematic = true;
    SceneObject& deck = platform.CreateChild("Deck");
    deck.GetTransform().SetLocalPosition({0, 0, 5});
    deck.AddComponent<BoxCollider>().size = {1, 1, 2};
    auto& move = platform.AddComponent<UpdateMover>();
    move.to = {0, 0, -2};
    engine.Step(kFrame);
    EXPECT_NEAR(move.before, 4.0f, 1e-3f);
    EXPECT_NEAR(move.after, 2.0f, 1e-3f);
}

// Runs `change` on its object in its next Update once armed: a field set by
// a component in play, long after the collider joined the world.
class ChangeInUpdate : public Component {
public:
    std::function<void(SceneObject&)> change;
    bool armed = false;
protected:
    void OnUpdate() override {
        if (!armed) return;
        armed = false;
        change(Object());
    }
};

TEST_F(PhysicsWorldTest, AFieldWrittenInPlayIsSeenByTheNextFramesQueries) {
    // One collider at rest in front of a ray along +z from the origin (which
    // ignores triggers); a component writes one of its fields in play. No
    // move, no layer change: only the write can tell the world.
    struct Case {
        const char* what;
        void (*make)(SceneObject&);
        float before;  // ray distance; -1: no hit
        void (*change)(SceneObject&);
        float after;
    };
    const auto box = [](SceneObject& o) { o.AddComponent<BoxCollider>().size = {1, 1, 2}; };
    const auto capsuleAlongZ = [](SceneObject& o) {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.radius = 0.5f;
        c.height = 3.0f;
        c.direction = 2;
    };
    const Case cases[] = {
        {"box size", box, 4.0f, [](SceneObject& o) { o.GetComponent<BoxCollider>()->size = {1, 1, 4}; }, 3.0f},
        {"box centre", box, 4.0f, [](SceneObject& o) { o.GetComponent<BoxCollider>()->center = {0, 0, -1}; }, 3.0f},
        {"made a trigger", box, 4.0f, [](SceneObject& o) { o.GetComponent<BoxCollider>()->isTrigger = true; }, -1.0f},
        {"made solid",
         [](SceneObject& o) {
             auto& b = o.AddComponent<BoxCollider>();
             b.size = {1, 1, 2};
             b.isTrigger = true;
         },
         -1.0f, [](SceneObject& o) { o.GetComponent<BoxCollider>()->isTrigger = false; }, 4.0f},
        {"sphere radius", [](SceneObject& o) { o.AddComponent<SphereCollider>().radius = 1.0f; }, 4.0f,
         [](SceneObject& o) { o.GetComponent<SphereCollider>()->radius = 2.0f; }, 3.0f},
        {"capsule height", capsuleAlongZ, 3.5f,
         [](SceneObject& o) { o.GetComponent<CapsuleCollider>()->height = 5.0f; }, 2.5f},
        {"capsule radius", capsuleAlongZ, 3.5f,
         [](SceneObject& o) { o.GetComponent<CapsuleCollider>()->radius = 2.0f; }, 3.0f},
        {"capsule axis", capsuleAlongZ, 3.5f,
         [](SceneObject& o) { o.GetComponent<CapsuleCollider>()->direction = 1; }, 4.5f},
        // Centre 1 m above the object: the ray meets the capsule's middle
        // at first; the taller one reaches up to it from 1.2 m lower.
        {"controller radius",
         [](SceneObject& o) {
             o.GetTransform().SetPosition({0, -1, 5});
             o.AddComponent<CapsuleController>();
         },
         4.5f, [](SceneObject& o) { o.GetComponent<CapsuleController>()->radius = 1.0f; }, 4.0f},
        {"controller height",
         [](SceneObject& o) {
             o.GetTransform().SetPosition({0, -2.2f, 5});
             o.AddComponent<CapsuleController>();
         },
         -1.0f, [](SceneObject& o) { o.GetComponent<CapsuleController>()->height = 4.0f; }, 4.5f},
        {"box on a kinematic body",
         [](SceneObject& o) {
             o.AddComponent<RigidBody>().isKinematic = true;
             o.AddComponent<BoxCollider>().size = {1, 1, 2};
         },
         4.0f, [](SceneObject& o) { o.GetComponent<BoxCollider>()->size = {1, 1, 4}; }, 3.0f},
    };
    const auto probe = [&] {
        RaycastHit hit;
        return world.Raycast({0, 0, 0}, {0, 0, 1}, hit, 50.0f, DefaultRaycastLayers(), QueryTriggers::Ignore)
                   ? hit.distance
                   : -1.0f;
    };
    constexpr float kNear = 0.01f;  // Bullet's ray against a capsule's side is 5 mm short
    world.SetCatchUpAudit(true);
    for (const Case& c : cases) {
        SceneObject& o = engine.CreateObject("Shape");
        o.GetTransform().SetPosition({0, 0, 5});
        c.make(o);
        auto& writer = o.AddComponent<ChangeInUpdate>();
        writer.change = c.change;
        for (int i = 0; i < 3; ++i) engine.Step(kFrame);
        EXPECT_NEAR(probe(), c.before, kNear) << c.what;
        writer.armed = true;
        engine.Step(kFrame);
        EXPECT_NEAR(probe(), c.after, kNear) << c.what;
        engine.Step(kFrame);
        EXPECT_NEAR(probe(), c.after, kNear) << c.what << ", a frame later";
        engine.DestroyImmediate(&o);
    }
    EXPECT_EQ(world.CatchUpMisses(), 0) << "passes that left a written field unread";
}

TEST_F(PhysicsWorldTest, ABodyFieldWrittenInPlayIsSeenByTheNextPhysicsStep) {
    // A box body at rest in the air, not moving, so not told of any move:
    // a component lets it fall by writing one of its fields.
    struct Case {
        const char* what;
        void (*make)(RigidBody&);
        int settle;  // frames before the write
        void (*change)(RigidBody&);
    };
    const Case cases[] = {
        {"made dynamic", [](RigidBody& b) { b.isKinematic = true; }, 3, [](RigidBody& b) { b.isKinematic = false; }},
        // Asleep after Bullet's 2 s at rest, so its pose is no longer written.
        {"gravity on", [](RigidBody& b) { b.useGravity = false; }, 150, [](RigidBody& b) { b.useGravity = true; }},
    };
    const auto top = [&] {
        RaycastHit hit;
        return world.Raycast({0, 10, 5}, {0, -1, 0}, hit, 50.0f) ? 10.0f - hit.distance : -100.0f;
    };
    world.SetCatchUpAudit(true);
    for (const Case& c : cases) {
        SceneObject& o = engine.CreateObject("Body");
        o.GetTransform().SetPosition({0, 0, 5});
        c.make(o.AddComponent<RigidBody>());
        o.AddComponent<BoxCollider>();
        auto& writer = o.AddComponent<ChangeInUpdate>();
        writer.change = [change = c.change](SceneObject& s) { change(*s.GetComponent<RigidBody>()); };
        for (int i = 0; i < c.settle; ++i) engine.Step(kFrame);
        EXPECT_NEAR(top(), 0.5f, 1e-3f) << c.what << ": at rest";
        writer.armed = true;
        for (int i = 0; i < 30; ++i) engine.Step(kFrame);
        EXPECT_LT(top(), -0.5f) << c.what << ": fell for half a second";
        engine.DestroyImmediate(&o);
    }
    EXPECT_EQ(world.CatchUpMisses(), 0) << "passes that left a written field unread";
}

// Reads its object's collider's body when it is switched off and when it is
// destroyed (the first read keeps an answer the second must not reuse).
class BodyAtTheEnd : public Component {
public:
    const Collider* collider = nullptr;
    RigidBody** seen = nullptr;
protected:
    void OnDisable() override { *seen = collider->AttachedRigidBody(); }
    void OnDestroy() override { *seen = collider->AttachedRigidBody(); }
};

TEST_F(PhysicsWorldTest, AColliderSeesItsBodyAfterEveryChangeOfTheHierarchy) {
    // A box on "Part", a child of "Holder", in front of a ray along +z; a
    // kinematic body on "Other" elsewhere. The collider's body is asked (and
    // kept) before each change; after it, the answer and a ray's hit must
    // follow, and the scene's count must have moved.
    struct Rig {
        SceneObject* holder;
        SceneObject* part;
        RigidBody* other;
        RigidBody* seenAtTheEnd = nullptr;
    };
    struct Case {
        const char* what;
        bool holderHasBody;
        void (*change)(Engine&, Rig&);
        RigidBody* (*expected)(const Rig&);
        bool hitAfter;  // the part is still in the world
    };
    const auto holderBody = [](const Rig& r) { return r.holder->GetComponent<RigidBody>(); };
    const auto none = [](const Rig&) -> RigidBody* { return nullptr; };
    const Case cases[] = {
        {"a body added to the parent", false,
         [](Engine&, Rig& r) { r.holder->AddComponent<RigidBody>().isKinematic = true; }, holderBody, true},
        {"the parent's body removed", true,
         [](Engine& e, Rig& r) { e.DestroyImmediate(r.holder->GetComponent<RigidBody>()); }, none, true},
        {"the parent destroyed", true, [](Engine& e, Rig& r) { e.DestroyImmediate(r.holder); },
         [](const Rig& r) { return r.seenAtTheEnd; }, false},
        {"moved under another body", true, [](Engine&, Rig& r) { r.part->SetParent(&r.other->Object()); },
         [](const Rig& r) { return r.other; }, true},
        {"moved out to the root", true, [](Engine&, Rig& r) { r.part->SetParent(nullptr); }, none, true},
        {"the parent switched off and on", true,
         [](Engine&, Rig& r) {
             r.holder->SetActive(false);
             r.holder->SetActive(true);
         },
         holderBody, true},
    };
    world.SetCatchUpAudit(true);
    for (const Case& c : cases) {
        Rig rig{};
        SceneObject& holder = engine.CreateObject("Holder");
        holder.GetTransform().SetPosition({0, 0, 5});
        if (c.holderHasBody) holder.AddComponent<RigidBody>().isKinematic = true;
        SceneObject& part = holder.CreateChild("Part");
        BoxCollider& box = part.AddComponent<BoxCollider>();
        box.size = {1, 1, 2};
        auto& end = part.AddComponent<BodyAtTheEnd>();
        end.collider = &box;
        end.seen = &rig.seenAtTheEnd;
        SceneObject& other = engine.CreateObject("Other");
        other.GetTransform().SetPosition({10, 0, 0});
        rig.other = &other.AddComponent<RigidBody>();
        rig.other->isKinematic = true;
        rig.holder = &holder;
        rig.part = &part;
        engine.Step(kFrame);
        const RigidBody* before = box.AttachedRigidBody();
        EXPECT_EQ(before, holder.GetComponent<RigidBody>()) << c.what;

        const std::uint64_t count = SceneObject::StructureCount();
        c.change(engine, rig);
        EXPECT_GT(SceneObject::StructureCount(), count) << c.what << ": the change was not counted";
        const RigidBody* expected = c.expected(rig);
        if (c.hitAfter) {
            EXPECT_EQ(box.AttachedRigidBody(), expected) << c.what;
            EXPECT_EQ(box.AttachedRigidBody(), part.GetComponentInParent<RigidBody>()) << c.what;
            engine.Step(kFrame);
            RaycastHit hit;
            ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit, 50.0f)) << c.what;
            EXPECT_EQ(hit.collider.Get(), &box) << c.what;
            EXPECT_EQ(hit.rigidBody.Get(), expected) << c.what;
        } else {
            EXPECT_EQ(expected, nullptr) << c.what << ": a destroyed parent's body is still seen";
        }
        if (SceneObject* h = engine.Find("Holder")) engine.DestroyImmediate(h);
        if (SceneObject* p = engine.Find("Part")) engine.DestroyImmediate(p);
        engine.DestroyImmediate(&other);
    }
    EXPECT_EQ(world.CatchUpMisses(), 0);
}

// ---- triggers ----

struct TriggerCounts {
    int enter = 0, stay = 0, exit = 0;
    std::string lastOther;
};

class TriggerRecorder : public Component {
public:
    TriggerCounts counts;
    void OnTriggerEnter(Collider& other) override {
        ++counts.enter;
        counts.lastOther = other.Object().Name();
    }
    void OnTriggerStay(Collider&) override { ++counts.stay; }
    void OnTriggerExit(Collider& other) override {
        ++counts.exit;
        counts.lastOther = other.Object().Name();
    }
};

TEST_F(PhysicsWorldTest, TriggerEnterStayExitIncludingDeactivationAndDestruction) {
    SceneObject& zone = MakeBox(engine, {0, 1, 0}, {2, 2, 2}, {}, "Zone");
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    auto& rec = zone.AddComponent<TriggerRecorder>();
    engine.MutableTime().fixedDeltaTime = kFrame;  // one physics step per frame

    SceneObject& visitor = engine.CreateObject("Visitor");
    visitor.GetTransform().SetPosition({5, 0, 0});
    auto& capsule = visitor.AddComponent<CapsuleController>();
    capsule.radius = 0.3f;
    capsule.height = 1.8f;
    auto& seen = visitor.AddComponent<TriggerRecorder>();

    engine.Run(3);
    EXPECT_EQ(rec.counts.enter, 0);
    visitor.GetTransform().SetPosition({0, 0, 0});
    engine.Run(5);
    EXPECT_EQ(rec.counts.enter, 1);
    EXPECT_EQ(rec.counts.stay, 4);  // once per physics step after the enter
    EXPECT_EQ(rec.counts.lastOther, "Visitor");
    EXPECT_EQ(seen.counts.enter, 1);  // the other side hears it too
    EXPECT_EQ(seen.counts.lastOther, "Zone");
    // A capsule changing height (crouching) inside stays inside.
    for (int i = 0; i < 4; ++i) {
        capsule.height = capsule.height - 0.1f;
        engine.Step(kFrame);
    }
    EXPECT_EQ(rec.counts.enter, 1);
    EXPECT_EQ(rec.counts.exit, 0);
    EXPECT_EQ(rec.counts.stay, 8);
    visitor.GetTransform().SetPosition({5, 0, 0});
    engine.Run(2);
    EXPECT_EQ(rec.counts.exit, 1);
    EXPECT_EQ(rec.counts.stay, 8);

    // Deactivating the visitor inside the zone is an exit at once.
    visitor.GetTransform().SetPosition({0, 0, 0});
    engine.Run(2);
    EXPECT_EQ(rec.counts.enter, 2);
    visitor.SetActive(false);
    EXPECT_EQ(rec.counts.exit, 2);
    engine.Run(2);
    EXPECT_EQ(rec.counts.exit, 2);
    EXPECT_EQ(world.TriggerPairCount(), 0);
    visitor.SetActive(true);
    engine.Run(2);
    EXPECT_EQ(rec.counts.enter, 3);

    // So is destroying it, and a kinematic body sets the zone off as well.
    engine.DestroyImmediate(&visitor);
    EXPECT_EQ(rec.counts.exit, 3);
    SceneObject& crate = MakeBox(engine, {0, 1, 0}, {0.5f, 0.5f, 0.5f}, {}, "Crate");
    crate.AddComponent<RigidBody>().isKinematic = true;
    engine.Run(2);
    EXPECT_EQ(rec.counts.enter, 4);
    EXPECT_EQ(rec.counts.lastOther, "Crate");
    // A trigger that leaves the world delivers nothing to its own disabled
    // components, and leaves no pair behind.
    zone.SetActive(false);
    EXPECT_EQ(rec.counts.exit, 3);
    EXPECT_EQ(world.TriggerPairCount(), 0);
}

TEST_F(PhysicsWorldTest, ATriggerCallbackThatThrowsEveryStepIsLoggedOnceThenCounted) {
    struct ThrowsWhileInside : Component {
        int stays = 0;
        void OnTriggerStay(Collider&) override {
            ++stays;
            throw std::runtime_error("stay broke");
        }
    };
    SceneObject& zone = MakeBox(engine, {0, 1, 0}, {2, 2, 2}, {}, "Zone");
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    auto& thrower = zone.AddComponent<ThrowsWhileInside>();
    auto& after = zone.AddComponent<TriggerRecorder>();  // later components still hear it
    engine.MutableTime().fixedDeltaTime = kFrame;
    MakeBox(engine, {0, 1, 0}, {0.5f, 0.5f, 0.5f}, {}, "Crate").AddComponent<RigidBody>().isKinematic = true;

    LogCapture log;
    engine.Run(10);
    ASSERT_GE(thrower.stays, 5);
    EXPECT_EQ(after.counts.stay, thrower.stays);
    ASSERT_EQ(log.Count("stay broke"), 1);
    const std::string first = log.Lines().back().text;
    EXPECT_NE(first.find("trigger callback on 'Zone' failed: stay broke"), std::string::npos) << first;
    EXPECT_EQ(engine.HookFailures().Count(first), thrower.stays);

    const int stays = thrower.stays;
    engine.Scenes().LoadFromText("Next", R"({"objects": []})", "next.json");
    EXPECT_EQ(log.Count("stay broke"), 2);
    EXPECT_EQ(log.Lines().back().text, first + " (" + std::to_string(stays) + " times in all)");
}

TEST_F(PhysicsWorldTest, StaticGeometryNeverTriggers) {
    SceneObject& zone = MakeBox(engine, {0, 0, 0}, {2, 2, 2}, {}, "Zone");
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    auto& rec = zone.AddComponent<TriggerRecorder>();
    MakeBox(engine, {0, 0, 0}, {1, 1, 1}, {}, "Rock");
    engine.Run(5);
    EXPECT_EQ(rec.counts.enter, 0);
}

// ---- scene files ----

TEST_F(PhysicsWorldTest, SceneFilesDeclarePhysicsComponents) {
    RegisterPhysicsComponents(engine.Registry());
    constexpr const char* kScene = R"J({
      "name": "Physics",
      "objects": [
        { "name": "Wall", "position": [0, 0, 4],
          "components": [ { "type": "BoxCollider", "size": [4, 4, 2] } ] },
        { "name": "Player", "layer": "Player",
          "components": [ { "type": "CapsuleController", "radius": 0.35, "stepOffset": 0.25,
                            "center": [0, 0.9, 0], "height": 1.8 } ] },
        { "name": "Crate", "position": [3, 0, 0],
          "components": [ { "type": "SphereCollider", "radius": 0.25, "isTrigger": true },
                          { "type": "RigidBody", "mass": 4, "isKinematic": true } ] } ] })J";
    ASSERT_TRUE(engine.Scenes().LoadFromText("Physics", kScene, "physics.json"));
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast({0, 0, 0.5f}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->Object().Name(), "Wall");
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    auto* capsule = engine.Find("Player")->GetComponent<CapsuleController>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_FLOAT_EQ(capsule->stepOffset, 0.25f);
    auto* body = engine.Find("Crate")->GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FLOAT_EQ(body->mass, 4.0f);
    // Collider fields (written through their notice) read as any other.
    auto* sphere = engine.Find("Crate")->GetComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->isTrigger);
    EXPECT_FLOAT_EQ(sphere->radius, 0.25f);
    EXPECT_EQ(capsule->center, Vector3(0, 0.9f, 0));
    ASSERT_TRUE(world.Raycast({3, 0, -2}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.rigidBody.Get(), body);
}

}  // namespace
}  // namespace engine
