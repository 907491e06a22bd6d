// The look ray of the interaction controller (reach, the indicator's layers,
// the "Interactive" rule, what never blocks it) and the tag trigger.
#include <gtest/gtest.h>

#include <string>

#include "items/interact_controller.h"
#include "items/interactive_base.h"
#include "items/trigger_event_tag.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"

namespace {

using engine::Vector3;

// Objects that count their uses are set in front of a camera, and the tests compare what the look
// ray lights up with what it lets the player use. A test places its walls, steps the engine so
// that the controller can look, reads the icon, then calls Interact and reads the count. The tag
// trigger is tested apart, in an engine of its own, by moving a body into a zone and out again
// while callbacks count the events.
class UseCounter : public InteractiveBase {
public:
    int uses = 0;
    void OnInteract() override { ++uses; }
};

// The mask holds two layers so that lighting the icon and acting can be told apart: both layers
// light it, but only one of them can be used.
class InteractionTest : public testing::Test {
protected:
    void SetUp() override {
        engine::SceneObject& camera = engine.CreateObject("Camera");
        camera.SetTag("MainCamera");
        camera.GetTransform().SetPosition({0, 1.5f, 0});  // looking along +z
        engine::SceneObject& o = engine.CreateObject("Interaction");
        controller = &o.AddComponent<InteractController>();
        icon = &engine.CreateObject("Icon");
        // Hidden at the start, so a lit icon can only be the controller's doing.
        icon->SetActive(false);
        controller->interactIcon = icon;
        controller->layerMask = engine::LayerMask({"Interactive", "Pickup"});
    }
    // A 0.2 m thick wall across the look ray whose near face is `face` metres
    // from the camera.
    engine::SceneObject& Wall(const char* name, float face, const char* layer) {
        engine::SceneObject& o = engine.CreateObject(name);
        o.SetLayer(engine::LayerFromName(layer));
        // The position is the box's centre, so half the thickness is added: a face at 2.0 m needs
        // a centre at 2.1 m.
        o.GetTransform().SetPosition({0, 1.5f, face + 0.1f});
        o.AddComponent<engine::BoxCollider>().size = {2, 2, 0.2f};
        return o;
    }

    engine::Engine engine;
    InteractController* controller = nullptr;
    engine::SceneObject* icon = nullptr;
};

TEST_F(InteractionTest, ReachAndLayersDecideTheIndicatorAndTheAction) {
    struct Case {
        float face;
        const char* layer;
        bool lit;
        bool used;
    } cases[] = {
        {2.0f, "Interactive", true, true},
        {2.49f, "Interactive", true, true},
        {2.51f, "Interactive", false, false},
        {3.0f, "Interactive", false, false},
        {1.0f, "Pickup", true, false},    // in the mask but not "Interactive"
        {1.0f, "Default", false, false},  // not in the mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " at " + std::to_string(c.face) + " m");
        engine::SceneObject& target = Wall("Target", c.face, c.layer);
        auto& counter = target.AddComponent<UseCounter>();
        // The step has to come before the checks, as the controller must look again after the wall
        // was placed.
        engine.Step(1.0f / 60);
        EXPECT_EQ(icon->ActiveSelf(), c.lit);
        controller->Interact();
        EXPECT_EQ(counter.uses, c.used ? 1 : 0);
        // Removed at once, or this wall would still stand in the ray of the next case.
        engine.DestroyImmediate(&target);
    }
    // An "Interactive" layer left out of the mask neither lights nor acts.
    controller->layerMask = engine::LayerMask({"Pickup"});
    // At 1 m the target is well within reach and on the right layer, so only the mask can be what
    // rules it out.
    auto& counter = Wall("Target", 1.0f, "Interactive").AddComponent<UseCounter>();
    engine.Step(1.0f / 60);
    EXPECT_FALSE(icon->ActiveSelf());
    controller->Interact();
    EXPECT_EQ(counter.uses, 0);
}

TEST_F(InteractionTest, ThePlayerAndNoRaycastTriggersNeverBlockTheLookButOtherObjectsDo) {
    auto& counter = Wall("Target", 2.0f, "Interactive").AddComponent<UseCounter>();
    // This wall and the next stand nearer than the target at 2 m, so the ray must pass through
    // both to reach it.
    Wall("Own capsule", 0.5f, "Player");
    Wall("Volume", 1.0f, "NoRaycastTrigger").GetComponent<engine::BoxCollider>()->isTrigger = true;
    engine.Step(1.0f / 60);
    EXPECT_TRUE(icon->ActiveSelf());
    controller->Interact();
    EXPECT_EQ(counter.uses, 1);

    // The crate's layer is not in the mask, but it still stops the ray: the target behind it goes
    // dark, the count stays at 1 and the recorded hit is the crate's collider.
    engine::SceneObject& crate = Wall("Crate", 1.5f, "Default");
    engine.Step(1.0f / 60);
    EXPECT_FALSE(icon->ActiveSelf());
    controller->Interact();
    EXPECT_EQ(counter.uses, 1);
    EXPECT_EQ(controller->_hit.collider.Get(), crate.GetComponent<engine::BoxCollider>());

    // An "Interactive" object with nothing to use is harmless.
    engine.DestroyImmediate(&crate);
    // Only the counting component goes. The wall stays on its layer, which is why the icon still
    // lights.
    engine.DestroyImmediate(&counter);
    engine.Step(1.0f / 60);
    EXPECT_TRUE(icon->ActiveSelf());
    // Nothing is left to count, so the check is simply that this call returns.
    controller->Interact();
}

TEST(TriggerEventTagTest, FiresOnlyForCollidersOnObjectsTaggedExactly) {
    engine::Engine engine;
    engine.MutableTime().fixedDeltaTime = 1.0f / 60;  // one physics step per frame
    engine::SceneObject& zone = engine.CreateObject("Zone");
    zone.AddComponent<engine::BoxCollider>().isTrigger = true;
    auto& trigger = zone.AddComponent<Trigger_Event_Tag>();
    trigger.otherTagName = "Player";
    int enter = 0, stay = 0, exit = 0;
    trigger.onTriggerEnter.Add([&] { ++enter; });
    trigger.onTriggerStay.Add([&] { ++stay; });
    trigger.onTriggerExit.Add([&] { ++exit; });

    // A kinematic body whose collider sits on a child; the tags of both.
    struct Case {
        const char* bodyTag;
        const char* colliderTag;
        bool fires;
    } cases[] = {
        {"Player", "Player", true},
        {"Untagged", "Player", true},  // the collider's own object counts
        {"Player", "Untagged", false},
        {"player", "player", false},
        {"Player ", "Player ", false},
        {"PlayerBody", "PlayerBody", false},
    };
    // In the last three cases both tags are the same, so only the comparison itself can reject
    // them: for a different case, a trailing space or a longer name.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.bodyTag + "' / '" + c.colliderTag + "'");
        enter = stay = exit = 0;
        engine::SceneObject& body = engine.CreateObject("Visitor");
        body.SetTag(c.bodyTag);
        // The visitor starts outside the zone, so that its arrival is a real entry.
        body.GetTransform().SetPosition({5, 0, 0});
        body.AddComponent<engine::RigidBody>().isKinematic = true;
        engine::SceneObject& shape = body.CreateChild("Shape");
        shape.SetTag(c.colliderTag);
        shape.AddComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        engine.Run(2);
        body.GetTransform().SetPosition({0, 0, 0});
        engine.Run(4);
        body.GetTransform().SetPosition({5, 0, 0});
        engine.Run(2);
        EXPECT_EQ(enter, c.fires ? 1 : 0);
        // Four physics steps are spent inside: the first reports the entry and the other three
        // report staying. Moving away then gives the single exit.
        EXPECT_EQ(stay, c.fires ? 3 : 0);
        EXPECT_EQ(exit, c.fires ? 1 : 0);
        // The visitor is already outside the zone and its exit has been checked. Destroying it
        // keeps it out of the next case.
        engine.DestroyImmediate(&body);
    }
}

}  // namespace
