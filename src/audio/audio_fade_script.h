// AudioFadeScript: fades an audio source out (to silence, then stops it and
// puts its volume back) or in (from 0, restarting it, up to a volume) over
// several frames. Each call makes a timed routine that the caller starts on
// one of its own components; it steps once per frame from the frame it is
// started in, and ends by itself or when its owner stops its routines.
// Two fades on one source run side by side, each to its own end.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/scene/handle.h"
#include "platform/scene/routine.h"

class AudioFadeScript {
public:
    AudioFadeScript() = delete;

    // Lowers the volume by (volume at start) × frame time / FadeTime each
    // frame while it is above 0, so it falls to 0 in about FadeTime seconds;
    // then stops the source and restores the starting volume.
    static engine::Routine FadeOut(engine::Ref<engine::AudioSource> audioSource, float FadeTime);

    // Sets the volume to 0 and plays the source from the start, then raises
    // the volume by 0.2 × frame time / FadeTime each frame while it is below
    // maxVolume, and finally sets exactly maxVolume. The rate does not depend
    // on maxVolume: reaching 0.4 with FadeTime 1 takes 2 s.
    static engine::Routine FadeIn(engine::Ref<engine::AudioSource> audioSource, float FadeTime, float maxVolume);
};
