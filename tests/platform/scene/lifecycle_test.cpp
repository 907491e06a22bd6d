// Lifecycle order of components on activation, deactivation and destruction,
// safe references, and the frame order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/log_once.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// Drives an Engine through activation, destruction, reparenting and frame steps, and checks the
// result by the hooks that ran. Each Recorder hook appends its label and hook name to one global
// list, which tests drain with Take and compare in full or in part, so an expectation covers just
// the calls since the last drain. The list outlives a fixture, so SetUp empties it before each
// test. Other tests use small components with counters, or safe references that must read as empty
// after destruction.
std::vector<std::string> g_calls;

class Recorder : public Component {
public:
    explicit Recorder(std::string label = "r") : label_(std::move(label)) {}

protected:
    void OnCreate() override { g_calls.push_back(label_ + ".create"); }
    void OnEnable() override { g_calls.push_back(label_ + ".enable"); }
    void OnStart() override { g_calls.push_back(label_ + ".start"); }
    void OnFixedUpdate() override { g_calls.push_back(label_ + ".fixed"); }
    void OnUpdate() override { g_calls.push_back(label_ + ".update"); }
    void OnLateUpdate() override { g_calls.push_back(label_ + ".late"); }
    void OnDisable() override { g_calls.push_back(label_ + ".disable"); }
    void OnDestroy() override { g_calls.push_back(label_ + ".destroy"); }

private:
    std::string label_;
};

class LifecycleTest : public testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // The exchange hands the list over and leaves an empty one in a single step, so a second Take
    // with no hooks between returns nothing.
    std::vector<std::string> Take() { return std::exchange(g_calls, {}); }
    Engine engine;
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, CreateEnableStartThenFrameOrder) {
    SceneObject& o = engine.CreateObject("A");
    o.AddComponent<Recorder>("a");
    EXPECT_EQ(Take(), (Calls{"a.create", "a.enable"}));
    engine.MutableTime().fixedDeltaTime = 1.0f / 60.0f;  // exactly one physics step per frame
    engine.Step(1.0f / 60.0f);
    // Start waits for the first stepped frame and then comes ahead of the physics step. The second
    // frame shows that it does not repeat.
    EXPECT_EQ(Take(), (Calls{"a.start", "a.fixed", "a.update", "a.late"}));
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(Take(), (Calls{"a.fixed", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, InactiveObjectCreatesNothingUntilActivated) {
    SceneObject& parent = engine.CreateObject("P");
    parent.SetActive(false);
    SceneObject& child = parent.CreateChild("C");
    child.AddComponent<Recorder>("c");
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(Take().empty());
    // The child's own flag stays on while the parent is off. Hooks follow the combined state,
    // which is why even create is held back.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(Take(), (Calls{"c.create", "c.enable"}));
    parent.SetActive(false);
    EXPECT_EQ(Take(), (Calls{"c.disable"}));
    parent.SetActive(true);  // created once, enabled again, started once
    EXPECT_EQ(Take(), (Calls{"c.enable"}));
    engine.Step(1.0f / 60.0f);
    Calls frame = Take();
    // Just the first call is compared: this test leaves the physics step length alone, so it makes
    // no claim about how many fixed calls share the frame.
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.front(), "c.start");
}

TEST_F(LifecycleTest, DisabledComponentSkipsFrameButIsCreated) {
    SceneObject& o = engine.CreateObject("A");
    Recorder& r = o.AddComponent<Recorder>("a");
    Take();
    r.SetEnabled(false);
    EXPECT_EQ(Take(), (Calls{"a.disable"}));
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(Take().empty());
    r.SetEnabled(true);
    engine.Step(1.0f / 60.0f);
    Calls c = Take();
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ((Calls{c[0], c[1]}), (Calls{"a.enable", "a.start"}));
}

TEST_F(LifecycleTest, DestructionDisablesTheTreeThenDestroysAtFrameEnd) {
    SceneObject& parent = engine.CreateObject("P");
    parent.AddComponent<Recorder>("p");
    parent.CreateChild("C").AddComponent<Recorder>("c");
    engine.Step(1.0f / 60.0f);
    Take();

    Ref<SceneObject> parentRef(&parent);
    Ref<Recorder> childRef(parent.Children()[0]->GetComponent<Recorder>());
    engine.Destroy(&parent);
    EXPECT_TRUE(parentRef);  // still there until the frame ends
    engine.Step(1.0f / 60.0f);
    Calls c = Take();
    // The last four calls are enough, whatever frame hooks came before them. The whole tree is
    // disabled, parent first, before any of it is destroyed.
    Calls tail(c.end() - 4, c.end());
    EXPECT_EQ(tail, (Calls{"p.disable", "c.disable", "p.destroy", "c.destroy"}));
    EXPECT_FALSE(parentRef);
    EXPECT_EQ(childRef.Get(), nullptr);
    EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(LifecycleTest, DelayedDestructionAndDestroyedComponentReference) {
    SceneObject& o = engine.CreateObject("A");
    Recorder& r = o.AddComponent<Recorder>("a");
    Ref<Recorder> ref(&r);
    engine.Destroy(&r, 0.5f);
    engine.Run(29);  // 0.483 s
    EXPECT_TRUE(ref);
    engine.Run(1);  // 0.5 s
    EXPECT_FALSE(ref);
    // The object outlives its component, so the lookup must fail along with the reference.
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, BoundCallbackOfDestroyedComponentDoesNothing) {
    struct Counter : Component {
        int hits = 0;
        void Hit() { ++hits; }
    };
    SceneObject& o = engine.CreateObject("A");
    Counter& c = o.AddComponent<Counter>();
    auto call = Bind(&c, &Counter::Hit);
    call();
    EXPECT_EQ(c.hits, 1);
    // Destroys at once, without waiting for the frame's end, so the second call runs with its
    // target already gone.
    engine.DestroyImmediate(&o);
    call();  // must not touch freed memory (the sanitizer build checks)
    SUCCEED();
}

TEST_F(LifecycleTest, HookErrorEndsOnlyThatHookThisFrame) {
    struct Thrower : Component {
        int updates = 0;
        void OnUpdate() override {
            ++updates;
            throw std::runtime_error("boom");
        }
    };
    SceneObject& o = engine.CreateObject("A");
    Thrower& t = o.AddComponent<Thrower>();
    // Added after the thrower on the same object, so its three updates show that an exception does
    // not stop the components behind it.
    o.AddComponent<Recorder>("b");
    LogCapture log;
    engine.Run(3);
    EXPECT_EQ(t.updates, 3);
    int bUpdates = 0;
    for (const auto& s : g_calls) bUpdates += s == "b.update";
    EXPECT_EQ(bUpdates, 3);
    // Logged the first time only; the repeats are counted, and the count is
    // logged when the scene goes.
    ASSERT_EQ(log.Count("boom"), 1);
    // Failures are counted under the text of the logged line, so that line serves as the key here.
    // Loading the next scene then logs the total, which also contains "boom" and brings the count
    // to 2.
    EXPECT_EQ(engine.HookFailures().Count(log.Lines().back().text), 3);
    engine.Scenes().LoadFromText("Next", R"({"objects": []})", "next.json");
    EXPECT_EQ(log.Count("boom"), 2);
    EXPECT_EQ(log.Lines().back().text, log.Lines().front().text + " (3 times in all)");
}

TEST_F(LifecycleTest, PhysicsStepsFollowGameTimeAndFrameCap) {
    struct FixedCounter : Component {
        int steps = 0;
        float seenDelta = 0;
        void OnFixedUpdate() override {
            ++steps;
            seenDelta = Time().deltaTime;
        }
    };
    FixedCounter& f = engine.CreateObject("A").AddComponent<FixedCounter>();
    engine.Run(50, 0.02f);  // 1 s
    EXPECT_EQ(f.steps, 50);
    EXPECT_FLOAT_EQ(f.seenDelta, 0.02f);
    engine.Step(5.0f);  // a stall: capped at 0.3333 s
    // 0.3333 s holds 16 whole steps of 0.02 s (0.32 s). The rest is too short for a seventeenth.
    EXPECT_EQ(f.steps, 50 + 16);
    EXPECT_NEAR(engine.Time().time, 1.3333, 1e-4);
}

TEST_F(LifecycleTest, ReparentKeepsWorldPlacementAndActivation) {
    SceneObject& a = engine.CreateObject("A");
    a.GetTransform().SetPosition({10, 0, 0});
    a.GetTransform().SetEulerAngles({0, 90, 0});
    SceneObject& b = engine.CreateObject("B");
    b.GetTransform().SetPosition({10, 0, 5});
    b.AddComponent<Recorder>("b");
    Take();
    a.SetActive(false);
    b.SetParent(&a);
    // Moving under an inactive parent disables the component but does not destroy it, and the
    // object leaves the root list, where A alone remains.
    EXPECT_EQ(Take(), (Calls{"b.disable"}));
    EXPECT_EQ(engine.Roots().size(), 1u);
    Vector3 p = b.GetTransform().Position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.z, 5, 1e-5);
    // 5 m ahead in the world is 5 m to the parent's left (it faces +x).
    EXPECT_NEAR(b.GetTransform().LocalPosition().x, -5, 1e-5);
    EXPECT_EQ(engine.Find("A/B"), nullptr);  // inactive
    a.SetActive(true);
    EXPECT_EQ(engine.Find("A/B"), &b);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Finds an object that comes later in the scene file, at creation.
class LooksAhead : public Component {
public:
    SceneObject* found = nullptr;
    template <class V> void describe(V&) {}

protected:
    // Runs while the scene is being loaded. If objects were added one by one with their
    // components, "Later" would not exist yet and the result would stay null.
    void OnCreate() override { found = Engine::Get().FindWithTag("Later"); }
};

TEST(SceneEntryTest, EveryObjectOfASceneIsInTheWorldBeforeAnyComponentIsCreated) {
    Engine engine;
    engine.Registry().Add<LooksAhead>("LooksAhead");
    ASSERT_TRUE(engine.Scenes().LoadFromText(
        "S", R"({"objects": [{"name": "A", "components": [{"type": "LooksAhead"}]}, {"name": "B", "tag": "Later"}]})",
        "s.json"));
    EXPECT_EQ(engine.Find("A")->GetComponent<LooksAhead>()->found, engine.Find("B"));
}

}  // namespace
}  // namespace engine
