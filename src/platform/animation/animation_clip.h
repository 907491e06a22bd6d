// AnimationClip: keyframed local transforms of named child objects over a
// fixed length, looping or not. Made by code (ClipBuilder), shared read-only
// through the ClipLibrary; AnimationPlayer samples it every frame.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/math.h"

namespace engine {

// The keyed local transform of one object below the player's object.
// A channel (position, rotation, scale) animates when any of its three axis
// curves has keys; the axes of a channel are keyed together (ClipBuilder
// does so), because an axis without keys reads 0 — for scale, a flat object.
struct ClipTrack {
    // "/"-separated child names below the object of the player; "" is that
    // object itself.
    std::string path;
    std::array<Curve, 3> position;  // local, m
    // Local Euler angles in degrees (about z, then x, then y, as Transform).
    // The curves interpolate the angles as numbers: key 350 then 370 to turn
    // 20° through 0, never 350 then 10 (that turns 340° back).
    std::array<Curve, 3> rotation;
    std::array<Curve, 3> scale;

    bool AnimatesPosition() const { return Keyed(position); }
    bool AnimatesRotation() const { return Keyed(rotation); }
    bool AnimatesScale() const { return Keyed(scale); }

    // Values at `time` seconds into the clip.
    Vector3 PositionAt(float time) const { return At(position, time); }
    Quaternion RotationAt(float time) const { return Euler(At(rotation, time)); }
    Vector3 ScaleAt(float time) const { return At(scale, time); }

private:
    static bool Keyed(const std::array<Curve, 3>& c) {
        return !c[0].Keys().empty() || !c[1].Keys().empty() || !c[2].Keys().empty();
    }
    static Vector3 At(const std::array<Curve, 3>& c, float t) {
        return {c[0].Evaluate(t), c[1].Evaluate(t), c[2].Evaluate(t)};
    }
};

// A named moment of a clip ("Blow" when the swing lands), so that scene
// data can bind an event to it without repeating the time.
struct ClipMarker {
    std::string name;
    float time = 0;  // s from the clip's start
};

class AnimationClip {
public:
    // Shortest clip length (s): a shorter or non-positive length is raised to
    // it, so a looping clip can never spin through countless passes a frame.
    static constexpr float kMinimumLength = 0.001f;

    AnimationClip(std::string name, float lengthSeconds, bool looping);

    const std::string& Name() const { return name_; }
    // Seconds of one pass.
    float Length() const { return length_; }
    // A looping clip starts over after each pass; any other clip holds its
    // last pose once it reaches its end.
    bool Looping() const { return looping_; }

    const std::vector<ClipTrack>& Tracks() const { return tracks_; }
    // The track of `path`, added empty on first use.
    ClipTrack& TrackFor(std::string_view path);

    const std::vector<ClipMarker>& Markers() const { return markers_; }
    // The time is clamped into [0, Length()].
    void AddMarker(std::string name, float time);
    // The time of the first marker of that name, or -1 when there is none.
    float MarkerTime(std::string_view name) const;

private:
    std::string name_;
    float length_;
    bool looping_;
    std::vector<ClipTrack> tracks_;
    std::vector<ClipMarker> markers_;
};

}  // namespace engine
