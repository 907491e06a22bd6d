#include "platform/navigation/nav_mesh_source.h"

#include "platform/core/mesh.h"

namespace engine {

void NavMeshSource::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
    auto base = std::uint32_t(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.push_back(base);
    indices.push_back(base + 1);
    indices.push_back(base + 2);
}

void NavMeshSource::AddMesh(const Mesh& mesh, const Matrix4& localToWorld) {
    auto base = std::uint32_t(vertices.size());
    for (const Vector3& v : mesh.vertices) vertices.push_back(Vector3(localToWorld * Vector4(v, 1.0f)));
    // A mirroring matrix turns clockwise into anticlockwise: swap two corners
    // so front faces stay front faces.
    bool mirrored = glm::determinant(Matrix4(localToWorld)) < 0;
    for (const auto& sub : mesh.subMeshes)
        for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
            indices.push_back(base + sub[i]);
            indices.push_back(base + sub[mirrored ? i + 2 : i + 1]);
            indices.push_back(base + sub[mirrored ? i + 1 : i + 2]);
        }
}

void NavMeshSource::AddBoxSurface(const Vector3& centre, const Vector3& halfExtents, const Quaternion& rotation) {
    // Corner i has x, y, z at +half where bit 0, 1, 2 of i is set.
    Vector3 corner[8];
    for (int i = 0; i < 8; ++i) {
        Vector3 local((i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                      (i & 4) ? halfExtents.z : -halfExtents.z);
        corner[i] = centre + Rotate(rotation, local);
    }
    // Each face as four corners around it; the winding is fixed below from
    // the outward direction, so the table need not get it right.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        Vector3 a = corner[f[0]], b = corner[f[1]], c = corner[f[2]], d = corner[f[3]];
        Vector3 faceCentre = (a + b + c + d) * 0.25f;
        // The triangle's front is where Cross(b - a, c - a) points.
        if (Dot(Cross(b - a, c - a), faceCentre - centre) < 0) std::swap(b, d);
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    }
}

void NavMeshSource::Clear() {
    vertices.clear();
    indices.clear();
    solids.clear();
    seeds.clear();
}

}  // namespace engine
