// AdsSettings: the game's identifiers at the advertising network, one per
// build (Android, iOS), from content/ads.json, read once. They are not
// secrets: the network identifies the game with them, nothing more. The
// advertising service takes them when its scene leaves its own fields empty.
#pragma once

#include <string>

class AdsSettings {
public:
    AdsSettings() = delete;
    // "" when the file or the setting is missing (one log line names it).
    static const std::string& AndroidGameId();
    static const std::string& IOSGameId();
    // Forget what was read (tests that switch the content folder).
    static void Reset();
};
