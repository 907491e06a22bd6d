#include "audio/audio.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/scene/engine.h"

namespace Kestrum {

using engine::AudioSource;
using engine::Transform;
using engine::Vector3;

namespace {

using engine::SceneObject;
using Setting = std::optional<float>;
constexpr std::nullopt_t kUnset = std::nullopt;
constexpr std::string_view kNamePrefix = "AudioClip: ";

// The temporary objects of one engine: those playing, each with the game
// time it ends, and finished ones kept inactive under one shelf object of the
// scene to be used again, so steady play makes no new objects. A finished
// object gets a new identity when it is shelved (every Ref to it or to its
// source reads as empty, as after destruction), and a reused one is put back
// to a new object's state. Finished objects leave the scene after every late
// step and the audio's own render step, like a destruction due that frame;
// ones that cannot be reused (something else was added to them) are destroyed.
class OneShotObjects : public engine::EngineService {
public:
    explicit OneShotObjects(engine::Engine& world) : world_(world) {
        playing_.reserve(kShelfSize);
        shelved_.reserve(kShelfSize);
    }

    static OneShotObjects& Of(engine::Engine& world) {
        if (auto* objects = world.GetService<OneShotObjects>()) return *objects;
        engine::AudioSystem::Of(world);  // its render step comes first
        return world.AddService(std::make_unique<OneShotObjects>(world));
    }

    // A source for `clip` on an object named for it, at a new object's state,
    // as a child of `parent` (at its origin) or a root at the world origin.
    AudioSource& Take(const engine::AudioClip& clip, SceneObject* parent) {
        name_.assign(kNamePrefix).append(clip.Name());
        // One named for the clip, else any (renamed in place: no allocation
        // once its name has had room for the longest), else a new one.
        std::erase_if(shelved_, [](const engine::Ref<AudioSource>& s) { return !s; });
        if (shelved_.empty()) {
            SceneObject& object = world_.CreateObject(name_);
            if (parent) object.SetParent(parent, false);
            return object.AddComponent<AudioSource>();
        }
        auto named = std::find_if(shelved_.begin(), shelved_.end(),
                                  [&](const engine::Ref<AudioSource>& s) { return s->Object().Name() == name_; });
        AudioSource* reused = (named != shelved_.end() ? *named : shelved_.front()).Get();
        shelved_.erase(named != shelved_.end() ? named : shelved_.begin());
        SceneObject& object = reused->Object();
        if (object.Name() != name_) object.SetName(name_);
        if (!object.CompareTag("Untagged")) object.SetTag("Untagged");
        object.SetLayer(0);
        object.SetActive(true);
        object.GetTransform().SetLocalPositionAndRotation(engine::VectorZero(), engine::QuaternionIdentity());
        object.GetTransform().SetLocalScale(engine::Vector3(1.0f));
        reused->RestoreDefaults();
        reused->SetEnabled(true);
        object.SetParent(parent, false);  // off the shelf: enabled here, with no clip yet
        return *reused;
    }

    // Objects for `count` sounds at once made now, at a scene's load, and
    // shelved once started, named at full length: the first sounds of play
    // take them and allocate nothing.
    void Prepare(std::size_t count) {
        name_.reserve(kLongestName);
        Shelf();
        const std::string placeholder(kLongestName, '-');
        const engine::Clock& clock = world_.Time();
        // Sounds of the scene before are gone from the list at the next render.
        std::size_t n = shelved_.size();
        for (const Playing& p : playing_) n += p.object ? 1 : 0;
        for (; n < count && n < kShelfSize; ++n) {
            SceneObject& object = world_.CreateObject(placeholder);
            AudioSource& source = object.AddComponent<AudioSource>();
            // Shelved a few frames on, when their start has run.
            playing_.push_back({&source, &object, clock.time + kPrepareDelay, clock.frameCount});
        }
    }

    void Finish(AudioSource& source, float after) {
        const engine::Clock& clock = world_.Time();
        playing_.push_back({&source, &source.Object(), clock.time + std::max(0.0f, after), clock.frameCount});
    }

    void Render() override {
        const engine::Clock& clock = world_.Time();
        for (std::size_t i = 0; i < playing_.size();) {
            const Playing p = playing_[i];
            SceneObject* object = p.object.Get();
            if (object && p.due > clock.time + 1e-6) {  // the tolerance of scheduled destruction
                ++i;
                continue;
            }
            playing_.erase(playing_.begin() + std::ptrdiff_t(i));
            if (AudioSource* source = p.source.Get(); source && &source->Object() == object)
                Shelve(*source, p.frame < clock.frameCount);
            else if (object)
                world_.Destroy(object);  // its source was taken away: nothing to reuse
        }
    }

    // The shelf went with the scene. (Sounds still playing may be on objects
    // kept across scenes: they finish as usual.)
    void SceneUnloaded() override { shelved_.clear(); }

private:
    // Enough for every clip heard at once in a level; more are destroyed.
    static constexpr std::size_t kShelfSize = 48;
    // Room for the object name of a clip name this long (the game's are
    // under 40 characters); longer ones allocate once.
    static constexpr std::size_t kLongestName = 64;
    static constexpr double kPrepareDelay = 0.1;  // s

    struct Playing {
        engine::Ref<AudioSource> source;
        engine::Ref<SceneObject> object;  // the source's, even if the source goes first
        double due;
        std::int64_t frame;  // made in this frame
    };

    SceneObject& Shelf() {
        if (!shelf_) {
            SceneObject& shelf = world_.CreateObject("Finished one-shot sounds");
            shelf.SetActive(false);
            shelf.ReserveChildren(kShelfSize);
            shelf_ = &shelf;
        }
        return *shelf_;
    }

    // `started`: its start step has run (it was made before this frame), so
    // the engine holds nothing of it that would go stale.
    void Shelve(AudioSource& source, bool started) {
        SceneObject& object = source.Object();
        if (!started || object.Components().size() != 1 || !object.Children().empty() ||
            shelved_.size() >= kShelfSize) {
            world_.Destroy(&object);
            return;
        }
        object.SetParent(&Shelf(), false);  // disabled: its voices stop
        source.clip = nullptr;
        object.Reissue();
        source.Reissue();
        shelved_.push_back(&source);
    }

    engine::Engine& world_;
    std::string name_;  // the name being looked for, its room kept
    std::vector<Playing> playing_;
    std::vector<engine::Ref<AudioSource>> shelved_;
    engine::Ref<SceneObject> shelf_;
};

// Every form in one place, in this order: the object, its placement, the
// source and its routing, the range, the clip and settings, play, the
// scheduled end. Unset settings keep the source's defaults.
AudioSource* Spawn(const Audio::Clip& clip, Transform* parent, const Vector3* position, Setting volume, Setting pitch,
                   Setting range) {
    if (!clip) return nullptr;
    OneShotObjects& objects = engine::CachedService<OneShotObjects>();
    AudioSource& source = objects.Take(*clip, parent ? &parent->Object() : nullptr);
    engine::SceneObject& object = source.Object();
    if (parent) {
        object.GetTransform().SetLocalPosition(engine::VectorZero());
    } else if (position) {
        object.GetTransform().SetPosition(*position);
    }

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
    objects.Finish(source, length + Audio::DSPBufferDuration());
    return &source;
}

}  // namespace

void Audio::PrepareOneShots(engine::Engine& world, int count) {
    if (count > 0) OneShotObjects::Of(world).Prepare(std::size_t(count));
}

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
