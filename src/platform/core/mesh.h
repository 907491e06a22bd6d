// Mesh: triangle geometry shared by rendering and physics: vertex positions,
// normals and texture coordinates, and one list of triangle indices per
// sub-mesh (each sub-mesh draws with its own material; a mesh collider
// reports which triangle it hit). Plain data; whoever builds it owns it,
// usually through a shared_ptr held by renderers and colliders alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Mesh {
public:
    std::string name;
    std::vector<Vector3> vertices;  // metres, in the owner's local space
    std::vector<Vector3> normals;   // one per vertex, or empty
    std::vector<Vector2> uvs;       // one per vertex, or empty
    // Triangle index lists, three indices per triangle. Front faces wind
    // clockwise seen from the front (our world is left-handed).
    std::vector<std::vector<std::uint32_t>> subMeshes;

    int SubMeshCount() const { return int(subMeshes.size()); }
    std::size_t TriangleCount() const {
        std::size_t n = 0;
        for (const auto& s : subMeshes) n += s.size() / 3;
        return n;
    }
    // The sub-mesh that holds triangle `triangleIndex` (counted over all
    // sub-meshes in order), or -1 when out of range.
    int SubMeshOfTriangle(std::size_t triangleIndex) const {
        for (int i = 0; i < SubMeshCount(); ++i) {
            std::size_t n = subMeshes[std::size_t(i)].size() / 3;
            if (triangleIndex < n) return i;
            triangleIndex -= n;
        }
        return -1;
    }
    // Changes whenever the geometry is edited through MarkChanged, so GPU
    // buffers and collision shapes know to rebuild.
    std::uint64_t Version() const { return version_; }
    void MarkChanged() { ++version_; }

private:
    std::uint64_t version_ = 1;
};

}  // namespace engine
