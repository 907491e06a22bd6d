#include "game/feed_back_player_controller.h"

#include <algorithm>

#include "localization/localization_controller.h"
#include "platform/storage/json.h"
#include "platform/ui/ui_text.h"

void FeedBackPlayerController::OnStart() {
    ReadTexts();
    // Room on the line for the longest text, so that no message allocates.
    std::size_t longest = 0;
    for (const auto& [key, text] : texts_) longest = std::max(longest, text.size());
    if (engine::UiText* line = feedBackText.Get()) line->text.reserve(longest);
}

void FeedBackPlayerController::ReadTexts() {
    const engine::JsonNode messages = LocalizationController::Json()["GamePlayScenes"]["FeedBackPlayer"];
    textsRevision_ = LocalizationController::Revision();
    texts_.clear();
    for (const std::string& key : messages.Keys()) texts_.emplace_back(key, messages[key].ToText());
}

std::string_view FeedBackPlayerController::TextOf(std::string_view key) {
    if (textsRevision_ != LocalizationController::Revision()) ReadTexts();
    for (const auto& [k, text] : texts_)
        if (k == key) return text;
    return {};
}

void FeedBackPlayerController::ShowFeedBackText(std::string feedBack) { StartRoutine(Message(std::move(feedBack))); }

engine::Routine FeedBackPlayerController::Message(std::string feedBack) {
    // Into the line's own text, its room kept between messages.
    if (engine::UiText* text = feedBackText.Get()) text->text.assign(TextOf(feedBack));
    co_await engine::WaitSeconds{2.5f};
    if (engine::UiText* text = feedBackText.Get()) text->text.clear();
}
