/*
 * Turns layer names into masks and builds the symmetric table of which layers collide. The table
 * starts with every pair colliding, and FromContent only clears pairs, through SetIgnored. Names
 * resolve to indices first; a negative index means an unknown name.
 */
#include "platform/physics/layer_mask.h"

#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/layers.h"
#include "platform/storage/assets.h"
#include "platform/storage/json.h"

namespace engine {

unsigned DefaultRaycastLayers() { return AllLayersBut({"Ignore Raycast"}); }

unsigned AllLayersBut(std::initializer_list<std::string_view> names) { return ~LayerMask(names); }

// An index outside 0..31 counts as ignored, matching the empty CollisionMask such a layer gets.
bool LayerCollisionMatrix::Ignored(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return !MaskContains(collides_[std::size_t(a)], b);
}

void LayerCollisionMatrix::SetIgnored(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    // Ignored and CollisionMask read a single row, so both rows must change together: ignoring (3,
    // 5) clears bit 5 of row 3 and bit 3 of row 5.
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
    // With the game's own table of layers (the file was unusable, and the
    // layer names said so) come its own pairs: the player's body parts, and
    // the player and the usable things it walks through (pick-ups).
    if (!LayerNamesFromFile()) {
        const int player = LayerFromName("Player");
        m.SetIgnored(player, player, true);
        m.SetIgnored(player, LayerFromName("Interactive"), true);
        return m;
    }
    auto text = Assets::ReadText("/layers.json");
    // Absent text or a failed parse leaves doc empty, and the matrix returns with every pair
    // colliding.
    auto doc = text ? JsonNode::Parse(*text) : std::nullopt;
    if (!doc || !doc->Has("ignore")) return m;
    const JsonNode list = (*doc)["ignore"];
    if (!list.IsArray()) {
        LogWarning("layers.json: \"ignore\" must be a list of [layer, layer] name pairs");
        return m;
    }
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const JsonNode p = list.At(i);
        if (!p.IsArray() || p.Size() != 2 || !p.At(0).IsString() || !p.At(1).IsString()) {
            LogWarning("layers.json: ignore[", i, "] must be a pair of layer names");
            continue;
        }
        std::string a = p.At(0).ToText(), b = p.At(1).ToText();
        int la = LayerFromName(a), lb = LayerFromName(b);
        // Checked here because SetIgnored drops a bad index silently; when both names are unknown,
        // only the first is logged.
        if (la < 0 || lb < 0) {
            LogWarning("layers.json: ignore[", i, "] names an unknown layer (\"", la < 0 ? a : b, "\")");
            continue;
        }
        m.SetIgnored(la, lb, true);
    }
    return m;
}

}  // namespace engine
