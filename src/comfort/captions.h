// Captions: on-screen lines for the sounds that carry play information: the
// creature's calls, roar, attack and pain cries, its footsteps when near,
// and the chase music starting and stopping. Each line says what is heard
// and where it comes from relative to the listener (left, right, behind,
// ahead), follows the source while it is heard and goes a moment after it
// ends. The footsteps are one line, kept while step follows step and placed
// at the last one. Off unless the player
// switches captions on; size and background follow the settings. On the
// gameplay interface; builds its lines under its own object at creation and
// listens to the audio service's Played event while enabled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class AudioClip;
class AudioListener;
class AudioSource;
class UiImage;
class UiText;
}  // namespace engine

namespace comfort {

enum class SoundDirection { None, Ahead, Right, Behind, Left };

// Where `source` lies seen from a listener at `listener` facing `forward`
// (y ignored): ahead and behind within 45° of the facing line, else right or
// left. None when the two are within 0.5 m.
SoundDirection DirectionOf(const engine::Vector3& listener, const engine::Vector3& forward,
                           const engine::Vector3& right, const engine::Vector3& source);

class Captions : public engine::Component {
public:
    // Lines shown at once; a further sound replaces the oldest.
    static constexpr int kLines = 4;
    // Seconds a line stays after its sound ends (short cries stay readable).
    static constexpr float kLinger = 0.5f;
    // Seconds the "chase music stops" line stays.
    static constexpr float kStopLine = 3;
    // Footsteps are captioned within this many metres of the listener, and
    // their line stays this many seconds after the last step (longer than
    // the slowest walk's pause between steps, so it does not flicker).
    static constexpr float kStepsNear = 15;
    static constexpr float kStepsGap = 1.5f;

    // One shown caption: its key under Comfort / Captions and its direction.
    struct Shown {
        std::string key;
        SoundDirection direction = SoundDirection::None;
    };
    // What is captioned now, oldest first.
    std::vector<Shown> Current() const;
    // The text of line i ("" when unused).
    const std::string& LineText(int i) const;

    template <class V> void describe(V&) {}

    // Played handler (public for tests that raise sounds by hand).
    void OnPlayed(const engine::AudioSource& source, const engine::AudioClip& clip);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    struct Entry {
        engine::Ref<engine::AudioSource> source;  // empty for a timed line
        std::string key;
        bool chase = false;      // the chase music: its end shows a line
        bool steps = false;      // footsteps: timed, placed at the last step
        engine::Vector3 at{};    // where the last step was (steps only)
        double endsAt = 1e300;   // game time (s): set once the sound ends
        SoundDirection direction = SoundDirection::None;
    };
    void OnStep(const engine::Vector3& at, const engine::AudioListener* listener);
    void Layout();
    static std::string Text(const Entry& e);

    // What a line was built from: it is built again only when one of these
    // changes, so a caption held on screen costs no allocation per frame.
    struct Built {
        bool used = false;
        std::string key;
        SoundDirection direction = SoundDirection::None;
        int size = -1;                // index into the font sizes
        std::uint64_t language = 0;  // LocalizationController::Revision()
    };

    std::vector<Entry> entries_;
    engine::Ref<engine::UiImage> backs_[kLines];
    engine::Ref<engine::UiText> texts_[kLines];
    std::string shownText_[kLines];
    Built built_[kLines];
    engine::SubscriptionId played_ = 0;
};

}  // namespace comfort
