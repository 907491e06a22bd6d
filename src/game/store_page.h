// The game's page in the store, opened by both "Rate us" buttons (the main
// menu's and the closing screen's). The page opens in the browser; when no
// browser could be opened for it (the opener is missing, or ends with a
// failure such as "no method available"), the scene's message line says so
// with "StorePageFailed" (GamePlayScenes / FeedBackPlayer). The opener's own
// words go to the log.
#pragma once

#include "platform/scene/routine.h"

// A timed routine for the button's component: opens the page, then watches
// the opener for up to kStorePageWatchSeconds of game time (an opener that
// runs on past that is taken to have shown the page).
engine::Routine OpenStorePage();

inline constexpr float kStorePageWatchSeconds = 10;
