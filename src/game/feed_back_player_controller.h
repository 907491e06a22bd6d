// FeedBackPlayerController: the gameplay scene's message line. Shows the
// text of a localisation key under GamePlayScenes / FeedBackPlayer for 2.5 s,
// then clears the line. One per scene, reached through _instance. Messages do
// not know about each other: each clears the line when its own time is up.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class UiText;
}

class FeedBackPlayerController : public engine::Component {
public:
    engine::Ref<engine::UiText> feedBackText;
    static inline engine::Ref<FeedBackPlayerController> _instance{};

    void ShowFeedBackText(std::string feedBack);

    template <class V> void describe(V& v) {
        v.ref("feedBackText", feedBackText);
        v.action("ShowFeedBackText", &FeedBackPlayerController::ShowFeedBackText);
    }

protected:
    void OnCreate() override { _instance = this; }

private:
    engine::Routine Message(std::string feedBack);
};
