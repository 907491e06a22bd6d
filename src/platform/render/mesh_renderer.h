// MeshRenderer: draws its object's mesh with one shared material per
// sub-mesh. A component on the object; the Renderer reads every enabled one
// each frame. In a scene file the mesh and materials are named:
//   {"type": "MeshRenderer", "mesh": "box",
//    "material": {"colour": "#706850", "texture": "tiles", "textureScale": [4, 4]},
//    "staticBatch": true}
// "mesh" names a built-in shape (box, plane, capsule, cylinder, sphere);
// "materials" (a list, one per sub-mesh) may replace "material". Code sets
// `mesh` and `materials` directly instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/mesh.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace engine {

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    // Sub-mesh i draws with materials[i]; sub-meshes past the end use the
    // last one. Empty: a plain white material.
    std::vector<std::shared_ptr<Material>> materials;
    // Static geometry never moves: the renderer merges static renderers that
    // share a material and a neighbourhood into one draw. Moving a static
    // object, or editing its mesh or material list, after it was first drawn
    // is not seen until a static renderer is enabled or disabled. Set it
    // before the object is first enabled.
    bool staticBatch = false;

    // The material of sub-mesh `index` (nullptr when there is none at all).
    Material* MaterialOf(int index) const;
    std::shared_ptr<Material> SharedMaterial() const { return materials.empty() ? nullptr : materials.front(); }

    template <class V> void describe(V& v) {
        v.field("mesh", meshName_);
        v.field("material", material_);
        v.field("materials", materialList_);
        v.field("staticBatch", staticBatch);
    }

    // Every enabled renderer, in the order they were enabled.
    static const std::vector<MeshRenderer*>& Enabled();
    // Bumped whenever a static renderer is enabled or disabled.
    static std::uint64_t StaticSetVersion();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::string meshName_;
    MaterialDescription material_;
    std::vector<MaterialDescription> materialList_;
    bool wasStatic_ = false;  // staticBatch when last enabled
};

}  // namespace engine
