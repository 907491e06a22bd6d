/*
 * Joins the audio system's listeners on enable and leaves them on disable, keeping the system
 * pointer in between.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"

namespace engine {

void AudioListener::OnEnable() {
    system_ = &CachedService<AudioSystem>();
    system_->AddListener(*this);
}

void AudioListener::OnDisable() {
    if (!system_) return;
    system_->RemoveListener(*this);
    system_ = nullptr;
}

}  // namespace engine
