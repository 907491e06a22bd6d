#include "audio/audio_fade_script.h"

#include <stdexcept>

#include "platform/scene/engine.h"

namespace {

// The fades expect their source to outlive them; one destroyed midway ends
// the fade with an error in the log instead of touching freed memory.
engine::AudioSource& Alive(const engine::Ref<engine::AudioSource>& source) {
    if (engine::AudioSource* s = source.Get()) return *s;
    throw std::runtime_error("the audio source of a fade was destroyed");
}

}  // namespace

engine::Routine AudioFadeScript::FadeOut(engine::Ref<engine::AudioSource> audioSource, float FadeTime) {
    const float startVolume = Alive(audioSource).volume;
    for (;;) {
        engine::AudioSource& source = Alive(audioSource);
        if (source.volume > 0) {
            source.volume -= startVolume * engine::Time().deltaTime / FadeTime;
            co_await engine::NextFrame{};
        } else {
            source.Stop();
            source.volume = startVolume;
            co_return;
        }
    }
}

engine::Routine AudioFadeScript::FadeIn(engine::Ref<engine::AudioSource> audioSource, float FadeTime, float maxVolume) {
    // The rise rate factor: volume units per FadeTime.
    const float startVolume = 0.2f;
    Alive(audioSource).volume = 0;
    Alive(audioSource).Play();
    for (;;) {
        engine::AudioSource& source = Alive(audioSource);
        if (source.volume < maxVolume) {
            source.volume += startVolume * engine::Time().deltaTime / FadeTime;
            co_await engine::NextFrame{};
        } else {
            source.volume = maxVolume;
            co_return;
        }
    }
}
