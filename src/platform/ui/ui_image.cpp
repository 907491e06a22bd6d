/*
 * Runs the alpha fade: CrossFadeAlpha records start, target and clock, and OnUpdate moves the
 * alpha each frame until the time is up.
 */
#include "platform/ui/ui_image.h"

#include "platform/scene/engine.h"

namespace engine {

void UiImage::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    if (duration <= 0) {
        fadeAlpha_ = alpha;
        fading_ = false;
        return;
    }
    // Starts from the alpha reached so far, so interrupting a fade causes no jump.
    fadeFrom_ = fadeAlpha_;
    fadeTo_ = alpha;
    fadeDuration_ = duration;
    fadeElapsed_ = 0;
    fadeUnscaled_ = ignoreTimeScale;
    fading_ = true;
}

void UiImage::OnUpdate() {
    if (!fading_) return;
    fadeElapsed_ += fadeUnscaled_ ? Time().unscaledDeltaTime : Time().deltaTime;
    float t = Clamp01(fadeElapsed_ / fadeDuration_);
    fadeAlpha_ = LerpUnclamped(fadeFrom_, fadeTo_, t);
    if (t >= 1) fading_ = false;
}

}  // namespace engine
