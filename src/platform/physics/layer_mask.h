// Layer masks (32 bits, one per physics layer) and the layer-collision
// matrix (which pairs of layers never touch). The names of the layers come
// from content/layers.json through platform/scene/layers.h; the matrix's
// initial ignored pairs come from the same file's "ignore" list of name
// pairs. Plain values; the PhysicsWorld holds the matrix in use.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace engine {

inline constexpr unsigned kAllLayers = 0xFFFFFFFFu;

inline bool MaskContains(unsigned mask, int layer) {
    return layer >= 0 && layer < 32 && ((mask >> unsigned(layer)) & 1u) != 0;
}
inline unsigned LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << unsigned(layer) : 0u; }

// Every layer but "Ignore Raycast": what queries use unless told otherwise.
unsigned DefaultRaycastLayers();
// Every layer but the named ones (unknown names remove nothing).
unsigned AllLayersBut(std::initializer_list<std::string_view> names);

// Symmetric: ignoring (a, b) also ignores (b, a).
class LayerCollisionMatrix {
public:
    // Every pair collides.
    LayerCollisionMatrix() { collides_.fill(kAllLayers); }
    // The pairs listed under "ignore" in content/layers.json
    // ({"ignore": [["Player", "Player"], ...]}); bad entries are logged and skipped.
    static LayerCollisionMatrix FromContent();

    bool Ignored(int a, int b) const;
    void SetIgnored(int a, int b, bool ignore);
    // The layers that collide with `layer` (0 for a layer outside 0..31).
    unsigned CollisionMask(int layer) const {
        return layer >= 0 && layer < 32 ? collides_[std::size_t(layer)] : 0u;
    }
    bool Collide(int a, int b) const { return !Ignored(a, b); }

private:
    std::array<unsigned, 32> collides_;
};

}  // namespace engine
