/*
 * Turns sounds as they start into a short list of entries, oldest first, and draws that list on a
 * fixed pool of UI lines. OnPlayed and OnStep add or refresh entries; OnLateUpdate turns their
 * directions with the listener, gives ended sounds an expiry time and removes what has expired.
 * Each change to the list is followed by Layout, which maps entries to lines and rebuilds only the
 * lines whose content differs.
 */
#include "comfort/captions.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "comfort/comfort_options.h"
#include "creature/gorvane_sounds.h"
#include "localization/localization_controller.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace comfort {
namespace {

constexpr const char* kStepsKey = "CreatureSteps";

// The caption key of a clip, or nullptr for a sound that is not captioned.
const char* KeyOf(std::string_view clip) {
    auto in = [&](const auto& names) { return std::find(names.begin(), names.end(), clip) != names.end(); };
    if (in(gorvane_sounds::kIdle) || in(gorvane_sounds::kEscape)) return "CreatureCall";
    if (in(gorvane_sounds::kShout)) return "CreatureRoar";
    if (in(gorvane_sounds::kAttack)) return "CreatureAttack";
    if (in(gorvane_sounds::kCry)) return "CreaturePain";
    if (in(gorvane_sounds::kStep)) return kStepsKey;
    if (clip == gorvane_sounds::kChaseMusic) return "ChaseMusicStarts";
    return nullptr;
}

// Where `at` lies for the listener; None without one.
SoundDirection DirectionFor(const engine::AudioListener* listener, const engine::Vector3& at) {
    if (!listener) return SoundDirection::None;
    const engine::Transform& t = listener->GetTransform();
    return DirectionOf(t.Position(), t.Forward(), t.Right(), at);
}

constexpr float kFontSizes[] = {22, 28, 36};
constexpr float kLineGap = 8;

}  // namespace

// Projects the horizontal offset onto the facing and right vectors and lets the larger part
// decide. With forward +z and right +x, an offset of x 3, z 4 gives ahead 4 and side 3, hence
// Ahead; an exact tie also goes to Ahead or Behind.
SoundDirection DirectionOf(const engine::Vector3& listener, const engine::Vector3& forward,
                           const engine::Vector3& right, const engine::Vector3& source) {
    const engine::Vector3 d = source - listener;
    const float ahead = d.x * forward.x + d.z * forward.z;
    const float side = d.x * right.x + d.z * right.z;
    // Compares squares, 0.25 being 0.5 m squared. This close, a small movement would flip the
    // side.
    if (ahead * ahead + side * side < 0.25f) return SoundDirection::None;
    if (std::fabs(ahead) >= std::fabs(side)) return ahead >= 0 ? SoundDirection::Ahead : SoundDirection::Behind;
    return side > 0 ? SoundDirection::Right : SoundDirection::Left;
}

void Captions::OnCreate() {
    for (int i = 0; i < kLines; ++i) {
        engine::SceneObject& line = Object().CreateChild("Caption");
        auto& r = line.AddComponent<engine::RectLayout>();
        // Anchor and pivot at the bottom centre make the y offset set in Layout count upwards from
        // the lower edge.
        r.anchorMin = r.anchorMax = {0.5f, 0};
        r.pivot = {0.5f, 0};
        auto& back = line.AddComponent<engine::UiImage>();
        back.colour = engine::Vector4(0.02f, 0.02f, 0.025f, 0.75f);
        back.raycastTarget = false;
        auto& text = line.AddComponent<engine::UiText>();
        text.colour = engine::Vector4(0.96f, 0.94f, 0.86f, 1);
        backs_[i] = &back;
        texts_[i] = &text;
        // Hidden until Layout gives the line an entry.
        line.SetActive(false);
    }
}

void Captions::OnEnable() {
    played_ = engine::AudioSystem::Of(engine::Engine::Get())
                  .Played.Subscribe(engine::Bind(this, &Captions::OnPlayed));
}

void Captions::OnDisable() {
    if (auto* audio = engine::Engine::Get().GetService<engine::AudioSystem>()) audio->Played.Unsubscribe(played_);
    // Emptying the list before Layout is what hides the lines; entries left here would still be
    // showing when captions are enabled again.
    entries_.clear();
    Layout();
}

void Captions::OnPlayed(const engine::AudioSource& source, const engine::AudioClip& clip) {
    // Checked only as a sound starts, so lines already up run to their normal end after the option
    // goes off.
    if (!ComfortOptions::Of(engine::Engine::Get()).Settings().captions) return;
    const char* key = KeyOf(clip.Name());
    if (!key) return;
    // Out of hearing: a positional source beyond its reach is silent.
    const engine::AudioListener* listener = engine::AudioSystem::Of(engine::Engine::Get()).ActiveListener();
    if (listener && source.spatialBlend > 0 &&
        engine::Length(source.GetTransform().Position() - listener->GetTransform().Position()) > source.maxDistance)
        return;
    if (std::string_view(key) == kStepsKey) {
        OnStep(source.GetTransform().Position(), listener);
        return;
    }
    // A source that plays again gives up its old entry and returns as the newest. This comes
    // before the limit check, so with four lines up it frees its own place and does not push out
    // another sound. Timed lines hold no source and never match.
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& e) { return e.source.Get() == &source; });
    if (same != entries_.end()) entries_.erase(same);
    if (int(entries_.size()) >= kLines) entries_.erase(entries_.begin());
    Entry e;
    e.source = const_cast<engine::AudioSource*>(&source);  // a handle to read it by, never written through
    e.key = key;
    e.chase = clip.Name() == gorvane_sounds::kChaseMusic;
    entries_.push_back(std::move(e));
    Layout();
}

void Captions::OnStep(const engine::Vector3& at, const engine::AudioListener* listener) {
    if (listener && engine::Length(at - listener->GetTransform().Position()) > kStepsNear) return;
    // Each step pushes the end back: one at 10.0 s keeps the line until 11.5, another at 10.6
    // until 12.1.
    const double endsAt = engine::Engine::Get().Time().time + kStepsGap;
    auto steps = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.steps; });
    if (steps == entries_.end()) {
        // The first step heard near: a new line (later steps keep it in its place).
        if (int(entries_.size()) >= kLines) entries_.erase(entries_.begin());
        Entry e;
        e.key = kStepsKey;
        e.steps = true;
        entries_.push_back(std::move(e));
        // push_back may move the storage, so the iterator is taken afresh.
        steps = entries_.end() - 1;
    }
    steps->at = at;
    steps->endsAt = endsAt;
    steps->direction = DirectionFor(listener, at);
    Layout();
}

void Captions::OnLateUpdate() {
    if (entries_.empty()) return;
    const double now = engine::Engine::Get().Time().time;
    const engine::AudioListener* listener = engine::AudioSystem::Of(engine::Engine::Get()).ActiveListener();
    for (Entry& e : entries_) {
        if (e.steps) {  // the listener turns: the last step's side follows
            e.direction = DirectionFor(listener, e.at);
            continue;
        }
        const engine::AudioSource* s = e.source.Get();
        if (s && s->IsPlaying()) {
            e.direction = s->spatialBlend > 0 ? DirectionFor(listener, s->GetTransform().Position())
                                              : SoundDirection::None;
            continue;
        }
        // An end time still at its 1e300 default means the end was not noticed before. Without
        // this test the time would be pushed back every frame and the line would never go. A
        // source that no longer exists also lands here.
        if (e.endsAt > 1e299) {
            // The sound has ended: the chase music's end is news of its own.
            e.source = nullptr;
            if (e.chase) {
                e.key = "ChaseMusicStops";
                // Cleared so that the entry is an ordinary timed line from here on.
                e.chase = false;
                e.endsAt = now + kStopLine;
            } else {
                e.endsAt = now + kLinger;
            }
        }
    }
    // An entry still holding its source stays whatever the time; the loop above has already let go
    // of the ended ones.
    std::erase_if(entries_, [&](const Entry& e) { return !e.source.Get() && now >= e.endsAt; });
    Layout();
}

std::vector<Captions::Shown> Captions::Current() const {
    std::vector<Shown> out;
    for (const Entry& e : entries_) out.push_back({e.key, e.direction});
    return out;
}

const std::string& Captions::LineText(int i) const {
    static const std::string none;
    return i >= 0 && i < kLines ? shownText_[i] : none;
}

// Builds arrow, caption, then the direction word in brackets; without a direction, the caption
// alone. Both tables are indexed by SoundDirection, so their order must match the enum.
std::string Captions::Text(const Entry& e) {
    std::string text = LocalizationController::Text({"Comfort", "Captions", e.key});
    static constexpr const char* kDirections[] = {"", "Ahead", "Right", "Behind", "Left"};
    static constexpr const char* kArrows[] = {"", "▲ ", "▶ ", "▼ ", "◀ "};
    const int d = int(e.direction);
    if (d == 0) return text;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
    // `const char* + std::string` chains.
    std::string line = kArrows[d];
    line += text;
    line += " (";
    line += LocalizationController::Text({"Comfort", "Captions", kDirections[d]});
    line += ')';
    return line;
}

void Captions::Layout() {
    const ComfortSettings& s = ComfortOptions::Of(engine::Engine::Get()).Settings();
    // The value indexes kFontSizes, so it is held to 0..2.
    const int sizeIndex = std::clamp(s.captionSize, 0, 2);
    const float size = kFontSizes[sizeIndex];
    const float height = size * 1.5f;
    LocalizationController::Json();  // loaded first, so its revision holds still
    const std::uint64_t language = LocalizationController::Revision();
    // Newest at the bottom.
    for (int i = 0; i < kLines; ++i) {
        engine::UiText* text = texts_[i].Get();
        engine::UiImage* back = backs_[i].Get();
        if (!text || !back) continue;
        const int entry = int(entries_.size()) - 1 - i;
        engine::SceneObject& line = text->Object();
        line.SetActive(entry >= 0);
        Built& b = built_[i];
        if (entry < 0) {
            // Forces a rebuild when the line is next used, as its text has been cleared.
            b.used = false;
            shownText_[i].clear();
            continue;
        }
        // Set before the early exit below, so a changed background setting reaches lines whose
        // text stays the same.
        back->SetEnabled(s.captionBackground);
        const Entry& e = entries_[std::size_t(entry)];
        if (b.used && b.key == e.key && b.direction == e.direction && b.size == sizeIndex && b.language == language)
            continue;
        b = {true, e.key, e.direction, sizeIndex, language};
        shownText_[i] = Text(e);
        text->text = shownText_[i];
        text->fontSize = size;
        auto* r = line.GetComponent<engine::RectLayout>();
        // Estimates the width from the byte count, so the arrow and accented letters count more
        // than once. At size 28, 20 bytes give 28 * 0.55 * 20 * 0.8 + 40 = 286.4.
        r->sizeDelta = {size * 0.55f * float(shownText_[i].size()) * 0.8f + 40, height};
        // At size 28 a line is 42 high, and with the gap of 8 the lines sit at 0, 50, 100 and 150.
        r->anchoredPosition = {0, float(i) * (height + kLineGap)};
    }
}

}  // namespace comfort
