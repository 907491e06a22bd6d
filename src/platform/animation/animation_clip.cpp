#include "platform/animation/animation_clip.h"

#include <utility>

namespace engine {

AnimationClip::AnimationClip(std::string name, float lengthSeconds, bool looping)
    : name_(std::move(name)), length_(lengthSeconds > kMinimumLength ? lengthSeconds : kMinimumLength),
      looping_(looping) {}

ClipTrack& AnimationClip::TrackFor(std::string_view path) {
    for (ClipTrack& t : tracks_)
        if (t.path == path) return t;
    ClipTrack& t = tracks_.emplace_back();
    t.path = std::string(path);
    return t;
}

void AnimationClip::AddMarker(std::string name, float time) {
    markers_.push_back({std::move(name), Clamp(time, 0.0f, length_)});
}

float AnimationClip::MarkerTime(std::string_view name) const {
    for (const ClipMarker& m : markers_)
        if (m.name == name) return m.time;
    return -1.0f;
}

}  // namespace engine
