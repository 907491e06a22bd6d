// GameSettings: the game's own settings from content/settings.json, read
// once: the store-page address the rate-us buttons open (http or https only;
// anything else is refused when read, with one log line).
#pragma once

#include <string>

class GameSettings {
public:
    GameSettings() = delete;
    // "" when the setting is missing or not an http(s) address.
    static const std::string& StorePageAddress();
    // Forget what was read (tests that switch the content folder).
    static void Reset();
};
