// Terrain: a height field's surface data that other systems read: where it
// lies (its object's position is the corner with the lowest x and z), its
// size, its texture layers and the alpha map of per-cell layer weights.
// A component; plain data (the level builder fills it; drawing a terrain is
// the renderer's business). Weights of one cell usually add up to 1.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/texture.h"
#include "platform/scene/component.h"

namespace engine {

class Terrain : public Component {
public:
    Vector3 size{10.0f, 1.0f, 10.0f};  // m along x, y (height range) and z
    std::vector<std::shared_ptr<Texture>> layers;
    int alphamapWidth = 0;   // cells along x
    int alphamapHeight = 0;  // cells along z
    // alphamapWidth × alphamapHeight × layers.size() weights, cell-major:
    // weight of layer l in cell (x, y) at ((y × width) + x) × layers + l.
    std::vector<float> alphamap;

    int LayerCount() const { return int(layers.size()); }
    // The weight of `layer` in cell (x, y); 0 outside the map.
    float Weight(int x, int y, int layer) const {
        if (x < 0 || y < 0 || x >= alphamapWidth || y >= alphamapHeight || layer < 0 || layer >= LayerCount())
            return 0.0f;
        return alphamap[(std::size_t(y) * std::size_t(alphamapWidth) + std::size_t(x)) * layers.size() +
                        std::size_t(layer)];
    }

    template <class V> void describe(V& v) { v.field("size", size); }
};

}  // namespace engine
