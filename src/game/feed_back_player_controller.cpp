#include "game/feed_back_player_controller.h"

#include "localization/localization_controller.h"
#include "platform/ui/ui_text.h"

void FeedBackPlayerController::ShowFeedBackText(std::string feedBack) { StartRoutine(Message(std::move(feedBack))); }

engine::Routine FeedBackPlayerController::Message(std::string feedBack) {
    if (engine::UiText* text = feedBackText.Get())
        text->SetText(LocalizationController::Text({"GamePlayScenes", "FeedBackPlayer", feedBack}));
    co_await engine::WaitSeconds{2.5f};
    if (engine::UiText* text = feedBackText.Get()) text->SetText("");
}
