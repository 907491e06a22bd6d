/*
 * Multiplies volumes up the parent chain, each clamped first: 0.5 under 0.8 gives 0.4.
 */
#include "platform/audio/audio_mixer_group.h"

#include <algorithm>

namespace engine {

float AudioMixerGroup::Gain() const {
    float g = 1;
    for (const AudioMixerGroup* p = this; p; p = p->parent_) g *= std::clamp(p->volume, 0.0f, 1.0f);
    return g;
}

}  // namespace engine
