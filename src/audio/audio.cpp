#include "audio/audio.h"

#include <optional>

#include "platform/audio/audio_system.h"
#include "platform/scene/engine.h"

namespace Kestrum {

using engine::AudioSource;
using engine::Transform;
using engine::Vector3;

namespace {

using Setting = std::optional<float>;
constexpr std::nullopt_t kUnset = std::nullopt;

// Every form in one place, in this order: the object, its placement, the
// source and its routing, the range, the clip and settings, play, the
// scheduled destruction. Unset settings keep the source's defaults.
AudioSource* Spawn(const Audio::Clip& clip, Transform* parent, const Vector3* position, Setting volume, Setting pitch,
                   Setting range) {
    if (!clip) return nullptr;
    engine::Engine& world = engine::Engine::Get();
    engine::SceneObject& object = world.CreateObject("AudioClip: " + clip->Name());
    if (parent) {
        object.SetParent(&parent->Object(), false);
        object.GetTransform().SetLocalPosition(engine::VectorZero());
    } else if (position) {
        object.GetTransform().SetPosition(*position);
    }

    AudioSource& source = object.AddComponent<AudioSource>();
    source.outputAudioMixerGroup = Audio::OutputAudioMixerGroup();
    if (range) {
        source.rolloffMode = engine::AudioRolloffMode::Linear;
        source.maxDistance = *range;
    }
    source.clip = clip;
    if (parent || position) source.spatialBlend = 1;
    if (volume) source.volume = *volume;
    if (pitch) source.pitch = *pitch;
    source.Play();

    // A higher pitch ends the clip sooner. Callers pass a positive pitch.
    const float length = pitch ? clip->Length() / *pitch : clip->Length();
    world.Destroy(&object, length + Audio::DSPBufferDuration());
    return &source;
}

}  // namespace

float Audio::DSPBufferDuration() { return engine::CachedService<engine::AudioSystem>().BufferDuration(); }

AudioSource* Audio::Play(const Clip& clip) { return Spawn(clip, nullptr, nullptr, kUnset, kUnset, kUnset); }
AudioSource* Audio::Play(const Clip& clip, float volume) {
    return Spawn(clip, nullptr, nullptr, volume, kUnset, kUnset);
}
AudioSource* Audio::Play(const Clip& clip, float volume, float pitch) {
    return Spawn(clip, nullptr, nullptr, volume, pitch, kUnset);
}

AudioSource* Audio::Play3D(const Clip& clip, Transform& parent) {
    return Spawn(clip, &parent, nullptr, kUnset, kUnset, kUnset);
}
AudioSource* Audio::Play3D(const Clip& clip, Transform& parent, float volume) {
    return Spawn(clip, &parent, nullptr, volume, kUnset, kUnset);
}
AudioSource* Audio::Play3D(const Clip& clip, Transform& parent, float volume, float pitch) {
    return Spawn(clip, &parent, nullptr, volume, pitch, kUnset);
}
AudioSource* Audio::Play3D(const Clip& clip, Transform& parent, float volume, float pitch, float range) {
    return Spawn(clip, &parent, nullptr, volume, pitch, range);
}

AudioSource* Audio::Play3D(const Clip& clip, const Vector3& position) {
    return Spawn(clip, nullptr, &position, kUnset, kUnset, kUnset);
}
AudioSource* Audio::Play3D(const Clip& clip, const Vector3& position, float volume) {
    return Spawn(clip, nullptr, &position, volume, kUnset, kUnset);
}
AudioSource* Audio::Play3D(const Clip& clip, const Vector3& position, float volume, float pitch) {
    return Spawn(clip, nullptr, &position, volume, pitch, kUnset);
}
AudioSource* Audio::Play3D(const Clip& clip, const Vector3& position, float volume, float pitch, float range) {
    return Spawn(clip, nullptr, &position, volume, pitch, range);
}

}  // namespace Kestrum
