#include "platform/scene/layers.h"

#include <array>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/storage/assets.h"

namespace engine {
namespace {

struct LayerNames {
    std::array<std::string, 32> names;
    bool loaded = false;
};

LayerNames& Names() {
    static LayerNames table;
    if (table.loaded) return table;
    table.loaded = true;
    table.names = {};
    table.names[0] = "Default";
    std::string error;
    auto text = Assets::ReadText("/layers.json", &error);
    if (!text) {
        LogWarning("layer names: ", error, "; only \"Default\" is known");
        return table;
    }
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("layers") || !doc["layers"].is_array() ||
        doc["layers"].size() > 32) {
        LogWarning("layer names: /layers.json must hold {\"layers\": [up to 32 names]}");
        return table;
    }
    for (std::size_t i = 0; i < doc["layers"].size(); ++i) {
        const auto& n = doc["layers"][i];
        if (n.is_string()) table.names[i] = n.get<std::string>();
    }
    return table;
}

}  // namespace

int LayerFromName(std::string_view name) {
    if (name.empty()) return -1;
    const auto& names = Names().names;
    for (int i = 0; i < 32; ++i)
        if (names[std::size_t(i)] == name) return i;
    return -1;
}

std::string_view LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return Names().names[std::size_t(layer)];
}

unsigned LayerMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (auto n : names)
        if (int i = LayerFromName(n); i >= 0) mask |= 1u << i;
    return mask;
}

void ReloadLayerNames() { Names().loaded = false; }

}  // namespace engine
