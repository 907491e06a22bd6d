// UiImage: a picture (a sprite, by name; none draws a plain rectangle) tinted
// by a colour, in its element's rect. Its alpha can cross-fade over time,
// optionally ignoring the time scale (a paused game still fades). Drawn by
// the renderer; the alpha drawn is colour.a times the fade's alpha.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace engine {

class UiImage : public Component {
public:
    std::string sprite;      // a picture's name; "" draws the colour alone
    Vector4 colour{1.0f};
    bool raycastTarget = true;  // catches pointer presses
    float fillAmount = 1;       // 0..1 of the width shown (bars)

    // Fades the extra alpha from its current value to `alpha` over
    // `duration` seconds of unscaled or game time; 0 s sets it at once.
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    float FadeAlpha() const { return fadeAlpha_; }
    float DrawnAlpha() const { return colour.a * fadeAlpha_; }

    template <class V> void describe(V& v) {
        v.field("sprite", sprite);
        v.field("colour", colour);
        v.field("raycastTarget", raycastTarget);
        v.field("fillAmount", fillAmount);
    }

protected:
    void OnUpdate() override;

private:
    float fadeAlpha_ = 1;
    float fadeFrom_ = 1, fadeTo_ = 1;
    float fadeDuration_ = 0, fadeElapsed_ = 0;
    bool fading_ = false, fadeUnscaled_ = false;
};

}  // namespace engine
