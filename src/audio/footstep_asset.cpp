/*
 * Turns a surface hit into a footstep record by trying the most specific source first and falling
 * through to the next whenever one has no matching record, down to the default. Each lookup scans
 * the records in order, so the first match wins where several share a name, material or texture.
 * The pointers handed out, the cached default included, point into the asset's own list, which
 * must therefore stay unchanged while they are in use. A separate name table shares whole assets
 * between their users.
 */
#include "audio/footstep_asset.h"

#include <algorithm>
#include <unordered_map>

#include "audio/footstep_override.h"
#include "platform/core/random.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain.h"

namespace Kestrum {
namespace {

std::unordered_map<std::string, std::shared_ptr<const FootstepAsset>>& Library() {
    // Built on first use, so registering works even during static initialisation.
    static std::unordered_map<std::string, std::shared_ptr<const FootstepAsset>> library;
    return library;
}

template <class T>
bool Links(const std::vector<std::shared_ptr<T>>& list, const T* item) {
    for (const auto& entry : list)
        if (entry.get() == item) return true;
    return false;
}

// The sub-mesh holding a triangle: walk the index lists from the triangle's
// first index position.
int SubMeshOf(const engine::Mesh& mesh, int triangleIndex) {
    // With index lists of 6 and 9 entries, triangle 3 starts at position 9; taking off the first 6
    // leaves 3, which falls in sub-mesh 1. A position past the last list gives -1.
    std::size_t k = std::size_t(triangleIndex) * 3;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const std::size_t length = mesh.subMeshes[std::size_t(s)].size();
        if (k < length) return s;
        k -= length;
    }
    return -1;
}

}  // namespace

float FootstepAsset::Data::GetRandomPitch() const { return engine::SharedRandom().Range(minPitch, maxPitch); }

std::shared_ptr<engine::AudioClip> FootstepAsset::Data::Pick(
    const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
    if (clips.empty()) return nullptr;
    // The upper bound has to be exclusive, as the result indexes the list directly.
    return clips[std::size_t(engine::SharedRandom().Range(0, int(clips.size())))];
}

const FootstepAsset::Data* FootstepAsset::GetData(const std::string& name) const {
    for (const Data& d : footsteps)
        if (d.name == name) return &d;
    return nullptr;
}

const FootstepAsset::Data* FootstepAsset::GetData(const engine::Material* material) const {
    for (const Data& d : footsteps)
        if (Links(d.linkedMaterials, material)) return &d;
    return nullptr;
}

const FootstepAsset::Data* FootstepAsset::GetData(const engine::Texture* texture) const {
    for (const Data& d : footsteps)
        if (Links(d.linkedTextures, texture)) return &d;
    return nullptr;
}

const FootstepAsset::Data* FootstepAsset::DefaultFootsteps() const {
    // The name is compared on each call, so a changed default name takes effect at the next
    // lookup.
    if (!defaultFootsteps || defaultFootsteps->name != defaultFootstepsName)
        defaultFootsteps = GetData(defaultFootstepsName);
    return defaultFootsteps;
}

const FootstepAsset::Data* FootstepAsset::GetData(const engine::RaycastHit& hit) const {
    engine::Collider* collider = hit.collider.Get();
    if (!collider) return DefaultFootsteps();
    engine::SceneObject& object = collider->Object();

    // An override naming an unknown record is ignored, and the search goes on with the object's
    // materials.
    if (auto* o = object.GetComponent<FootstepOverride>())
        if (const Data* d = GetData(o->FootstepOverrideName())) return d;

    if (auto* renderer = object.GetComponent<engine::MeshRenderer>()) {
        const engine::Mesh* mesh = renderer->mesh.get();
        // The triangle index comes from the collider but is looked up in the renderer's mesh, so
        // both must list triangles in the same order. A single sub-mesh or a static batch goes
        // straight to the shared material.
        if (dynamic_cast<engine::MeshCollider*>(collider) && mesh && mesh->SubMeshCount() > 1 &&
            !renderer->staticBatch && hit.triangleIndex >= 0) {
            int s = SubMeshOf(*mesh, hit.triangleIndex);
            if (s >= 0)
                if (const Data* d = GetData(renderer->MaterialOf(s))) return d;
        }
        // A record linking the material beats one linking its texture, even when the latter stands
        // earlier in the list.
        engine::Material* shared = renderer->SharedMaterial().get();
        if (const Data* d = GetData(shared)) return d;
        if (shared && shared->mainTexture)
            if (const Data* d = GetData(shared->mainTexture.get())) return d;
    }

    if (auto* terrain = object.GetComponent<engine::Terrain>(); terrain && terrain->LayerCount() > 0) {
        const engine::Vector3 origin = terrain->GetTransform().Position();
        // On a terrain 100 wide with 512 cells, a hit 25 from the origin gives 0.25 and so cell
        // 128. World z picks the map's y in the same way.
        const float tx = engine::InverseLerp(origin.x, origin.x + terrain->size.x, hit.point.x);
        const float tz = engine::InverseLerp(origin.z, origin.z + terrain->size.z, hit.point.z);
        // The far edge maps one past the last cell: it belongs to the last one.
        const int x = std::min(int(engine::Lerp(0.0f, float(terrain->alphamapWidth), tx)), terrain->alphamapWidth - 1);
        const int y = std::min(int(engine::Lerp(0.0f, float(terrain->alphamapHeight), tz)), terrain->alphamapHeight - 1);
        // Stays null when no layer reaches half, as with weights 0.4, 0.35 and 0.25; at 0.5 and
        // 0.5 the lower layer wins.
        const engine::Texture* texture = nullptr;
        for (int l = 0; l < terrain->LayerCount(); ++l)
            if (terrain->Weight(x, y, l) >= 0.5f) {
                texture = terrain->layers[std::size_t(l)].get();
                break;
            }
        if (const Data* d = GetData(texture)) return d;
    }
    return DefaultFootsteps();
}

void FootstepAsset::Register(std::string name, std::shared_ptr<const FootstepAsset> asset) {
    // Registering a name again replaces the entry, while holders of the earlier asset keep it
    // alive.
    Library()[std::move(name)] = std::move(asset);
}

std::shared_ptr<const FootstepAsset> FootstepAsset::Find(const std::string& name) {
    // Uses find because indexing would add an empty entry for an unknown name.
    auto it = Library().find(name);
    return it == Library().end() ? nullptr : it->second;
}

}  // namespace Kestrum
