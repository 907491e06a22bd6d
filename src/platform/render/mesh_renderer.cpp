/*
 * Tracks the enabled mesh renderers and a version number for the static ones, and resolves
 * scene-file names into meshes and materials on creation.
 */
#include "platform/render/mesh_renderer.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/enabled_list.h"
#include "platform/render/mesh_shapes.h"
#include "platform/scene/scene_object.h"

namespace engine {
namespace {

detail::EnabledList<MeshRenderer>& MeshRenderers() {
    static detail::EnabledList<MeshRenderer> list;
    return list;
}
std::uint64_t g_staticVersion = 1;

}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::Enabled() { return MeshRenderers().Items(); }
std::uint64_t MeshRenderer::StaticSetVersion() { return g_staticVersion; }

Material* MeshRenderer::MaterialOf(int index) const {
    if (materials.empty()) return nullptr;
    // Clamped at both ends: with 2 materials, index 5 gives the second and -3 the first.
    std::size_t i = std::min(std::size_t(index < 0 ? 0 : index), materials.size() - 1);
    return materials[i].get();
}

void MeshRenderer::OnCreate() {
    // A mesh or materials already set by code win over the scene's names.
    if (!meshName_.empty() && !mesh) {
        mesh = BuiltinMesh(meshName_);
        if (!mesh) LogWarning("object '", Object().Path(), "': MeshRenderer: no built-in mesh named '", meshName_, "'");
    }
    if (materials.empty()) {
        if (!materialList_.empty())
            for (const MaterialDescription& d : materialList_) materials.push_back(d.Build());
        else
            materials.push_back(material_.Build());
    }
}

void MeshRenderer::OnEnable() {
    MeshRenderers().Add(this);
    // Remembered so that OnDisable bumps the version to match this enable, even if staticBatch was
    // changed in between.
    wasStatic_ = staticBatch;
    if (wasStatic_) ++g_staticVersion;
}

void MeshRenderer::OnDisable() {
    MeshRenderers().Remove(this);
    if (wasStatic_) ++g_staticVersion;
}

}  // namespace engine
