// PracticeModeADS: makes the Practice difficulty an advertisement-supported
// mode. When the stored difficulty is "Practice" it shows the banner for the
// level and, every 250 s, a warning on its line followed 3 s later by an
// interstitial; a round that falls while the game is paused waits for
// play, warning included. It takes the banner down again when its scene ends, so the
// banner does not follow the player out of the level. One per gameplay
// scene; the loop is a timed routine that ends with the scene.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class UiText;
}

class PracticeModeADS : public engine::Component {
public:
    engine::Ref<engine::UiText> feedBackText;  // the warning line

    template <class V> void describe(V& v) { v.ref("feedBackText", feedBackText); }

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    engine::Routine PracticeLoop();
    engine::Routine Warning();
    bool showedBanner_ = false;
};
