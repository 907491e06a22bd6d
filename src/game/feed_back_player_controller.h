// FeedBackPlayerController: the gameplay scene's message line. Shows the
// text of a localisation key under GamePlayScenes / FeedBackPlayer for 2.5 s,
// then clears the line. One per scene, reached through _instance. Messages do
// not know about each other: each clears the line when its own time is up.
// The texts of the language in use are read when the scene starts (and
// again after a language change), so that showing one during play copies it
// into the line's own room and allocates nothing. The line fades in when a
// message is shown and out before the line is cleared (its colour's alpha
// only: the text itself is there from the first moment to the last).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine Message(std::string feedBack);
    // The text of a key in the language in use ("" for an unknown key).
    std::string_view TextOf(std::string_view key);
    void ReadTexts();

    std::vector<std::pair<std::string, std::string>> texts_;  // key, text
    std::uint64_t textsRevision_ = ~std::uint64_t(0);          // of the language files they were read from
    // The fade: when the line's text was last set, and the game times at
    // which the messages still running will clear it, the earliest first
    // (they are 2.5 s each, so they end in the order they began). More at
    // once than fit only fade less exactly.
    double shownAt_ = 0;
    std::array<double, 8> clears_{};
    std::size_t firstClear_ = 0, clearCount_ = 0;
    float lineAlpha_ = 1;  // the line's own alpha, that the fade scales
};
