// VoiceClock: where a voice is in its clip, kept in game time (frame time
// times the voice's pitch). Every output answers "is playing" and playback
// time from it, never from a sound card's clock: the game's logic (waits for
// a sound to end, captions, the creature's calls) then runs the same with or
// without a device, and a recorded run replays exactly. Plain data.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

struct VoiceClock {
    // Frame times are floats that add up with rounding errors: a clip counts
    // as ended within this much of its length (the routine waits use the same).
    static constexpr double kEndTolerance = 1e-6;

    double length = 0;  // s of clip
    double time = 0;    // s into the clip
    float pitch = 1;    // playback speed, >= 0
    bool loop = false;
    bool playing = false;

    void Start(double clipLength, float voicePitch, bool looping) {
        length = clipLength;
        time = 0;
        pitch = std::max(voicePitch, 0.0f);
        loop = looping;
        playing = true;
    }
    float Time() const { return playing ? float(time) : 0.0f; }
    void SetTime(float seconds) {
        if (playing) time = std::clamp(double(seconds), 0.0, length);
    }
    // Moves on by `gameSeconds` of game time; a non-looping voice that
    // reaches its end stops (time back to 0), a looping one wraps.
    void Advance(double gameSeconds) {
        if (!playing) return;
        time += std::max(gameSeconds, 0.0) * pitch;
        if (time + kEndTolerance < length) return;
        if (loop) {
            time = std::fmod(time, length);
            if (length - time <= kEndTolerance) time = 0;
        } else {
            playing = false;
            time = 0;
        }
    }
};

}  // namespace engine
