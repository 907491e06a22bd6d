/*
 * Translates between layer names and bit positions through one table that is filled on first use.
 * Look-ups go through Names(), which reads the file, has ReadNames check it, and falls back to the
 * built-in names if anything is wrong. ReloadLayerNames marks the table stale, so the next look-up
 * reads the file again.
 */
#include "platform/scene/layers.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/log.h"
#include "platform/storage/assets.h"
#include "platform/storage/json.h"

namespace engine {
namespace {

struct LayerNames {
    std::array<std::string, 32> names;
    bool loaded = false;
    bool fromFile = false;
};

// The game's own table, as shipped in content/layers.json: what the game
// plays with when that file is unusable.
constexpr std::string_view kBuiltInNames[] = {
    "Default", "TransparentFX", "Ignore Raycast", "Player", "Water", "UI", "NoRaycastTrigger",
    "EnemyHitBox", "Interactive", "Ladder", "Enemy", "Pickup", "Ground"};

// Layers the game's code asks for by name: without one of them guns hit
// nothing, nothing can be used, ladders cannot be climbed or rays hit the
// player.
constexpr std::string_view kNeededNames[] = {"Default", "Ignore Raycast", "Player", "NoRaycastTrigger",
                                             "EnemyHitBox", "Interactive", "Ladder"};

// The names of a layers.json text, or a reason it cannot be used.
std::optional<std::string> ReadNames(const std::string& text, std::array<std::string, 32>* names) {
    std::string error;
    auto doc = JsonNode::Parse(text, &error);
    if (!doc) return "not valid JSON: " + error;
    const JsonNode list = (*doc)["layers"];
    if (!doc->IsObject() || !list.IsArray() || list.Size() == 0 || list.Size() > 32)
        return std::string("it must hold {\"layers\": [1 to 32 names]}");
    // Names are written as they pass, so a refused list leaves `names` partly filled and the
    // caller must discard it.
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const JsonNode n = list.At(i);
        if (!n.IsString() || n.ToText().empty())
            return "layers[" + std::to_string(i) + "] is " + (n.IsString() ? "empty" : n.ToText()) + ", not a name";
        // Comparing with earlier entries is enough: in ["Default", "Player", "Player"] the clash
        // is found at i = 2, j = 1.
        for (std::size_t j = 0; j < i; ++j)
            if ((*names)[j] == n.ToText()) return "\"" + n.ToText() + "\" names two layers";
        (*names)[i] = n.ToText();
    }
    if ((*names)[0] != "Default") return std::string("the first layer must be \"Default\"");
    for (std::string_view needed : kNeededNames)
        if (std::find(names->begin(), names->end(), needed) == names->end())
            return "it lacks the layer \"" + std::string(needed) + "\", which the game needs";
    return std::nullopt;
}

LayerNames& Names() {
    static LayerNames table;
    if (table.loaded) return table;
    // Set before the read, so an unusable file is reported once and not retried on each look-up.
    table.loaded = true;
    table.fromFile = false;
    // Clears what an earlier load left, since the built-in list fills just slots 0 to 12.
    table.names = {};
    std::string error;
    auto text = Assets::ReadText("/layers.json", &error);
    std::array<std::string, 32> names;
    std::optional<std::string> problem = text ? ReadNames(*text, &names) : error;
    if (!problem) {
        table.names = names;
        table.fromFile = true;
        return table;
    }
    LogError("content/layers.json: ", *problem, "; the game uses its own table of layers");
    for (std::size_t i = 0; i < std::size(kBuiltInNames); ++i) table.names[i] = kBuiltInNames[i];
    return table;
}

}  // namespace

int LayerFromName(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them,
    // 13 with the built-in table.
    if (name.empty()) return -1;
    const auto& names = Names().names;
    for (int i = 0; i < 32; ++i)
        if (names[std::size_t(i)] == name) return i;
    return -1;
}

// The view points into the table, so it must not be kept across ReloadLayerNames.
std::string_view LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return Names().names[std::size_t(layer)];
}

// With the built-in table, {"Default", "Player"} sets bits 0 and 3, giving 1 | 8 = 9.
unsigned LayerMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (auto n : names)
        if (int i = LayerFromName(n); i >= 0) mask |= 1u << i;
    return mask;
}

void ReloadLayerNames() { Names().loaded = false; }

bool LayerNamesFromFile() { return Names().fromFile; }

}  // namespace engine
