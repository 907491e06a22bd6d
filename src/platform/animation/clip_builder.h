// ClipBuilder: makes an AnimationClip from keys written in code, working out
// the curve tangents from the key shapes. A short-lived value used by the
// content code that makes the creature's and the guns' animations.
//
//   auto recoil = ClipBuilder("PistolRecoil", 0.3f)
//       .Shape(KeyShape::Linear)
//       .Position("Model", 0.0f, {0, 0, 0})
//       .Position("Model", 0.04f, {0, 0.01f, -0.05f})
//       .Shape(KeyShape::Smooth)
//       .Position("Model", 0.3f, {0, 0, 0})
//       .Marker("End", 0.3f)
//       .Build();
//
// Two keys of one channel at the same time make a jump (a muzzle flash that
// appears at once). Key times are clamped into [0, length].
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/core/math.h"

namespace engine {

// How the curve passes through a key.
enum class KeyShape : std::uint8_t {
    // Tangent through the neighbouring keys: a smooth path. The first and
    // last keys ease (flat), except in a looping clip keyed at 0 and at its
    // length, where the tangent runs across the seam so the loop is seamless.
    Smooth,
    // Straight segments to the neighbouring keys (a sharp kick).
    Linear,
    // Zero slope: eases out of and into the key (a pose that settles).
    Flat,
};

class ClipBuilder {
public:
    ClipBuilder(std::string name, float lengthSeconds, bool looping = false);

    // The shape of the keys added after this call (Smooth at first).
    ClipBuilder& Shape(KeyShape shape);

    // One key of the local position (m), rotation (Euler degrees) or scale
    // of the object at `path` below the player's object ("" for the object
    // itself), at `time` seconds.
    ClipBuilder& Position(std::string_view path, float time, const Vector3& value);
    ClipBuilder& Rotation(std::string_view path, float time, const Vector3& eulerDegrees);
    ClipBuilder& Scale(std::string_view path, float time, const Vector3& value);

    // A named moment that scene data can bind an event to.
    ClipBuilder& Marker(std::string name, float time);

    // The clip as keyed so far; the builder can go on and build again.
    std::shared_ptr<AnimationClip> Build() const;

private:
    enum class Channel : std::uint8_t { Position, Rotation, Scale };
    struct Key {
        float time;
        Vector3 value;
        KeyShape shape;
    };
    struct ChannelKeys {
        std::string path;
        Channel channel;
        std::vector<Key> keys;  // in the order added; sorted when built
    };
    ClipBuilder& AddKey(std::string_view path, Channel channel, float time, const Vector3& value);

    std::string name_;
    float length_;
    bool looping_;
    KeyShape shape_ = KeyShape::Smooth;
    std::vector<ChannelKeys> channels_;
    std::vector<ClipMarker> markers_;
};

}  // namespace engine
