// ClipTransition: what to play and how to enter it, the value a behaviour
// holds for "its walk clip" (played by an AnimationPlayer). Apart from the
// player so that a behaviour can hold one without the player's header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// How a cross-fade moves the weights.
enum class FadeMode : std::uint8_t {
    // Every weight reaches its target in exactly the fade time, however far
    // it has to go.
    FixedDuration,
    // Every weight moves at the rate that takes it from 0 to 1 in the fade
    // time, so a clip that is already partly faded in arrives sooner (and
    // one that is partly faded out leaves sooner).
    FixedSpeed,
};
std::span<const std::string_view> EnumNames(FadeMode*);

// What to play and how to enter it: the value a scene gives for "the walk
// clip" of a behaviour.
struct ClipTransition {
    // Name in the ClipLibrary; empty plays nothing.
    std::string clip;
    // Cross-fade time (s) when played with the transition's own fade; 0 cuts
    // at once. Too long and quick actions (a swing, a recoil) blur away.
    float fadeDuration = 0.25f;
    FadeMode fadeMode = FadeMode::FixedDuration;
    // Playback rate: 1 as keyed, 2 twice as fast, 0 frozen; below 0 reads 0.
    float speed = 1;
    // Where playing starts, as a fraction of the clip (0 start, 0.5 half way).
    float startTime = 0;
    // false: a clip that is still playing or fading keeps its time instead of
    // starting over (a walk played again while it fades out just fades back).
    bool restart = true;

    template <class V> void describe(V& v) {
        v.field("clip", clip);
        v.field("fadeDuration", fadeDuration);
        v.field("fadeMode", fadeMode);
        v.field("speed", speed);
        v.field("startTime", startTime);
        v.field("restart", restart);
    }
};

}  // namespace engine
