// Ambience: a level's sound bed. A steady layer that loops, heard the same
// everywhere (the Lobby's electric hum, the Habitable Zone's distant
// ventilation, Pipe Dreams' rumbling machinery), and sparse one-shots that
// sound now and then from a random open cell near the listener (a clock's
// ticking and creaks; drips and hissing valves), each at a random interval.
// Everything plays through the "Effects" mixer group, well under the
// creature's calls. The level builder puts one on a level whose description
// names a bed ("ambience": "Hum" | "Ventilation" | "Machinery"); the clips are
// made by code (AddSounds) before any level loads. The random draws (where,
// when, how high a one-shot is pitched) come from the engine's shared random,
// so a run is the same for the same seed. No allocation per frame.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class AudioClip;
class AudioSource;
class AudioSystem;
class SceneObject;
}  // namespace engine

class Ambience : public engine::Component {
public:
    // The beds a level may name.
    static constexpr std::array<std::string_view, 3> kBeds = {"Hum", "Ventilation", "Machinery"};
    // The clips, by the name they have in the audio service's library.
    static constexpr const char* kHum = "Ambience Hum";
    static constexpr const char* kVentilation = "Ambience Ventilation";
    static constexpr const char* kMachinery = "Ambience Machinery";
    static constexpr const char* kTick = "Ambience Clock";
    static constexpr std::array<const char*, 2> kCreaks = {"Ambience Creak Low", "Ambience Creak High"};
    static constexpr std::array<const char*, 2> kDrips = {"Ambience Drip", "Ambience Drip Small"};
    static constexpr std::array<const char*, 2> kHisses = {"Ambience Hiss", "Ambience Hiss Long"};

    // Adds (or replaces) every clip above in `audio`'s library: some 25 s of
    // mono sound at 44.1 kHz, made in about 20 ms (at start-up, once).
    static void AddSounds(engine::AudioSystem& audio);

    // Puts the bed `bed` (one of kBeds) on `o`: this component, its loop's
    // source and its one-shots' emitters as children. `spots` are where a
    // one-shot may sound: the floor's cell centres (m, at floor height);
    // `ceiling` is the level's wall height (m). nullptr for an unknown bed.
    static Ambience* Install(engine::SceneObject& o, std::string_view bed, std::vector<engine::Vector3> spots,
                             float ceiling);

    // The steady layer's gain (0..1, on top of the Effects group's volume),
    // the bed's own from Install: louder and it masks the creature's calls
    // from afar.
    float loopVolume = 0.1f;
    // One-shots sound from cells at least `closest` and at most `farthest` m from
    // the listener (any cell when none is in that ring); they fall silent
    // linearly by their emitters' maximum distance.
    float closest = 4, farthest = 16;

    // The bed's one-shot kinds, in order (for tests): its clip names, the
    // wait between two (s, drawn anew each time in [least, most]), the gain
    // and the height above the floor (m; negative: that far under the
    // ceiling).
    struct Sparse {
        std::array<const char*, 2> clips{};  // a second of nullptr: one variant
        float least = 0, most = 0;
        float volume = 0;
        float height = 0;
    };
    std::string_view Bed() const { return bed_; }
    const std::vector<Sparse>& SparseSounds() const { return sparse_; }
    engine::AudioSource* Loop() const;

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    // One sparse kind as it runs.
    struct Running {
        Sparse what;
        std::array<std::shared_ptr<engine::AudioClip>, 2> clips;
        float wait = 0;  // s until the next
    };
    void Sound(Running& r);
    // A spot in the ring around `listener` (or anywhere), as an index.
    std::size_t PickSpot(const engine::Vector3& listener) const;

    std::string_view bed_;
    std::vector<Sparse> sparse_;
    std::vector<Running> running_;
    std::vector<engine::Vector3> spots_;
    float ceiling_ = 3;
    engine::Ref<engine::AudioSource> loop_;
    std::vector<engine::Ref<engine::AudioSource>> emitters_;
    std::size_t nextEmitter_ = 0;
};
