// Audio: plays a clip once without the caller owning a source. Each call
// makes a temporary object "AudioClip: <name>" with a new AudioSource, starts
// the clip and schedules the object's destruction for when the clip is over
// (its length, over the pitch where one is given, plus one output buffer).
// Play is heard the same everywhere (2D); Play3D is positional, attached to a
// parent transform (it follows the parent, and goes with it) or at a world
// position. Class-wide; no instances. Callers must not keep the returned
// source past the clip's end. A finished object is kept out of the scene and
// used again for a later call instead of a new one (no allocation in steady
// play); to everyone else it is gone at its end, as if destroyed.
#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer_group.h"
#include "platform/audio/audio_source.h"
#include "platform/core/math.h"
#include "platform/scene/handle.h"
#include "platform/scene/transform.h"

namespace engine {
class Engine;
}

namespace Kestrum {

class Audio {
public:
    Audio() = delete;

    using Clip = std::shared_ptr<engine::AudioClip>;

    // The group every source made here is routed to; empty (the default
    // output, "Master") unless code sets it.
    static engine::AudioMixerGroup* OutputAudioMixerGroup() { return outputAudioMixerGroup_.Get(); }
    static void SetOutputAudioMixerGroup(engine::AudioMixerGroup* group) { outputAudioMixerGroup_ = group; }

    // Makes the objects of `count` one-shot sounds playing at once now (at a
    // scene's load), so that the first sounds of play allocate nothing.
    static void PrepareOneShots(engine::Engine& world, int count);

    // Seconds of one buffer of the audio output (buffer length / sample rate),
    // added to every lifetime so the last buffer is heard out.
    static float DSPBufferDuration();

    // Each returns the new source, or nullptr (and makes nothing) without a
    // clip. Settings not given keep the source's defaults.
    static engine::AudioSource* Play(const Clip& clip);
    static engine::AudioSource* Play(const Clip& clip, float volume);
    static engine::AudioSource* Play(const Clip& clip, float volume, float pitch);

    // Child of `parent` at its origin, spatial blend 1; `range` (m) switches
    // to a linear roll-off reaching silence at that distance.
    static engine::AudioSource* Play3D(const Clip& clip, engine::Transform& parent);
    static engine::AudioSource* Play3D(const Clip& clip, engine::Transform& parent, float volume);
    static engine::AudioSource* Play3D(const Clip& clip, engine::Transform& parent, float volume, float pitch);
    static engine::AudioSource* Play3D(const Clip& clip, engine::Transform& parent, float volume, float pitch,
                                       float range);

    // A new root object at a world position, spatial blend 1.
    static engine::AudioSource* Play3D(const Clip& clip, const engine::Vector3& position);
    static engine::AudioSource* Play3D(const Clip& clip, const engine::Vector3& position, float volume);
    static engine::AudioSource* Play3D(const Clip& clip, const engine::Vector3& position, float volume, float pitch);
    static engine::AudioSource* Play3D(const Clip& clip, const engine::Vector3& position, float volume, float pitch,
                                       float range);

private:
    static inline engine::Ref<engine::AudioMixerGroup> outputAudioMixerGroup_;
};

}  // namespace Kestrum
