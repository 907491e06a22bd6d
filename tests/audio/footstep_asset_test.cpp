// Which footstep record a surface gives: overrides, materials down to the
// sub-mesh hit, main textures, terrain layers and the default.
#include <gtest/gtest.h>

#include "audio/footstep_asset.h"
#include "audio/footstep_override.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/terrain.h"
#include "platform/scene/engine.h"

namespace {

using Kestrum::FootstepAsset;

// Holds seven records that differ only in name and begin with no links. Each test links materials
// or textures to some of them, builds a scene object, and passes the asset a hit made by hand, so
// no ray is cast. The fixture is built anew for each test, so links don't carry over.
class FootstepAssetTest : public testing::Test {
protected:
    FootstepAssetTest() {
        for (const char* name : {"Default", "Carpet", "Tile", "Metal", "Grass", "Rock", "Bare"}) {
            FootstepAsset::Data d;
            d.name = name;
            asset.footsteps.push_back(d);
        }
        asset.defaultFootstepsName = "Default";
    }
    // Throws on an unknown name, so a misspelt record fails the test at once. The reference points
    // into the asset's list and holds only while that list doesn't grow.
    FootstepAsset::Data& Record(const char* name) {
        for (auto& d : asset.footsteps)
            if (d.name == name) return d;
        throw std::runtime_error(name);
    }
    engine::RaycastHit HitOn(engine::Collider& c, int triangle = -1, engine::Vector3 point = engine::Vector3(0.0f)) {
        engine::RaycastHit hit;
        hit.collider = &c;
        hit.triangleIndex = triangle;
        hit.point = point;
        return hit;
    }
    engine::Engine engine;
    FootstepAsset asset;
    // The three materials are made alike, so a lookup can tell them apart only by which object
    // they are.
    std::shared_ptr<engine::Material> carpet = std::make_shared<engine::Material>();
    std::shared_ptr<engine::Material> tile = std::make_shared<engine::Material>();
    std::shared_ptr<engine::Material> metal = std::make_shared<engine::Material>();
};

// One floor object is changed step by step, and each expectation relies on the state left by the
// steps before it.
TEST_F(FootstepAssetTest, MaterialsOverridesAndTheFirstRecordWins) {
    Record("Carpet").linkedMaterials = {carpet};
    // Both records now claim the carpet material. Carpet stands before Tile in the asset's list,
    // so it must win.
    Record("Tile").linkedMaterials = {carpet, tile};  // carpet again, later in the list
    engine::SceneObject& floor = engine.CreateObject("Floor");
    auto& box = floor.AddComponent<engine::BoxCollider>();
    auto& renderer = floor.AddComponent<engine::MeshRenderer>();
    renderer.materials = {carpet};
    EXPECT_EQ(asset.GetData(HitOn(box))->name, "Carpet");
    renderer.materials = {tile};
    EXPECT_EQ(asset.GetData(HitOn(box))->name, "Tile");

    // An override wins; one naming no record is ignored.
    auto& o = floor.AddComponent<Kestrum::FootstepOverride>();
    o.SetFootstepOverrideName("Metal");
    EXPECT_EQ(asset.GetData(HitOn(box))->name, "Metal");
    o.SetFootstepOverrideName("Nothing");
    EXPECT_EQ(asset.GetData(HitOn(box))->name, "Tile");

    // The material's main texture, then the default.
    auto grit = engine::Texture::Solid({0.5f, 0.5f, 0.5f, 1});
    // No record links this material, so the lookup has to go on to its main texture.
    renderer.materials = {metal};
    metal->mainTexture = grit;
    Record("Rock").linkedTextures = {grit};
    EXPECT_EQ(asset.GetData(HitOn(box))->name, "Rock");
    metal->mainTexture = nullptr;
    EXPECT_EQ(asset.GetData(HitOn(box))->name, "Default");
}

TEST_F(FootstepAssetTest, SubMeshOfTheHitTrianglePicksItsMaterial) {
    auto mesh = std::make_shared<engine::Mesh>();
    // Index counts, three to a triangle: triangles 0 to 3 are in the first sub-mesh, 4 and 5 in
    // the second, 6 to 15 in the third.
    mesh->subMeshes = {std::vector<std::uint32_t>(12), std::vector<std::uint32_t>(6), std::vector<std::uint32_t>(30)};
    Record("Carpet").linkedMaterials = {carpet};
    Record("Tile").linkedMaterials = {tile};
    Record("Metal").linkedMaterials = {metal};
    engine::SceneObject& o = engine.CreateObject("Stairs");
    auto& collider = o.AddComponent<engine::MeshCollider>();
    collider.mesh = mesh;
    auto& renderer = o.AddComponent<engine::MeshRenderer>();
    renderer.mesh = mesh;
    renderer.materials = {carpet, tile, metal};
    EXPECT_EQ(asset.GetData(HitOn(collider, 5))->name, "Tile");    // k = 15: past 12, within 6
    EXPECT_EQ(asset.GetData(HitOn(collider, 1))->name, "Carpet");  // k = 3
    // 21 - 12 - 6 = 3, which is within the third sub-mesh's 30.
    EXPECT_EQ(asset.GetData(HitOn(collider, 7))->name, "Metal");   // k = 21
    renderer.staticBatch = true;  // batched renderers use the shared material
    EXPECT_EQ(asset.GetData(HitOn(collider, 5))->name, "Carpet");
    renderer.staticBatch = false;
    // Triangle 5 now lies past the 12 indices left, yet the first material must still be found.
    mesh->subMeshes.resize(1);  // one sub-mesh: no triangle search
    EXPECT_EQ(asset.GetData(HitOn(collider, 5))->name, "Carpet");
}

TEST_F(FootstepAssetTest, TerrainTakesTheFirstLayerAtHalfWeightElseAnEmptyEntry) {
    auto grass = engine::Texture::Solid({0, 1, 0, 1});
    auto rock = engine::Texture::Solid({0.5f, 0.5f, 0.5f, 1});
    auto sand = engine::Texture::Solid({1, 1, 0, 1});
    Record("Grass").linkedTextures = {grass};
    Record("Rock").linkedTextures = {rock};
    engine::SceneObject& o = engine.CreateObject("Terrain");
    // Moved off the origin so that hit points must be made relative to the terrain: x = 11 is 1 of
    // 4 along, column 0 of 2; x = 13 is 3 of 4, column 1.
    o.GetTransform().SetPosition({10, 0, 20});
    auto& box = o.AddComponent<engine::BoxCollider>();
    auto& terrain = o.AddComponent<engine::Terrain>();
    terrain.size = {4, 1, 2};
    terrain.layers = {grass, rock, sand};
    terrain.alphamapWidth = 2;
    terrain.alphamapHeight = 1;
    // Three weights for each cell, in the order of the layers.
    terrain.alphamap = {0.4f, 0.35f, 0.25f,   // cell (0, 0)
                        0.5f, 0.5f, 0.0f};    // cell (1, 0)
    EXPECT_EQ(asset.GetData(HitOn(box, -1, {11, 0, 21}))->name, "Default");  // no layer reaches 0.5
    Record("Bare").linkedTextures = {nullptr};  // an empty entry catches "no texture"
    EXPECT_EQ(asset.GetData(HitOn(box, -1, {11, 0, 21}))->name, "Bare");
    EXPECT_EQ(asset.GetData(HitOn(box, -1, {13, 0, 21}))->name, "Grass");  // 0.5 and 0.5: the first
    // The far edges belong to the last cell.
    EXPECT_EQ(asset.GetData(HitOn(box, -1, {14, 0, 22}))->name, "Grass");
}

TEST_F(FootstepAssetTest, DefaultIsCachedUntilRenamedAndPitchStaysInRange) {
    EXPECT_EQ(asset.DefaultFootsteps()->name, "Default");
    asset.defaultFootstepsName = "Metal";
    EXPECT_EQ(asset.DefaultFootsteps()->name, "Metal");
    // The record found for the earlier name must not linger once the new name matches nothing.
    asset.defaultFootstepsName = "Missing";
    EXPECT_EQ(asset.DefaultFootsteps(), nullptr);
    const auto& d = Record("Tile");
    // The pitch is random, so many draws are checked; both bounds are allowed values.
    for (int i = 0; i < 1000; ++i) {
        float p = d.GetRandomPitch();
        ASSERT_GE(p, 0.95f);
        ASSERT_LE(p, 1.05f);
    }
    EXPECT_EQ(d.GetRandomFootstep(), nullptr);  // an empty list
}

}  // namespace
