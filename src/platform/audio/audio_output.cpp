#include "platform/audio/audio_output.h"

#include <algorithm>


namespace engine {

float DistanceAttenuation(AudioRolloffMode mode, float distance, float minDistance, float maxDistance) {
    // A minimum of 0 would make the logarithmic gain 0 everywhere (and 0/0 at
    // the listener).
    const float lo = std::max(minDistance, 1e-4f);
    const float hi = std::max(maxDistance, lo);
    if (distance <= lo) return 1;
    const float d = std::min(distance, hi);
    if (mode == AudioRolloffMode::Linear) return hi > lo ? 1.0f - (d - lo) / (hi - lo) : 0.0f;
    return lo / d;
}

}  // namespace engine
