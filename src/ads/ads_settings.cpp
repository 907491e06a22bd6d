/*
 * Reads both identifiers on the first request for either and keeps them in one static value that
 * the two getters share; later calls return the kept text without opening the file, until Reset
 * drops it.
 */
#include "ads/ads_settings.h"

#include <optional>

#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/json.h"

namespace {

constexpr const char* kFile = "/ads.json";

struct GameIds {
    std::string android, iOS;
};
std::optional<GameIds> g_ids;

std::string Setting(const engine::JsonNode& doc, const char* key) {
    const engine::JsonNode node = doc[key];
    if (!node.IsString() || node.ToText().empty()) {
        engine::LogWarning("advertising settings ", kFile, ": ", key, " must be a non-empty text");
        return {};
    }
    return node.ToText();
}

const GameIds& Ids() {
    if (g_ids) return *g_ids;
    // Set before the read, so a failure leaves two empty texts that count as read: later calls
    // neither retry nor log again.
    g_ids = GameIds{};
    std::string error;
    auto text = engine::Assets::ReadText(kFile, &error);
    // When the read fails, Parse is skipped and error still holds the read's reason.
    auto doc = text ? engine::JsonNode::Parse(*text, &error) : std::nullopt;
    if (!doc) {
        engine::LogWarning("advertising settings ", kFile, ": ", error);
        return *g_ids;
    }
    g_ids->android = Setting(*doc, "androidGameId");
    g_ids->iOS = Setting(*doc, "iOSGameId");
    return *g_ids;
}

}  // namespace

const std::string& AdsSettings::AndroidGameId() { return Ids().android; }
const std::string& AdsSettings::IOSGameId() { return Ids().iOS; }
// References returned earlier point into the dropped value and must not be used after this.
void AdsSettings::Reset() { g_ids.reset(); }
