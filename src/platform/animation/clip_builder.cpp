/*
 * Collects keys per object path and channel, then turns them into the curves of an AnimationClip.
 * The chained calls only append to lists in the builder; sorting and tangent work wait until
 * Build, so keys may be added in any time order. Build splits each channel into its three axes and
 * passes each one through MakeCurve, which picks the slopes on both sides of a key from its shape
 * and neighbours.
 */
#include "platform/animation/clip_builder.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

struct AxisKey {
    float time;
    float value;
    KeyShape shape;
};

// Slope (value per second) of the segment from a to b; 0 across a jump.
float Secant(const AxisKey& a, const AxisKey& b) {
    float dt = b.time - a.time;
    return dt > 0.0f ? (b.value - a.value) / dt : 0.0f;
}

// The keys of one axis as curve keys with their tangents.
Curve MakeCurve(const std::vector<AxisKey>& k, float length, bool looping) {
    // The seam needs an inner key strictly between the two ends: a jump at 0 or at the length
    // would put k[1] or k[n-2] on the end itself, and the ends then stay flat. This also keeps the
    // span used below above 0.
    const std::size_t n = k.size();
    // A looping clip keyed at both ends joins its last segment to its first.
    const bool seam = looping && n >= 3 && k.front().time <= 0.0f && k.back().time >= length &&
                      k[1].time > 0.0f && k[n - 2].time < length;
    std::vector<Curve::Key> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A key at the same time does not count as a neighbour, so neither side of a jump takes a
        // slope from across it.
        const bool hasPrev = i > 0 && k[i - 1].time < k[i].time;
        const bool hasNext = i + 1 < n && k[i + 1].time > k[i].time;
        float inSlope = 0.0f, outSlope = 0.0f;
        switch (k[i].shape) {
            case KeyShape::Flat: break;
            case KeyShape::Linear:
                if (hasPrev) inSlope = Secant(k[i - 1], k[i]);
                if (hasNext) outSlope = Secant(k[i], k[i + 1]);
                break;
            case KeyShape::Smooth:
                if (hasPrev && hasNext) {
                    // Keys of value 0 at 0 s, 1 at 0.1 s and 4 at 0.4 s give the middle key the
                    // slope 4 / 0.4 = 10 on both sides.
                    inSlope = outSlope = (k[i + 1].value - k[i - 1].value) / (k[i + 1].time - k[i - 1].time);
                } else if (seam && (i == 0 || i == n - 1)) {
                    // Neighbours across the seam: k[n-2] one length earlier, k[1] one later.
                    float span = k[1].time + length - k[n - 2].time;
                    // In a 1 s loop with 2 at 0.25 s and 0 at 0.75 s, the span is 0.5 s and both
                    // end keys get the slope 4.
                    inSlope = outSlope = (k[1].value - k[n - 2].value) / span;
                }
                break;
        }
        out.push_back({k[i].time, k[i].value, inSlope, outSlope});
    }
    return Curve(std::move(out));
}

}  // namespace

ClipBuilder::ClipBuilder(std::string name, float lengthSeconds, bool looping)
    : name_(std::move(name)),
      length_(std::max(lengthSeconds, AnimationClip::kMinimumLength)),
      looping_(looping) {}

ClipBuilder& ClipBuilder::Shape(KeyShape shape) {
    shape_ = shape;
    return *this;
}

ClipBuilder& ClipBuilder::Position(std::string_view path, float time, const Vector3& value) {
    return AddKey(path, Channel::Position, time, value);
}

ClipBuilder& ClipBuilder::Rotation(std::string_view path, float time, const Vector3& eulerDegrees) {
    return AddKey(path, Channel::Rotation, time, eulerDegrees);
}

ClipBuilder& ClipBuilder::Scale(std::string_view path, float time, const Vector3& value) {
    return AddKey(path, Channel::Scale, time, value);
}

ClipBuilder& ClipBuilder::Marker(std::string name, float time) {
    markers_.push_back({std::move(name), time});
    return *this;
}

ClipBuilder& ClipBuilder::AddKey(std::string_view path, Channel channel, float time, const Vector3& value) {
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [&](const ChannelKeys& c) { return c.channel == channel && c.path == path; });
    if (it == channels_.end()) {
        channels_.push_back({std::string(path), channel, {}});
        it = channels_.end() - 1;
    }
    // The key keeps the shape set at this moment; a later Shape call leaves it alone.
    it->keys.push_back({Clamp(time, 0.0f, length_), value, shape_});
    return *this;
}

std::shared_ptr<AnimationClip> ClipBuilder::Build() const {
    auto clip = std::make_shared<AnimationClip>(name_, length_, looping_);
    std::vector<AxisKey> axis;
    for (const ChannelKeys& c : channels_) {
        std::vector<Key> keys = c.keys;
        // Stable, because keys at equal times make a jump from the one added first to the one
        // added last.
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        ClipTrack& track = clip->TrackFor(c.path);
        std::array<Curve, 3>& curves = c.channel == Channel::Position   ? track.position
                                       : c.channel == Channel::Rotation ? track.rotation
                                                                        : track.scale;
        for (int a = 0; a < 3; ++a) {
            axis.clear();
            for (const Key& key : keys) axis.push_back({key.time, key.value[a], key.shape});
            curves[std::size_t(a)] = MakeCurve(axis, length_, looping_);
        }
    }
    for (const ClipMarker& m : markers_) clip->AddMarker(m.name, m.time);
    return clip;
}

}  // namespace engine
