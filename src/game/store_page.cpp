/*
 * Opens the page without holding up the game, checking the opener once a frame until it ends or
 * the time is up.
 */
#include "game/store_page.h"

#include "game/feed_back_player_controller.h"
#include "game/game_settings.h"
#include "platform/app/application.h"
#include "platform/scene/engine.h"

engine::Routine OpenStorePage() {
    const auto opening = engine::Application::WatchOpenAddress(GameSettings::StorePageAddress());
    // Started at 42 s of game time, the watch ends at about 52 s.
    const double until = engine::Engine::Get().Time().time + kStorePageWatchSeconds;
    while (opening->Current() == engine::AddressOpening::State::Running && engine::Engine::Get().Time().time < until)
        co_await engine::NextFrame{};
    if (opening->Current() != engine::AddressOpening::State::Failed) co_return;
    if (FeedBackPlayerController* messages = FeedBackPlayerController::_instance.Get())
        messages->ShowFeedBackText("StorePageFailed");
}
