// The animation player: cross-fade weights and the blended pose in both fade
// modes, setting the clip's time, clip events (once per pass, frames that run
// past them, loops, operations that change the playback), triggers and their
// rules, freezing while disabled, a missing child, scene data, the key shapes
// of the builder, and a steady state that allocates nothing.
#include <gtest/gtest.h>

#include "allocation_counter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/animation/animation_player.h"
#include "platform/animation/clip_builder.h"
#include "platform/animation/clip_library.h"
#include "platform/animation/register_animation.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

namespace {


}  // namespace

// The no-throw forms too (std::stable_sort's buffer), so that every block
// freed below came from malloc.

namespace engine {
namespace {

constexpr float kFrame = 0.05f;

class AnimationTest : public testing::Test {
protected:
    void SetUp() override {
        arm.GetTransform().SetLocalPosition({0, 0, 3});  // the rest pose fills in where weights fall short
        // Constant poses: the blend shows the weights directly.
        library.Add(ClipBuilder("PoseA", 1.0f, true).Position("Arm", 0, {1, 0, 0}).Position("Arm", 1, {1, 0, 0}).Build());
        library.Add(ClipBuilder("PoseB", 1.0f, true)
                        .Position("Arm", 0, {0, 2, 0})
                        .Position("Arm", 1, {0, 2, 0})
                        .Rotation("Head/Jaw", 0, {40, 0, 0})
                        .Rotation("Head/Jaw", 1, {40, 0, 0})
                        .Build());
        // The arm slides along x from 0 to 1 m over one second.
        for (bool looping : {false, true})
            library.Add(ClipBuilder(looping ? "SlideLoop" : "Slide", 1.0f, looping)
                            .Shape(KeyShape::Linear)
                            .Position("Arm", 0, {0, 0, 0})
                            .Position("Arm", 1, {1, 0, 0})
                            .Build());
    }

    static ClipTransition Clip(const char* name, float fade = 0.0f) {
        ClipTransition t;
        t.clip = name;
        t.fadeDuration = fade;
        return t;
    }
    void Run(float seconds, float frame = kFrame) { engine.Run(int(std::lround(seconds / frame)), frame); }
    Vector3 ArmAt() const { return arm.GetTransform().LocalPosition(); }

    Engine engine;
    ClipLibrary& library = ClipLibrary::Of(engine);
    SceneObject& rig = engine.CreateObject("Rig");
    SceneObject& arm = rig.CreateChild("Arm");
    SceneObject& jaw = rig.CreateChild("Head").CreateChild("Jaw");
    AnimationPlayer& player = rig.AddComponent<AnimationPlayer>();
};

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(AnimationTest, CrossFadeMovesWeightsOverTheFadeAndBlendsThePose) {
    // Fading in from nothing: the rest of the weight keeps the rest pose.
    player.Play(Clip("PoseA", 0.5f));
    Run(0.25f);
    EXPECT_NEAR(player.Weight("PoseA"), 0.5f, 1e-4f);
    ExpectNear(ArmAt(), {0.5f, 0, 1.5f});
    Run(0.25f);
    EXPECT_FLOAT_EQ(player.Weight("PoseA"), 1);
    ExpectNear(ArmAt(), {1, 0, 0});

    player.Play(Clip("PoseB", 0.5f));
    EXPECT_EQ(player.CurrentClipName(), "PoseB");
    Run(0.25f);
    EXPECT_NEAR(player.Weight("PoseA"), 0.5f, 1e-4f);
    EXPECT_NEAR(player.Weight("PoseB"), 0.5f, 1e-4f);
    EXPECT_TRUE(player.IsFading());
    ExpectNear(ArmAt(), {0.5f, 1, 0});
    // PoseA leaves the jaw alone: its share is the rest pose, so half the turn.
    EXPECT_NEAR(Angle(jaw.GetTransform().LocalRotation(), QuaternionIdentity()), 20.0f, 0.01f);

    Run(0.25f);
    EXPECT_NEAR(player.Weight("PoseB"), 1, 1e-4f);
    EXPECT_EQ(player.Weight("PoseA"), 0);  // dropped once faded out
    EXPECT_FALSE(player.IsFading());
    ExpectNear(ArmAt(), {0, 2, 0});
}

// From an even blend, back to PoseA over 0.5 s: the normal mode takes the
// whole fade time, the fixed-speed mode moves at 2 per second and so needs
// half of it for the half that is left.
TEST_F(AnimationTest, FadeModesDifferWhenTheClipIsPartlyFadedIn) {
    struct Case {
        FadeMode mode;
        float weightAfterTenthSecond;
        float secondsToFull;
    };
    for (const Case& c : {Case{FadeMode::FixedDuration, 0.6f, 0.5f}, Case{FadeMode::FixedSpeed, 0.7f, 0.25f}}) {
        SCOPED_TRACE(int(c.mode));
        player.Play(Clip("PoseA"));
        Run(kFrame);
        player.Play(Clip("PoseB", 0.5f));
        Run(0.25f);
        ASSERT_NEAR(player.Weight("PoseA"), 0.5f, 1e-4f);

        player.CrossFade(Clip("PoseA", 3.0f), 0.5f, c.mode);  // the given fade overrides the transition's
        Run(0.1f);
        EXPECT_NEAR(player.Weight("PoseA"), c.weightAfterTenthSecond, 1e-4f);
        EXPECT_NEAR(player.Weight("PoseA") + player.Weight("PoseB"), 1, 1e-4f);
        Run(c.secondsToFull - 0.1f - kFrame);
        EXPECT_TRUE(player.IsFading());
        Run(kFrame);
        EXPECT_FALSE(player.IsFading());
        EXPECT_NEAR(player.Weight("PoseA"), 1, 1e-4f);
    }

    // A transition's own fade mode is used by Play.
    ClipTransition fixedSpeed = Clip("PoseB", 0.5f);
    fixedSpeed.fadeMode = FadeMode::FixedSpeed;
    player.Play(Clip("PoseB", 0.5f));
    Run(0.25f);
    player.Play(Clip("PoseA", 0.5f));
    Run(kFrame);
    player.Play(fixedSpeed);  // PoseB at 0.45: 0.55 to go at 2 per second (0.5 s in the normal mode)
    Run(0.3f);
    EXPECT_FALSE(player.IsFading());
}

TEST_F(AnimationTest, SettingTheTimeInSecondsOrAsAFraction) {
    player.Play(Clip("Slide"));
    Run(kFrame);
    player.SetTime(0.25f);
    EXPECT_FLOAT_EQ(player.CurrentTime(), 0.25f);
    Run(kFrame);
    EXPECT_NEAR(ArmAt().x, 0.3f, 1e-4f);
    player.SetNormalizedTime(0.5f);
    Run(kFrame);
    EXPECT_NEAR(player.NormalizedTime(), 0.55f, 1e-4f);
    player.SetTime(5);  // past the end of a clip that does not loop: its end
    EXPECT_TRUE(player.IsFinished());
    EXPECT_FLOAT_EQ(player.NormalizedTime(), 1);
    Run(kFrame);
    EXPECT_NEAR(ArmAt().x, 1, 1e-4f);

    // A looping clip counts its passes.
    player.Play(Clip("SlideLoop"));
    player.SetTime(2.5f);
    EXPECT_FLOAT_EQ(player.CurrentTime(), 0.5f);
    EXPECT_FLOAT_EQ(player.NormalizedTime(), 2.5f);
    Run(0.6f);
    EXPECT_NEAR(player.NormalizedTime(), 3.1f, 1e-3f);
    EXPECT_FALSE(player.IsFinished());
    EXPECT_NEAR(ArmAt().x, 0.1f, 1e-3f);
}

// A 1 s clip with one event, played for a while at a given frame length.
TEST_F(AnimationTest, EventsFireOncePerPassOverTheirTime) {
    struct Case {
        const char* what;
        bool looping;
        float eventTime;
        float frame;
        float playerSpeed;
        float seconds;
        int fired;
    };
    const Case cases[] = {
        {"middle", false, 0.5f, kFrame, 1, 2, 1},
        {"frames run past it", false, 0.5f, 0.3333f, 1, 2, 1},
        {"at the start", false, 0, kFrame, 1, 2, 1},
        {"at the end", false, 1, 0.3f, 1, 3, 1},
        {"each loop", true, 0.5f, kFrame, 1, 3.2f, 3},
        {"each loop, at the start", true, 0, kFrame, 1, 2.5f, 3},
        {"each loop, at the end", true, 1, kFrame, 1, 2.5f, 2},
        {"frames of several loops", true, 0.5f, 0.3333f, 4, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = c.looping ? "Loop" : "Once";
        library.Add(ClipBuilder(name, 1.0f, c.looping).Position("Arm", 0, {0, 0, 0}).Build());
        SceneObject& o = engine.CreateObject("Rig2");
        o.CreateChild("Arm");
        AnimationPlayer& p = o.AddComponent<AnimationPlayer>();
        p.speed = c.playerSpeed;
        int fired = 0;
        p.AddEvent(name, c.eventTime, [&] { ++fired; });
        p.Play(Clip(name));
        Run(c.seconds, c.frame);
        EXPECT_EQ(fired, c.fired);
        engine.DestroyImmediate(&o);
    }
}

TEST_F(AnimationTest, EventsAfterJumpsReplaysAndOperationsThatPlayAnotherClip) {
    int blows = 0, ends = 0;
    player.AddEvent("Slide", 0.5f, [&] { ++blows; });
    // The end of the clip plays another one (a reload that returns to idle).
    player.AddEvent("Slide", 1.0f, [&] {
        ++ends;
        player.Play(Clip("PoseA"));
    });
    player.AddEvent("Slide", 1.0f, [&] { ++ends; });  // not reached: the playback changed

    player.Play(Clip("Slide"));
    Run(0.2f);
    player.SetTime(0.7f);  // jumps over the blow: not fired
    Run(0.2f);
    EXPECT_EQ(blows, 0);
    player.SetTime(0.5f);  // exactly at it: fires on the next step, once
    Run(0.2f);
    EXPECT_EQ(blows, 1);
    Run(0.5f);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.CurrentClipName(), "PoseA");

    player.Play(Clip("Slide"));  // played again: a new pass
    Run(1.2f);
    EXPECT_EQ(blows, 2);
    EXPECT_EQ(ends, 2);

    // A clip that fades out fires no more events.
    player.Play(Clip("Slide"));
    Run(0.2f);
    player.Play(Clip("PoseB", 1.0f));
    Run(0.5f);
    EXPECT_GT(player.Weight("Slide"), 0);
    EXPECT_EQ(blows, 2);
}

TEST_F(AnimationTest, TriggersWaitForARuleThatConsumesThem) {
    library.Add(ClipBuilder("Flash", 0.2f).Shape(KeyShape::Linear).Scale("Arm", 0, {1, 1, 1}).Scale("Arm", 0.2f, {0, 0, 0}).Build());
    TriggerRule shot;
    shot.trigger = "Shot";
    shot.play = Clip("Flash");
    player.triggers.push_back(shot);
    TriggerRule roar;
    roar.trigger = "Roar";
    roar.from = "PoseA";
    int roars = 0;
    roar.actions.Add([&] { ++roars; });
    player.triggers.push_back(roar);

    Run(kFrame);
    EXPECT_EQ(player.CurrentClip(), nullptr);
    player.SetTrigger("Shot");
    EXPECT_TRUE(player.IsTriggerSet("Shot"));
    Run(kFrame);
    EXPECT_FALSE(player.IsTriggerSet("Shot"));
    EXPECT_TRUE(player.IsPlaying("Flash"));
    EXPECT_NEAR(player.CurrentTime(), kFrame, 1e-5f);
    Run(0.1f);
    player.SetTrigger("Shot");  // again half way: from the start again
    Run(kFrame);
    EXPECT_NEAR(player.CurrentTime(), kFrame, 1e-5f);
    EXPECT_NEAR(arm.GetTransform().LocalScale().x, 0.75f, 1e-4f);

    // "Roar" only from PoseA: it stays set until then, and fires once.
    player.SetTrigger("Roar");
    Run(0.5f);
    EXPECT_TRUE(player.IsTriggerSet("Roar"));
    EXPECT_EQ(roars, 0);
    player.Play(Clip("PoseA"));
    Run(0.5f);
    EXPECT_EQ(roars, 1);
    EXPECT_FALSE(player.IsTriggerSet("Roar"));

    player.SetTrigger("Roar");
    player.ResetTrigger("Roar");
    Run(kFrame);
    EXPECT_EQ(roars, 1);

    LogCapture log;
    player.SetTrigger("Shoot");  // a typo: no rule
    player.SetTrigger("Shoot");
    Run(kFrame);
    EXPECT_EQ(log.Count("'Shoot'"), 1);
    EXPECT_TRUE(player.IsTriggerSet("Shoot"));
}

TEST_F(AnimationTest, DisabledPlayerResumesTheSameClipFromTheSameTime) {
    LogCapture log;  // "Later" has no rule
    int fired = 0;
    player.AddEvent("SlideLoop", 0.5f, [&] { ++fired; });
    player.Play(Clip("PoseA"));
    Run(kFrame);
    player.Play(Clip("SlideLoop", 0.5f));
    Run(0.2f);
    const float time = player.CurrentTime(), weight = player.Weight("SlideLoop");
    const Vector3 pose = ArmAt();

    for (bool byObject : {false, true}) {
        SCOPED_TRACE(byObject ? "object deactivated" : "component disabled");
        if (byObject)
            rig.SetActive(false);
        else
            player.SetEnabled(false);
        player.SetTrigger("Later");  // kept while disabled
        Run(2.0f);
        EXPECT_EQ(player.CurrentClipName(), "SlideLoop");
        EXPECT_FLOAT_EQ(player.CurrentTime(), time);
        EXPECT_FLOAT_EQ(player.Weight("SlideLoop"), weight);
        ExpectNear(ArmAt(), pose);
        EXPECT_EQ(fired, 0);
        if (byObject)
            rig.SetActive(true);
        else
            player.SetEnabled(true);
        EXPECT_TRUE(player.IsTriggerSet("Later"));
        player.ResetTrigger("Later");
    }
    Run(kFrame);
    EXPECT_NEAR(player.CurrentTime(), time + kFrame, 1e-5f);
    EXPECT_NEAR(player.Weight("SlideLoop"), weight + kFrame * 2, 1e-4f);
    Run(0.3f);
    EXPECT_EQ(fired, 1);
}

TEST_F(AnimationTest, MissingChildIsLoggedOnceAndTheRestStillAnimates) {
    library.Add(ClipBuilder("Limp", 1.0f, true)
                    .Position("Arm", 0, {5, 0, 0})
                    .Position("Ghost/Bone", 0, {1, 1, 1})
                    .Build());
    library.Add(ClipBuilder("Limp2", 1.0f, true).Position("Ghost/Bone", 0, {2, 2, 2}).Build());
    player.clips = {"Limp"};
    LogCapture log;
    Run(kFrame);  // bound at start, before it plays
    EXPECT_EQ(log.Count("Ghost/Bone"), 1);
    player.Play(Clip("Limp"));
    Run(0.5f);
    player.Play(Clip("Limp2", 0.2f));
    Run(0.5f);
    player.Play(Clip("Limp"));
    Run(0.5f);
    EXPECT_EQ(log.Count("Ghost/Bone"), 1);
    ExpectNear(ArmAt(), {5, 0, 0});

    player.Play(Clip("NoSuchClip"));
    player.Play(Clip("NoSuchClip"));
    EXPECT_EQ(log.Count("NoSuchClip"), 1);
    EXPECT_EQ(player.CurrentClipName(), "Limp");
}

class Probe : public Component {
public:
    int blows = 0, ends = 0;
    void Blow() { ++blows; }
    void End() { ++ends; }
    template <class V> void describe(V& v) {
        v.action("Blow", &Probe::Blow);
        v.action("End", &Probe::End);
    }
};

TEST_F(AnimationTest, SceneDataBindsEventsTriggersAndTheStartClip) {
    RegisterAnimationComponents(engine.Registry());
    engine.Registry().Add<Probe>("Probe");
    library.Add(ClipBuilder("Swing", 1.0f).Rotation("Arm", 0, {0, 0, 0}).Rotation("Arm", 1, {0, 90, 0}).Marker("Blow", 0.4f).Build());
    constexpr const char* kScene = R"J({ "name": "Arena", "objects": [
      { "name": "Creature", "components": [
          { "type": "Probe" },
          { "type": "AnimationPlayer", "clips": ["Swing"], "startClip": { "clip": "PoseA" },
            "events": [ { "clip": "Swing", "marker": "Blow", "actions": ["Probe.Blow"] },
                        { "clip": "Swing", "time": 0.9, "actions": ["Probe.End"] } ],
            "triggers": [ { "trigger": "Attack",
                            "play": { "clip": "Swing", "fadeDuration": 0.2, "fadeMode": "FixedSpeed" } } ] } ],
        "children": [ { "name": "Arm" } ] } ] })J";
    ASSERT_TRUE(engine.Scenes().LoadFromText("Arena", kScene, "arena.json"));
    SceneObject* creature = engine.Find("Creature");
    ASSERT_NE(creature, nullptr);
    auto* p = creature->GetComponent<AnimationPlayer>();
    auto* probe = creature->GetComponent<Probe>();
    ASSERT_TRUE(p && probe);
    Run(kFrame);
    EXPECT_TRUE(p->IsPlaying("PoseA"));

    ActionArg attack;
    attack.kind = ActionArg::Kind::Text;
    attack.text = "Attack";
    ASSERT_TRUE(engine.Registry().Invoke(*p, "SetTrigger", attack));
    Run(kFrame);
    EXPECT_TRUE(p->IsPlaying("Swing"));
    Run(0.1f);
    EXPECT_NEAR(p->Weight("Swing"), 0.75f, 1e-4f);  // 0.2 s fade at a fixed speed of 5 per second
    Run(1.0f);
    EXPECT_EQ(probe->blows, 1);
    EXPECT_EQ(probe->ends, 1);
}

TEST_F(AnimationTest, BuilderShapesKeys) {
    auto linear = ClipBuilder("L", 1).Shape(KeyShape::Linear).Position("", 0, {0, 0, 0}).Position("", 1, {1, 0, 0}).Build();
    auto flat = ClipBuilder("F", 1).Shape(KeyShape::Flat).Position("", 0, {0, 0, 0}).Position("", 1, {1, 0, 0}).Build();
    EXPECT_NEAR(linear->Tracks()[0].PositionAt(0.25f).x, 0.25f, 1e-6f);
    EXPECT_NEAR(flat->Tracks()[0].PositionAt(0.25f).x, 0.15625f, 1e-6f);  // eases out of the key

    // Two keys at one time: a jump.
    auto jump = ClipBuilder("J", 1)
                    .Shape(KeyShape::Linear)
                    .Scale("", 0, {1, 1, 1})
                    .Scale("", 0.5f, {1, 1, 1})
                    .Scale("", 0.5f, {0, 0, 0})
                    .Scale("", 1, {0, 0, 0})
                    .Build();
    EXPECT_FLOAT_EQ(jump->Tracks()[0].ScaleAt(0.49f).y, 1);
    EXPECT_FLOAT_EQ(jump->Tracks()[0].ScaleAt(0.51f).y, 0);

    // Smooth through a middle key; across the seam of a loop keyed at both ends.
    auto smooth = ClipBuilder("S", 2).Position("", 0, {0, 0, 0}).Position("", 1, {1, 0, 0}).Position("", 2, {2, 0, 0}).Build();
    const ClipTrack& s = smooth->Tracks()[0];
    EXPECT_NEAR(s.PositionAt(1.01f).x - 1, 1 - s.PositionAt(0.99f).x, 1e-4f);
    auto loop = ClipBuilder("O", 1, true)
                    .Position("", 0, {0, 0, 0})
                    .Position("", 0.25f, {1, 0, 0})
                    .Position("", 0.75f, {-1, 0, 0})
                    .Position("", 1, {0, 0, 0})
                    .Build();
    const ClipTrack& o = loop->Tracks()[0];
    const float e = 1e-3f;
    EXPECT_NEAR(o.PositionAt(e).x / e, 4, 0.05f);
    EXPECT_NEAR((0 - o.PositionAt(1 - e).x) / e, 4, 0.05f);
    EXPECT_FLOAT_EQ(loop->Length(), 1);
}

TEST_F(AnimationTest, SteadyPlayAndCrossFadesAllocateNothing) {
    TriggerRule shot;
    shot.trigger = "Shot";
    shot.play = Clip("PoseB", 0.1f);
    player.triggers.push_back(shot);
    player.clips = {"PoseA", "PoseB", "SlideLoop"};
    player.Play(Clip("SlideLoop"));
    Run(0.5f);
    player.SetTrigger("Shot");  // the flag exists from here on
    Run(0.5f);

    const long long before = AllocationCount();
    for (int i = 0; i < 30; ++i) {
        if (i % 10 == 0) player.Play(Clip("PoseA", 0.2f));
        if (i % 10 == 3) player.CrossFade(Clip("SlideLoop"), 0.3f, FadeMode::FixedSpeed);
        if (i % 10 == 6) player.SetTrigger("Shot");
        engine.Step(kFrame);
    }
    EXPECT_EQ(AllocationCount() - before, 0);
}

}  // namespace
}  // namespace engine
