// Meshes made by code: box, plane, capsule, cylinder and sphere, with
// normals and texture coordinates, centred on the origin, one sub-mesh each.
// Sizes follow the usual engine primitives so scale in scene files reads
// naturally: the box and plane are 1 m across, the capsule and cylinder are
// 2 m tall with a 0.5 m radius along y. Texture coordinates run 0 to 1 over
// each face (box), over the plane, and around x along the height of the round
// shapes; v rises upward on a face seen from outside.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/mesh.h"

namespace engine {

Mesh MakeBox(const Vector3& size = VectorOne());
// Lies in the xz plane facing +y; `segments` squares along each side.
Mesh MakePlane(float width = 1, float depth = 1, int segments = 1);
// Axis along y; `height` includes both caps (at least 2 * radius).
Mesh MakeCapsule(float radius = 0.5f, float height = 2, int segments = 24, int capRings = 6);
Mesh MakeCylinder(float radius = 0.5f, float height = 2, int segments = 24);
Mesh MakeSphere(float radius = 0.5f, int segments = 24);

// The shared built-in meshes that scene files name: "box", "plane",
// "capsule", "cylinder", "sphere". Made once and shared (do not edit them:
// make your own with the functions above); nullptr for an unknown name.
std::shared_ptr<Mesh> BuiltinMesh(std::string_view name);
std::vector<std::string_view> BuiltinMeshNames();

}  // namespace engine
