// AnimationPlayer: plays clips of the ClipLibrary on the objects below its
// own, cross-fading from one to the next, and runs the clip events and
// trigger rules that scene data binds to public operations. A component;
// its late step (after the frame steps and the timed routines, so a clip
// started by game code this frame is already in the pose) consumes the set
// triggers, advances the clips, fires the events and writes the pose.
//
// One clip is current: the one played last. The others are fading out and
// are dropped once their weight reaches 0. Weights blend the local poses of
// the animated objects; where the weights add up to less than 1 the pose the
// object had when it was bound (its rest pose) fills in.
//
// Events fire for the current clip only (a clip fading out fires nothing:
// what it would announce no longer applies), once per pass over their time,
// also when one frame runs past several of them; a looping clip fires them
// once per loop. Setting the time jumps: the events skipped are not fired,
// and one exactly at the new time fires on the next step.
//
// Disabling the player (or its object) freezes it; enabled again, it goes
// on with the same clip from the same time, fades and set triggers included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/animation/clip_transition.h"
#include "platform/core/math.h"
#include "platform/scene/action_list.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {

// A moment of a clip bound to operations (the creature's blow, the end of a
// gun's reload).
struct AnimationEvent {
    std::string clip;
    // A marker of the clip; when empty, `time` says the moment.
    std::string marker;
    // Seconds from the clip's start; past its end it is clamped to the end.
    float time = 0;
    ActionList actions;

    template <class V> void describe(V& v) {
        v.field("clip", clip);
        v.field("marker", marker);
        v.field("time", time);
        v.field("actions", actions);
    }
};

// One row of the player's transition table. A set trigger waits until the
// first rule for it whose `from` matches consumes it, then the rule plays
// `play` and calls `actions`.
struct TriggerRule {
    std::string trigger;
    // The clip that must be current; empty: any (or none).
    std::string from;
    // Played when the rule fires; an empty clip plays nothing.
    ClipTransition play;
    // Called when the rule fires, after `play` has started.
    ActionList actions;

    template <class V> void describe(V& v) {
        v.field("trigger", trigger);
        v.field("from", from);
        v.field("play", play);
        v.field("actions", actions);
    }
};

class AnimationPlayer : public Component {
public:
    // Clips this player uses, bound at start so that a missing child shows
    // in the log at once; any other clip binds when first played.
    std::vector<std::string> clips;
    // Played at start, at once (no fade), unless a clip was played before.
    ClipTransition startClip;
    // Multiplies the playback rate of every clip (not the fades).
    float speed = 1;
    std::vector<AnimationEvent> events;
    std::vector<TriggerRule> triggers;

    AnimationPlayer();
    ~AnimationPlayer() override;

    // Plays the transition with its own fade.
    void Play(const ClipTransition& transition);
    // Plays the transition with the given fade (s; 0 cuts at once).
    void CrossFade(const ClipTransition& transition, float fadeSeconds, FadeMode mode = FadeMode::FixedDuration);
    // Cuts to the named clip from its start (an operation for scene data).
    void PlayClip(const std::string& clipName);
    // No clip plays any more; the objects keep their last pose.
    void Stop();

    // The current clip's time, in seconds (a looping clip counts its loops:
    // 2.5 s of a 1 s loop is half way through its third pass) or as a
    // fraction of the clip. Nothing without a current clip.
    void SetTime(float seconds);
    void SetNormalizedTime(float normalized);

    // The current clip's playback rate, as ClipTransition::speed (below 0
    // reads 0); the next play sets it again from its transition. Nothing
    // without a current clip. A gait matched to the ground speed calls it
    // every frame.
    void SetCurrentSpeed(float speed);
    // 0 without a current clip.
    float CurrentSpeed() const;

    // The current clip, nullptr (or "") when none plays.
    const AnimationClip* CurrentClip() const;
    std::string_view CurrentClipName() const;
    bool IsPlaying(std::string_view clipName) const { return CurrentClip() && CurrentClipName() == clipName; }
    // Seconds into the current pass of the current clip.
    float CurrentTime() const;
    // Passes completed plus the fraction of the current one: 1.25 is a
    // quarter into a looping clip's second pass; a clip that does not loop
    // stops at 1.
    float NormalizedTime() const;
    // The current clip does not loop and has reached its end.
    bool IsFinished() const;
    // Blend weight of the named clip, 0 when it is not playing.
    float Weight(std::string_view clipName) const;
    bool IsFading() const;

    // Triggers by name. A set trigger stays set until a rule consumes it or
    // it is reset. Setting one that no rule names logs one warning.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(std::string_view name) const;

    // Events wired by code: a callback at `time` seconds of the clip, or at
    // one of its markers. They take effect at the next step.
    void AddEvent(std::string clip, float time, std::function<void()> callback);
    void AddMarkerEvent(std::string clip, std::string marker, std::function<void()> callback);

    // Makes now what the player would make on first use in play: the
    // bindings of every clip it names (its list, start clip, trigger rules,
    // events), the flags of its triggers and room for its cross-fades. For
    // a scene's load, also for players not active yet (a gun in its holster):
    // their start, and their first clips, then allocate nothing.
    void Prepare();
    // The same for one more clip by name, one that code plays (a gun's shot).
    void PrepareClip(const std::string& clipName) { BindByName(clipName); }

    template <class V> void describe(V& v) {
        v.field("clips", clips);
        v.field("startClip", startClip);
        v.field("speed", speed);
        v.field("events", events);
        v.field("triggers", triggers);
        v.action("PlayClip", &AnimationPlayer::PlayClip);
        v.action("SetTrigger", &AnimationPlayer::SetTrigger);
        v.action("ResetTrigger", &AnimationPlayer::ResetTrigger);
        v.action("Stop", &AnimationPlayer::Stop);
    }

protected:
    void OnStart() override;
    void OnLateUpdate() override;

private:
    // One animated object, found by its path at binding.
    struct Target {
        std::string path;
        Ref<SceneObject> object;  // empty when missing, or destroyed since
        Vector3 restPosition;
        Quaternion restRotation;
        Vector3 restScale;
    };
    // A clip as this player applies it.
    struct Binding {
        std::shared_ptr<const AnimationClip> clip;
        std::vector<int> trackTargets;  // per track of the clip, into targets_
        int eventBegin = 0;             // its events in resolvedEvents_
        int eventEnd = 0;
    };
    struct ResolvedEvent {
        int event;   // into `events`
        float time;  // s
    };
    struct ClipState {
        std::shared_ptr<const AnimationClip> clip;
        int binding = -1;  // -1 until the player has started
        float time = 0;    // s into the current pass, 0 to the length
        int passes = 0;    // completed loops
        float speed = 1;
        float weight = 0;
        float targetWeight = 0;
        float fadeRate = 0;  // weight per second
        // An event exactly at `time` has yet to fire (after a play or a jump).
        bool eventsFromTime = true;
    };
    struct Blend {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        float positionWeight, rotationWeight, scaleWeight;
    };
    struct TriggerFlag {
        std::string name;
        bool set = false;
    };
    // Where a clip's time goes from one step to the next.
    struct Sweep {
        float time;
        int passes;
        bool eventsFromTime;
    };

    int BindingFor(const std::shared_ptr<const AnimationClip>& clip);
    void BindByName(const std::string& clipName);
    int TargetFor(const std::string& path, const AnimationClip& clip);
    void ReportMissingClip(std::string_view clipName);
    void ResolveNewEvents();
    void UpdateEventRanges();
    void ConsumeTriggers();
    void Advance(float dt);
    // Where `seconds` of playback take a clip from `at`; with a binding,
    // fires its events passed on the way and stops at the first one whose
    // operation changes the playback.
    Sweep SweepTime(const AnimationClip& clip, Sweep at, float seconds, int fireBinding);
    void FireEvents(int binding, float from, float to, bool inclusive);
    void ApplyPose();
    static void SetStateTime(ClipState& s, float seconds);
    TriggerFlag* FindFlag(std::string_view name);
    const TriggerFlag* FindFlag(std::string_view name) const;

    bool started_ = false;
    bool anyTriggerSet_ = false;
    // Bumped by every play, stop and time change: an event whose operation
    // changes the playback ends the firing of that step.
    std::uint64_t playSerial_ = 0;
    std::size_t resolvedEventCount_ = 0;  // `events` entries looked at so far
    std::vector<ClipState> states_;       // [0] is current when not empty
    std::vector<Binding> bindings_;
    std::vector<Target> targets_;
    std::vector<Blend> blends_;  // per target; scratch of ApplyPose
    std::vector<ResolvedEvent> resolvedEvents_;
    std::vector<TriggerFlag> flags_;
    std::vector<std::string> missingClips_;  // already logged
};

}  // namespace engine
