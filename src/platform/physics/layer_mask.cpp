#include "platform/physics/layer_mask.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/layers.h"
#include "platform/storage/assets.h"

namespace engine {

unsigned DefaultRaycastLayers() { return AllLayersBut({"Ignore Raycast"}); }

unsigned AllLayersBut(std::initializer_list<std::string_view> names) { return ~LayerMask(names); }

bool LayerCollisionMatrix::Ignored(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return !MaskContains(collides_[std::size_t(a)], b);
}

void LayerCollisionMatrix::SetIgnored(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) {
        collides_[std::size_t(a)] &= ~LayerBit(b);
        collides_[std::size_t(b)] &= ~LayerBit(a);
    } else {
        collides_[std::size_t(a)] |= LayerBit(b);
        collides_[std::size_t(b)] |= LayerBit(a);
    }
}

LayerCollisionMatrix LayerCollisionMatrix::FromContent() {
    LayerCollisionMatrix m;
    std::string error;
    auto text = Assets::ReadText("/layers.json", &error);
    if (!text) return m;  // the layer names already report a missing file
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("ignore")) return m;
    const auto& list = doc["ignore"];
    if (!list.is_array()) {
        LogWarning("layers.json: \"ignore\" must be a list of [layer, layer] name pairs");
        return m;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& p = list[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
            LogWarning("layers.json: ignore[", i, "] must be a pair of layer names");
            continue;
        }
        std::string a = p[0].get<std::string>(), b = p[1].get<std::string>();
        int la = LayerFromName(a), lb = LayerFromName(b);
        if (la < 0 || lb < 0) {
            LogWarning("layers.json: ignore[", i, "] names an unknown layer (\"", la < 0 ? a : b, "\")");
            continue;
        }
        m.SetIgnored(la, lb, true);
    }
    return m;
}

}  // namespace engine
