/*
 * Reads the store-page address on first request and keeps the outcome, good or empty, in a
 * file-wide optional until Reset.
 */
#include "game/game_settings.h"

#include <optional>

#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/json.h"

namespace {

std::optional<std::string> g_storePage;

bool IsWebAddress(const std::string& a) {
    auto starts = [&](const char* p) { return a.rfind(p, 0) == 0 && a.size() > std::string(p).size(); };
    return starts("https://") || starts("http://");
}

}  // namespace

const std::string& GameSettings::StorePageAddress() {
    if (g_storePage) return *g_storePage;
    // Set before reading, so a missing file, bad JSON or refused address leaves an empty result
    // that later calls return without reading or warning again.
    g_storePage = std::string();
    std::string error;
    auto text = engine::Assets::ReadText("/settings.json", &error);
    auto doc = text ? engine::JsonNode::Parse(*text, &error) : std::nullopt;
    if (!doc) {
        engine::LogWarning("game settings /settings.json: ", error);
        return *g_storePage;
    }
    std::string address = (*doc)["storePageAddress"].ToText();
    if (!IsWebAddress(address)) {
        engine::LogWarning("game settings /settings.json: storePageAddress must be an http or https address");
        return *g_storePage;
    }
    *g_storePage = address;
    return *g_storePage;
}

// References returned earlier are invalid after this, because the string they refer to is
// destroyed.
void GameSettings::Reset() { g_storePage.reset(); }
