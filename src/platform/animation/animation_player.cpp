#include "platform/animation/animation_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/animation/clip_library.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace engine {
namespace {

// A step that runs a looping clip through more passes than this fires the
// events of this many and of the last one only (a clip of a few milliseconds
// at a high speed).
constexpr int kMaxPassesPerStep = 64;

}  // namespace

std::span<const std::string_view> EnumNames(FadeMode*) {
    static constexpr std::string_view names[] = {"FixedDuration", "FixedSpeed"};
    return names;
}

AnimationPlayer::AnimationPlayer() {
    // A clip and the ones fading out under it: room for a few cross-fades in
    // quick succession without growing during play.
    states_.reserve(8);
}

AnimationPlayer::~AnimationPlayer() = default;

// ---- playing ----------------------------------------------------------------

void AnimationPlayer::Play(const ClipTransition& transition) {
    CrossFade(transition, transition.fadeDuration, transition.fadeMode);
}

void AnimationPlayer::CrossFade(const ClipTransition& transition, float fadeSeconds, FadeMode mode) {
    if (transition.clip.empty()) return;
    std::shared_ptr<const AnimationClip> clip = ClipLibrary::Get().Find(transition.clip);
    if (!clip) {
        ReportMissingClip(transition.clip);
        return;
    }
    ++playSerial_;
    auto it = std::find_if(states_.begin(), states_.end(), [&](const ClipState& s) { return s.clip == clip; });
    const bool fresh = it == states_.end();
    if (fresh) {
        ClipState s;
        s.binding = started_ ? BindingFor(clip) : -1;
        s.clip = std::move(clip);
        states_.push_back(std::move(s));
        it = states_.end() - 1;
    }
    std::rotate(states_.begin(), it, it + 1);  // the played clip becomes current

    ClipState& current = states_.front();
    if (fresh || transition.restart)
        SetStateTime(current, Clamp01(transition.startTime) * current.clip->Length());
    current.speed = std::max(transition.speed, 0.0f);
    for (ClipState& s : states_) s.targetWeight = 0;
    current.targetWeight = 1;

    if (!(fadeSeconds > 0.0f)) {
        current.weight = 1;
        current.fadeRate = 0;
        states_.erase(states_.begin() + 1, states_.end());
        return;
    }
    for (ClipState& s : states_)
        s.fadeRate = mode == FadeMode::FixedSpeed ? 1.0f / fadeSeconds
                                                  : std::fabs(s.targetWeight - s.weight) / fadeSeconds;
}

void AnimationPlayer::PlayClip(const std::string& clipName) {
    ClipTransition t;
    t.clip = clipName;
    CrossFade(t, 0.0f);
}

void AnimationPlayer::Stop() {
    ++playSerial_;
    states_.clear();
}

void AnimationPlayer::SetStateTime(ClipState& s, float seconds) {
    const float length = s.clip->Length();
    seconds = std::max(seconds, 0.0f);
    if (s.clip->Looping()) {
        float passes = std::floor(seconds / length);
        s.passes = int(passes);
        s.time = Clamp(seconds - passes * length, 0.0f, length);
    } else {
        s.passes = 0;
        s.time = std::min(seconds, length);
    }
    s.eventsFromTime = true;
}

void AnimationPlayer::SetTime(float seconds) {
    if (states_.empty()) return;
    ++playSerial_;
    SetStateTime(states_.front(), seconds);
}

void AnimationPlayer::SetNormalizedTime(float normalized) {
    if (states_.empty()) return;
    SetTime(normalized * states_.front().clip->Length());
}

void AnimationPlayer::SetCurrentSpeed(float speed) {
    if (!states_.empty()) states_.front().speed = std::max(speed, 0.0f);
}

float AnimationPlayer::CurrentSpeed() const { return states_.empty() ? 0.0f : states_.front().speed; }

// ---- queries -----------------------------------------------------------------

const AnimationClip* AnimationPlayer::CurrentClip() const {
    return states_.empty() ? nullptr : states_.front().clip.get();
}

std::string_view AnimationPlayer::CurrentClipName() const {
    return states_.empty() ? std::string_view() : std::string_view(states_.front().clip->Name());
}

float AnimationPlayer::CurrentTime() const { return states_.empty() ? 0.0f : states_.front().time; }

float AnimationPlayer::NormalizedTime() const {
    if (states_.empty()) return 0.0f;
    const ClipState& s = states_.front();
    return float(s.passes) + s.time / s.clip->Length();
}

bool AnimationPlayer::IsFinished() const {
    if (states_.empty()) return false;
    const ClipState& s = states_.front();
    return !s.clip->Looping() && s.time >= s.clip->Length();
}

float AnimationPlayer::Weight(std::string_view clipName) const {
    float w = 0;
    for (const ClipState& s : states_)
        if (s.clip->Name() == clipName) w += s.weight;
    return w;
}

bool AnimationPlayer::IsFading() const {
    for (const ClipState& s : states_)
        if (s.weight != s.targetWeight) return true;
    return false;
}

// ---- triggers ----------------------------------------------------------------

AnimationPlayer::TriggerFlag* AnimationPlayer::FindFlag(std::string_view name) {
    for (TriggerFlag& f : flags_)
        if (f.name == name) return &f;
    return nullptr;
}

const AnimationPlayer::TriggerFlag* AnimationPlayer::FindFlag(std::string_view name) const {
    for (const TriggerFlag& f : flags_)
        if (f.name == name) return &f;
    return nullptr;
}

void AnimationPlayer::SetTrigger(const std::string& name) {
    TriggerFlag* flag = FindFlag(name);
    if (!flag) {
        bool named = std::any_of(triggers.begin(), triggers.end(), [&](const TriggerRule& r) { return r.trigger == name; });
        if (!named) LogWarning("AnimationPlayer on '", Object().Path(), "': no rule consumes the trigger '", name, "'");
        flag = &flags_.emplace_back();
        flag->name = name;
    }
    flag->set = true;
    anyTriggerSet_ = true;
}

void AnimationPlayer::ResetTrigger(const std::string& name) {
    if (TriggerFlag* flag = FindFlag(name)) flag->set = false;
}

bool AnimationPlayer::IsTriggerSet(std::string_view name) const {
    const TriggerFlag* flag = FindFlag(name);
    return flag && flag->set;
}

void AnimationPlayer::ConsumeTriggers() {
    // By index: a rule's operations may set triggers or change the table.
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        TriggerFlag* flag = FindFlag(triggers[i].trigger);
        if (!flag || !flag->set) continue;
        if (!triggers[i].from.empty() && CurrentClipName() != triggers[i].from) continue;
        flag->set = false;
        if (!triggers[i].play.clip.empty()) Play(triggers[i].play);
        if (i < triggers.size()) triggers[i].actions.Invoke();
        if (!IsActiveAndEnabled()) break;
    }
    anyTriggerSet_ = std::any_of(flags_.begin(), flags_.end(), [](const TriggerFlag& f) { return f.set; });
}

// ---- events by code ---------------------------------------------------------

void AnimationPlayer::AddEvent(std::string clip, float time, std::function<void()> callback) {
    AnimationEvent& e = events.emplace_back();
    e.clip = std::move(clip);
    e.time = time;
    e.actions.Add(std::move(callback));
}

void AnimationPlayer::AddMarkerEvent(std::string clip, std::string marker, std::function<void()> callback) {
    AnimationEvent& e = events.emplace_back();
    e.clip = std::move(clip);
    e.marker = std::move(marker);
    e.actions.Add(std::move(callback));
}

// ---- binding -----------------------------------------------------------------

void AnimationPlayer::ReportMissingClip(std::string_view clipName) {
    if (std::find(missingClips_.begin(), missingClips_.end(), clipName) != missingClips_.end()) return;
    missingClips_.emplace_back(clipName);
    LogWarning("AnimationPlayer on '", Object().Path(), "': no clip named '", clipName, "' in the clip library");
}

int AnimationPlayer::TargetFor(const std::string& path, const AnimationClip& clip) {
    for (std::size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].path == path) return int(i);
    Target t;
    t.path = path;
    SceneObject* o = path.empty() ? &Object() : Object().FindChild(path);
    if (o) {
        const Transform& tr = o->GetTransform();
        t.object = o;
        t.restPosition = tr.LocalPosition();
        t.restRotation = tr.LocalRotation();
        t.restScale = tr.LocalScale();
    } else {
        // Logged once: the target stays in the table, empty.
        LogWarning("AnimationPlayer on '", Object().Path(), "': clip '", clip.Name(), "' animates '", path,
                   "', which is not below it; that part is left out");
        t.restPosition = VectorZero();
        t.restRotation = QuaternionIdentity();
        t.restScale = VectorOne();
    }
    targets_.push_back(std::move(t));
    blends_.resize(targets_.size());
    return int(targets_.size() - 1);
}

int AnimationPlayer::BindingFor(const std::shared_ptr<const AnimationClip>& clip) {
    for (std::size_t i = 0; i < bindings_.size(); ++i)
        if (bindings_[i].clip == clip) return int(i);
    Binding b;
    b.clip = clip;
    for (const ClipTrack& track : clip->Tracks()) b.trackTargets.push_back(TargetFor(track.path, *clip));
    bindings_.push_back(std::move(b));
    UpdateEventRanges();
    return int(bindings_.size() - 1);
}

void AnimationPlayer::BindByName(const std::string& clipName) {
    if (clipName.empty()) return;
    if (auto clip = ClipLibrary::Get().Find(clipName))
        BindingFor(clip);
    else
        ReportMissingClip(clipName);
}

void AnimationPlayer::ResolveNewEvents() {
    if (events.size() < resolvedEventCount_) {  // entries were removed: start over
        resolvedEvents_.clear();
        resolvedEventCount_ = 0;
    }
    for (std::size_t i = resolvedEventCount_; i < events.size(); ++i) {
        const AnimationEvent& e = events[i];
        auto clip = ClipLibrary::Get().Find(e.clip);
        if (!clip) {
            ReportMissingClip(e.clip);
            continue;
        }
        float time = e.time;
        if (!e.marker.empty()) {
            time = clip->MarkerTime(e.marker);
            if (time < 0) {
                LogWarning("AnimationPlayer on '", Object().Path(), "': clip '", e.clip, "' has no marker '", e.marker,
                           "'; its event is left out");
                continue;
            }
        }
        resolvedEvents_.push_back({int(i), Clamp(time, 0.0f, clip->Length())});
        BindingFor(clip);
    }
    resolvedEventCount_ = events.size();
    // By clip name, then time, then the order of the entries.
    std::sort(resolvedEvents_.begin(), resolvedEvents_.end(), [this](const ResolvedEvent& a, const ResolvedEvent& b) {
        int byClip = events[std::size_t(a.event)].clip.compare(events[std::size_t(b.event)].clip);
        if (byClip != 0) return byClip < 0;
        if (a.time != b.time) return a.time < b.time;
        return a.event < b.event;
    });
    UpdateEventRanges();
}

void AnimationPlayer::UpdateEventRanges() {
    for (Binding& b : bindings_) {
        const std::string& name = b.clip->Name();
        auto first = std::find_if(resolvedEvents_.begin(), resolvedEvents_.end(),
                                  [&](const ResolvedEvent& r) { return events[std::size_t(r.event)].clip == name; });
        auto last = std::find_if(first, resolvedEvents_.end(),
                                 [&](const ResolvedEvent& r) { return events[std::size_t(r.event)].clip != name; });
        b.eventBegin = int(first - resolvedEvents_.begin());
        b.eventEnd = int(last - resolvedEvents_.begin());
    }
}

void AnimationPlayer::Prepare() {
    for (const std::string& name : clips) BindByName(name);
    BindByName(startClip.clip);
    for (const TriggerRule& r : triggers) {
        BindByName(r.play.clip);
        if (!FindFlag(r.trigger)) flags_.emplace_back().name = r.trigger;
    }
    ResolveNewEvents();
    // A cross-fade holds the clip fading out beside the one fading in; a
    // quick second one, a third.
    states_.reserve(std::max<std::size_t>(states_.capacity(), 4));
}

// ---- the step ------------------------------------------------------------------

void AnimationPlayer::OnStart() {
    started_ = true;
    for (ClipState& s : states_) s.binding = BindingFor(s.clip);
    for (const std::string& name : clips) BindByName(name);
    for (const TriggerRule& r : triggers) BindByName(r.play.clip);
    if (states_.empty()) CrossFade(startClip, 0.0f);
    ResolveNewEvents();
}

void AnimationPlayer::OnLateUpdate() {
    if (events.size() != resolvedEventCount_) ResolveNewEvents();
    if (anyTriggerSet_) ConsumeTriggers();
    if (!IsActiveAndEnabled()) return;
    Advance(Time().deltaTime);
    if (!IsActiveAndEnabled()) return;
    ApplyPose();
}

void AnimationPlayer::Advance(float dt) {
    if (!(dt > 0.0f) || states_.empty()) return;
    const float rate = std::max(speed, 0.0f);
    for (ClipState& s : states_) {
        // Within rounding of the target counts as there: a fade never lingers
        // a frame longer than its time.
        s.weight = MoveTowards(s.weight, s.targetWeight, s.fadeRate * dt);
        if (std::fabs(s.targetWeight - s.weight) <= 1e-5f) s.weight = s.targetWeight;
    }
    // The clips fading out: time goes on (their pose still shows), no events.
    for (std::size_t i = 1; i < states_.size(); ++i) {
        ClipState& s = states_[i];
        const float length = s.clip->Length();
        float t = s.time + dt * rate * s.speed;
        if (s.clip->Looping()) {
            float wraps = std::floor(t / length);
            s.passes += int(wraps);
            t -= wraps * length;
        }
        s.time = Clamp(t, 0.0f, length);
    }
    states_.erase(std::remove_if(states_.begin() + 1, states_.end(),
                                 [](const ClipState& s) { return s.weight <= 0.0f && s.targetWeight <= 0.0f; }),
                  states_.end());

    // The current clip: its new time is in place before any event runs, so an
    // operation that plays, stops or sets the time is not undone afterwards.
    ClipState& current = states_.front();
    const float seconds = dt * rate * current.speed;
    if (!(seconds > 0.0f)) return;
    const std::shared_ptr<const AnimationClip> clip = current.clip;  // an event may drop the state
    const int binding = current.binding;
    const Sweep from{current.time, current.passes, current.eventsFromTime};
    const Sweep to = SweepTime(*clip, from, seconds, -1);
    current.time = to.time;
    current.passes = to.passes;
    current.eventsFromTime = to.eventsFromTime;
    if (binding >= 0 && bindings_[std::size_t(binding)].eventBegin != bindings_[std::size_t(binding)].eventEnd)
        SweepTime(*clip, from, seconds, binding);
}

AnimationPlayer::Sweep AnimationPlayer::SweepTime(const AnimationClip& clip, Sweep at, float seconds,
                                                  int fireBinding) {
    const float length = clip.Length();
    const std::uint64_t serial = playSerial_;
    const bool fire = fireBinding >= 0;
    float remaining = seconds;
    for (int pass = 0;; ++pass) {
        if (pass == kMaxPassesPerStep && remaining >= length) {  // the rest of the whole passes, silently
            float wraps = std::floor(remaining / length);
            at.passes += int(wraps);
            remaining -= wraps * length;
        }
        float to = at.time + remaining;
        if (!clip.Looping() || to < length) {
            to = std::min(to, length);
            if (fire) FireEvents(fireBinding, at.time, to, at.eventsFromTime);
            at.time = to;
            at.eventsFromTime = false;
            return at;
        }
        if (fire) {
            FireEvents(fireBinding, at.time, length, at.eventsFromTime);
            if (playSerial_ != serial || !IsActiveAndEnabled()) return at;
        }
        remaining -= length - at.time;
        ++at.passes;
        at.time = 0;
        at.eventsFromTime = true;
        if (!(remaining > 0.0f)) return at;
    }
}

void AnimationPlayer::FireEvents(int binding, float from, float to, bool inclusive) {
    if (binding < 0) return;
    const std::uint64_t serial = playSerial_;
    const int begin = bindings_[std::size_t(binding)].eventBegin;
    const int end = bindings_[std::size_t(binding)].eventEnd;
    for (int i = begin; i < end; ++i) {
        const ResolvedEvent r = resolvedEvents_[std::size_t(i)];
        if (!(r.time > from || (inclusive && r.time == from)) || r.time > to) continue;
        if (std::size_t(r.event) >= events.size()) continue;
        events[std::size_t(r.event)].actions.Invoke();
        if (playSerial_ != serial || !IsActiveAndEnabled()) return;
    }
}

void AnimationPlayer::ApplyPose() {
    if (states_.empty()) return;
    float total = 0;
    for (const ClipState& s : states_)
        if (s.binding >= 0) total += s.weight;
    if (!(total > 0.0f)) return;
    // Fixed-speed fades can take the sum above 1 for a while: scale it back.
    const float norm = total > 1.0f ? 1.0f / total : 1.0f;

    for (Blend& b : blends_) {
        b.position = VectorZero();
        b.rotation = Quaternion(0, 0, 0, 0);
        b.scale = VectorZero();
        b.positionWeight = b.rotationWeight = b.scaleWeight = 0;
    }
    for (const ClipState& s : states_) {
        if (s.binding < 0 || !(s.weight > 0.0f)) continue;
        const float w = s.weight * norm;
        const Binding& binding = bindings_[std::size_t(s.binding)];
        const std::vector<ClipTrack>& tracks = s.clip->Tracks();
        for (std::size_t k = 0; k < tracks.size(); ++k) {
            const ClipTrack& track = tracks[k];
            const int target = binding.trackTargets[k];
            Blend& b = blends_[std::size_t(target)];
            if (track.AnimatesPosition()) {
                b.position += track.PositionAt(s.time) * w;
                b.positionWeight += w;
            }
            if (track.AnimatesRotation()) {
                Quaternion q = track.RotationAt(s.time);
                // q and -q are the same turn: add the one on the rest pose's side.
                if (glm::dot(q, targets_[std::size_t(target)].restRotation) < 0.0f) q = -q;
                b.rotation = b.rotation + q * w;
                b.rotationWeight += w;
            }
            if (track.AnimatesScale()) {
                b.scale += track.ScaleAt(s.time) * w;
                b.scaleWeight += w;
            }
        }
    }
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const Blend& b = blends_[i];
        if (b.positionWeight <= 0 && b.rotationWeight <= 0 && b.scaleWeight <= 0) continue;
        SceneObject* o = targets_[i].object.Get();
        if (!o) continue;
        const Target& t = targets_[i];
        Transform& tr = o->GetTransform();
        if (b.positionWeight > 0) tr.SetLocalPosition(b.position + t.restPosition * std::max(0.0f, 1.0f - b.positionWeight));
        if (b.rotationWeight > 0) {
            Quaternion q = b.rotation + t.restRotation * std::max(0.0f, 1.0f - b.rotationWeight);
            float len = glm::length(q);
            tr.SetLocalRotation(len > 1e-6f ? q / len : t.restRotation);
        }
        if (b.scaleWeight > 0) tr.SetLocalScale(b.scale + t.restScale * std::max(0.0f, 1.0f - b.scaleWeight));
    }
}

}  // namespace engine
