/*
 * Generates the built-in shapes as vertices, normals, texture coordinates and one sub-mesh of
 * triangle indices. Each maker creates a Builder on an empty mesh, adds vertices first and then
 * joins them by index. Winding is settled in one place, Triangle, from an outward direction the
 * caller passes. Round shapes share Revolve, which sweeps a profile around the y axis, and
 * BuiltinMesh keeps one shared copy per name.
 */
#include "platform/render/mesh_shapes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

// Holds references into the mesh it fills, so the mesh must outlive it and gain no further
// sub-mesh meanwhile, as that could move the index list.
struct Builder {
    Mesh& mesh;
    std::vector<std::uint32_t>& indices;

    // The comma expression adds the sub-mesh first, then binds `indices` to it.
    explicit Builder(Mesh& m) : mesh(m), indices((m.subMeshes.emplace_back(), m.subMeshes.back())) {}

    std::uint32_t Vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        mesh.vertices.push_back(p);
        mesh.normals.push_back(n);
        mesh.uvs.push_back(uv);
        return std::uint32_t(mesh.vertices.size() - 1);
    }
    // Adds a triangle wound clockwise seen from the side `outward` points to
    // (our front-face rule); a triangle of no area is left out.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        const auto& v = mesh.vertices;
        // The cross product's length is twice the area, so the limit drops triangles under about
        // 5e-8 in area, such as those collapsed at a capsule's poles.
        Vector3 n = Cross(v[b] - v[a], v[c] - v[a]);
        if (SqrLength(n) < 1e-14f) return;
        // Swapping two corners reverses the winding, so callers may pass either order.
        if (Dot(n, outward) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // Corners must follow one another around the edge, because the quad is split along a-c. If two
    // neighbours coincide, one half vanishes and the other still fills the gap.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const Vector3& outward) {
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }
    const Vector3& NormalOf(std::uint32_t i) const { return mesh.normals[i]; }
};

// A grid of rows x (segments + 1) vertices around the y axis (the seam
// column is doubled for texture coordinates), joined by quads.
void Revolve(Builder& b, int segments, const std::vector<float>& ys, const std::vector<float>& radii,
             const std::vector<Vector3>& profileNormals, float bottom, float height) {
    // The three lists run in parallel, one entry per row, and `height` must not be zero because it
    // divides v.
    int rows = int(ys.size());
    // Indices start after the vertices already present, so a mesh can be built from several parts.
    std::uint32_t first = std::uint32_t(b.mesh.vertices.size());
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s <= segments; ++s) {
            // With 4 segments, s = 1 is a quarter turn, and s = 4 returns to the start but with u
            // = 1 instead of 0.
            float phi = 2 * kPi * float(s) / float(segments);
            float c = std::cos(phi), sn = std::sin(phi);
            const Vector3& pn = profileNormals[std::size_t(r)];  // (radial, y, 0)
            Vector3 p(radii[std::size_t(r)] * c, ys[std::size_t(r)], radii[std::size_t(r)] * sn);
            Vector3 n = Normalize(Vector3(pn.x * c, pn.y, pn.x * sn));
            // u rises with phi (from +x towards +z), which is rightward seen
            // from outside in our left-handed frame.
            Vector2 uv(float(s) / float(segments), (ys[std::size_t(r)] - bottom) / height);
            b.Vertex(p, n, uv);
        }
    // With 4 segments a row holds 5 vertices, so at(1, 2) is first + 7.
    auto at = [&](int r, int s) { return first + std::uint32_t(r * (segments + 1) + s); };
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            // Only the direction of this sum matters, as Triangle tests its sign against the face
            // normal, so it is not averaged.
            Vector3 out = b.NormalOf(at(r, s)) + b.NormalOf(at(r + 1, s + 1)) + b.NormalOf(at(r, s + 1)) +
                          b.NormalOf(at(r + 1, s));
            b.Quad(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s), out);
        }
}

// A fan of triangles around a centre vertex. `normal` must point straight up or down: its y of 1
// or -1 also flips v, so the texture is not mirrored on the underside.
void Disc(Builder& b, float y, float radius, int segments, const Vector3& normal) {
    std::uint32_t centre = b.Vertex({0, y, 0}, normal, {0.5f, 0.5f});
    std::uint32_t first = std::uint32_t(b.mesh.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float phi = 2 * kPi * float(s) / float(segments);
        float c = std::cos(phi), sn = std::sin(phi);
        b.Vertex({radius * c, y, radius * sn}, normal, {0.5f + 0.5f * c, 0.5f + 0.5f * sn * normal.y});
    }
    for (int s = 0; s < segments; ++s) b.Triangle(centre, first + std::uint32_t(s), first + std::uint32_t(s + 1), normal);
}

}  // namespace

// Each face has its own four vertices, 24 in all, because corners shared between faces could not
// hold a separate normal and texture corner for each.
Mesh MakeBox(const Vector3& size) {
    Mesh mesh;
    mesh.name = "box";
    Builder b(mesh);
    Vector3 h = size * 0.5f;
    struct Face {
        Vector3 normal, up;
    };
    const Face faces[] = {{{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                          {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}}};
    for (const Face& f : faces) {
        // Seen from outside (looking along -normal), right is up x forward.
        Vector3 right = Cross(f.up, -f.normal);
        // The products work per component, picking the half size along each axis. For size (2, 4,
        // 6) the +x face has centre (1, 0, 0), r (0, 0, 3) and u (0, 2, 0).
        Vector3 centre = f.normal * h;
        Vector3 r = right * h, u = f.up * h;
        std::uint32_t i0 = b.Vertex(centre - r - u, f.normal, {0, 0});
        std::uint32_t i1 = b.Vertex(centre + r - u, f.normal, {1, 0});
        std::uint32_t i2 = b.Vertex(centre + r + u, f.normal, {1, 1});
        std::uint32_t i3 = b.Vertex(centre - r + u, f.normal, {0, 1});
        b.Quad(i0, i1, i2, i3, f.normal);
    }
    return mesh;
}

// Centred on the origin and facing up only. The texture spans the whole plane once, however many
// segments there are; 2 segments give 9 vertices and 8 triangles.
Mesh MakePlane(float width, float depth, int segments) {
    Mesh mesh;
    mesh.name = "plane";
    Builder b(mesh);
    segments = std::max(segments, 1);
    for (int z = 0; z <= segments; ++z)
        for (int x = 0; x <= segments; ++x) {
            float u = float(x) / float(segments), v = float(z) / float(segments);
            b.Vertex({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, VectorUp(), {u, v});
        }
    auto at = [segments](int x, int z) { return std::uint32_t(z * (segments + 1) + x); };
    for (int z = 0; z < segments; ++z)
        for (int x = 0; x < segments; ++x) b.Quad(at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1), VectorUp());
    return mesh;
}

Mesh MakeCapsule(float radius, float height, int segments, int capRings) {
    Mesh mesh;
    mesh.name = "capsule";
    Builder b(mesh);
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    // Height includes both caps, so it cannot be less than the diameter. Radius 0.5 with height 2
    // gives half = 0.5; height 0.5 is raised to 1, giving half = 0.
    height = std::max(height, 2 * radius);
    float half = height * 0.5f - radius;  // centre of each cap's sphere
    std::vector<float> ys, radii;
    std::vector<Vector3> normals;
    // From the top pole down to the bottom pole; the equator rows of the two
    // caps are the ends of the straight part.
    for (int i = 0; i <= capRings; ++i) {
        // Theta is the angle from the top pole: with 2 rings the rows lie at 0, 45 and 90 degrees.
        float theta = 0.5f * kPi * float(i) / float(capRings);
        ys.push_back(half + radius * std::cos(theta));
        radii.push_back(radius * std::sin(theta));
        normals.push_back({std::sin(theta), std::cos(theta), 0});
    }
    // Starts at 90 degrees again, so the equator appears twice, and the quads between the two rows
    // form the straight wall.
    for (int i = 0; i <= capRings; ++i) {
        float theta = 0.5f * kPi + 0.5f * kPi * float(i) / float(capRings);
        ys.push_back(-half + radius * std::cos(theta));
        radii.push_back(radius * std::sin(theta));
        normals.push_back({std::sin(theta), std::cos(theta), 0});
    }
    Revolve(b, segments, ys, radii, normals, -height * 0.5f, height);
    return mesh;
}

// A capsule with no straight part: its two equator rows coincide, and Triangle drops the empty
// quads between them.
Mesh MakeSphere(float radius, int segments) {
    Mesh mesh = MakeCapsule(radius, 2 * radius, segments, std::max(segments / 2, 2));
    mesh.name = "sphere";
    return mesh;
}

Mesh MakeCylinder(float radius, float height, int segments) {
    Mesh mesh;
    mesh.name = "cylinder";
    Builder b(mesh);
    segments = std::max(segments, 3);
    float h = height * 0.5f;
    // Wall normals are horizontal in both rows. The discs add their own rim vertices with vertical
    // normals, which keeps the edge sharp in the shading.
    Revolve(b, segments, {h, -h}, {radius, radius}, {{1, 0, 0}, {1, 0, 0}}, -h, height);
    Disc(b, h, radius, segments, VectorUp());
    Disc(b, -h, radius, segments, VectorDown());
    return mesh;
}

// Keep these names in step with the chain in BuiltinMesh.
std::vector<std::string_view> BuiltinMeshNames() { return {"box", "plane", "capsule", "cylinder", "sphere"}; }

// The cache owns its meshes until the program ends, and callers asking for the same name share one
// object, so editing it changes it for all of them.
std::shared_ptr<Mesh> BuiltinMesh(std::string_view name) {
    static std::unordered_map<std::string, std::shared_ptr<Mesh>> cache;
    std::string key(name);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_ptr<Mesh> m;
    if (name == "box") m = std::make_shared<Mesh>(MakeBox());
    else if (name == "plane") m = std::make_shared<Mesh>(MakePlane());
    else if (name == "capsule") m = std::make_shared<Mesh>(MakeCapsule());
    else if (name == "cylinder") m = std::make_shared<Mesh>(MakeCylinder());
    else if (name == "sphere") m = std::make_shared<Mesh>(MakeSphere());
    else return nullptr;
    // Unknown names have returned already, so they leave no empty entry behind.
    cache[key] = m;
    return m;
}

}  // namespace engine
