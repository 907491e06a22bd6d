// A gun added to the game the way a new one is: its class, its model and
// silhouette, and one row in the gun catalogue. The game's set-up, a level's
// floor plan and description, the pick-up, the assets and the picture of the
// gun in hand all take it from that row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../bot/bot_fixture.h"
#include "ads/get_weapon_trigger_rewarded.h"
#include "content/gun_class.h"
#include "content/picture_shapes.h"
#include "content/weapon_models.h"
#include "items/inventory_system.h"
#include "items/item_bullets.h"
#include "platform/audio/audio_source.h"
#include "platform/render/sprite_library.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/ui/ui_image.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace {

using weapon_models::Finish;

// The new gun: a two-shot pocket pistol, fired once per press.
class Derringer final : public WeaponBase {
public:
    void OnShot() override {
        static constexpr FiringStyle kStyle{.semiAutomatic = true, .shotFadeSeconds = 0};
        FireShot(kStyle);
    }
    void OnReload() override { ReloadFromInventory(); }
    void OnAim() override { AimNotImplemented(); }
};

engine::Vector3 DerringerModel(engine::SceneObject& model) {
    weapon_models::Block(model, "Barrels", {0.03f, 0.04f, 0.1f}, Finish::Metal, {0, 0.03f, 0.04f});
    weapon_models::Block(model, "Grip", {0.025f, 0.07f, 0.035f}, Finish::Wood, {0, -0.03f, -0.01f}, {-20, 0, 0});
    weapon_models::Block(model, "Magazine", {0.02f, 0.02f, 0.02f}, Finish::Metal, {0, 0.01f, 0.0f});
    return {0, 0.03f, 0.09f};
}

float DerringerMark(engine::Vector2 p) {
    using namespace picture_shapes;
    return Union(Box(p, {0.55f, 0.2f}, {0.2f, 0.05f}, 0.01f),
                 Polygon(p, {{0.35f, 0.22f}, {0.45f, 0.22f}, {0.4f, 0.4f}, {0.3f, 0.4f}}));
}

const weapon_models::GunKind kDerringer{
    "Derringer", '6', false, weapon_models::GunClassOf<Derringer>(), {25, 15, 0.3f, 2, 0.1f, 1.0f},
    {0.1f, 5000, 200, 70, 0.12f}, 1, DerringerModel, "gun_derringer", DerringerMark, false};

// The row, for as long as the test runs.
struct CatalogueRow {
    explicit CatalogueRow(const weapon_models::GunKind& kind) : name(kind.name) { weapon_models::AddGun(kind); }
    ~CatalogueRow() { weapon_models::RemoveGun(name); }
    std::string_view name;
};

class GunCatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        // The game's content with the first level replaced by a small room:
        // the player beside the new gun and its ammunition, the creature.
        std::filesystem::remove_all(root);
        std::filesystem::copy(engine::Assets::ContentRoot(), root, std::filesystem::copy_options::recursive);
        std::ofstream(root / "levels" / "room.map") << "#######\n#P6.XG#\n#a..mE#\n#######\n";
        std::ofstream(root / "levels" / "The Lobby.json")
            << R"({"map": "/levels/room.map", "nextLevel": "MainMenu", "guns": {"Derringer": {"damage": 33}}})";
        engine::Assets::SetContentRoot(root.string());
    }
    void TearDown() override {
        engine::Assets::SetContentRoot("");
        std::filesystem::remove_all(root);
    }

    const std::filesystem::path root =
        std::filesystem::path(testing::TempDir()) / ("gun-catalogue-" + std::to_string(::getpid()));
    CatalogueRow row{kDerringer};  // before the game's set-up, which registers the guns
    BotGame game{4};
};

TEST_F(GunCatalogueTest, OneRowAndItsOwnFilesMakeAGunTheLevelsOffer) {
    engine::Engine& engine = game.engine;
    EXPECT_NE(engine.Registry().Find("Derringer"), nullptr) << "scene files can name it";
    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(2);

    // Built under the camera from its row, with the description's damage.
    WeaponManager* weapons = WeaponManager::_instance.Get();
    ASSERT_NE(weapons, nullptr);
    engine::SceneObject* object = weapons->Object().FindChild("Derringer");
    ASSERT_NE(object, nullptr) << "the floor plan's '6'";
    auto* gun = object->GetComponent<Derringer>();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->damage, 33);
    EXPECT_EQ(gun->maxAmmo, 2);
    EXPECT_FLOAT_EQ(gun->range, 15);
    ASSERT_EQ(gun->shotClips.size(), 2u);
    EXPECT_NE(gun->shotClips[0], nullptr) << "its own shot sounds";
    ASSERT_NE(object->FindChild("Model/Magazine"), nullptr);
    ASSERT_NE(gun->bulletObject, nullptr);
    EXPECT_EQ(gun->bulletObject->name, "Derringer Ammo");

    // Its pick-up is an ordinary one ('a' is its ammunition: the level's first gun).
    std::vector<GetWeaponTrigger*> pickUps;
    std::vector<GetWeaponTrigger_Rewarded*> rewarded;
    std::vector<Item_Bullets*> ammo;
    for (const auto& o : engine.Roots()) {
        o->GetComponentsInChildren(pickUps);
        o->GetComponentsInChildren(rewarded);
        o->GetComponentsInChildren(ammo);
    }
    ASSERT_EQ(pickUps.size(), 1u);
    EXPECT_TRUE(rewarded.empty());
    ASSERT_EQ(ammo.size(), 1u);
    EXPECT_EQ(ammo[0]->item, gun->bulletObject);

    // Taken up: in hand, with its own picture.
    pickUps[0]->Interact();
    engine.Run(1);
    EXPECT_EQ(weapons->currentWeapon.Get(), gun);
    auto* picture = engine.Find("Gameplay Interface")->FindChild("Gun In Hand")->GetComponent<engine::UiImage>();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->Enabled());
    EXPECT_EQ(picture->sprite, "gun_derringer");
    EXPECT_NE(engine::SpriteLibrary::Of(engine).Find("gun_derringer"), nullptr) << "its silhouette is drawn";

    // It reloads by its own clip and fires as its class says: once per press.
    InventorySystem::_instance.Get()->AddItem(gun->bulletObject);
    engine.Run(30);  // its fire-rate time in hand
    weapons->ShootCurrentWeapon();  // empty: the trigger reloads
    ASSERT_TRUE(gun->reloadingAmmo);
    engine.Run(90);
    ASSERT_FALSE(gun->reloadingAmmo) << "the end of its reload clip readies it";
    ASSERT_EQ(gun->currentAmmo, 2);
    for (int i = 0; i < 40; ++i) {
        weapons->ShootCurrentWeapon();
        engine.Step(1.0f / 60);
    }
    EXPECT_EQ(gun->currentAmmo, 1) << "held down: one shot";
    weapons->OnReleaseTrigger();
    weapons->ShootCurrentWeapon();
    EXPECT_EQ(gun->currentAmmo, 0);
}

// A row must not take another's name or digit: the floor plans would not
// say which gun they mean.
TEST_F(GunCatalogueTest, ARowTakingAnothersNameOrDigitIsRefused) {
    weapon_models::GunKind twin = kDerringer;
    twin.mapDigit = '1';
    twin.name = "Twin";
    EXPECT_THROW(weapon_models::AddGun(twin), std::invalid_argument) << "the pistol's digit";
    twin.mapDigit = '7';
    twin.name = "Pistol01";
    EXPECT_THROW(weapon_models::AddGun(twin), std::invalid_argument) << "the pistol's name";
    twin.name = "Twin";
    twin.mapDigit = 'x';
    EXPECT_THROW(weapon_models::AddGun(twin), std::invalid_argument) << "not a digit";
    EXPECT_EQ(weapon_models::FindGun("Twin"), nullptr);
    EXPECT_EQ(&weapon_models::GunNamed("Pistol01"), weapon_models::GunOnMap('1'));
    EXPECT_THROW(weapon_models::GunNamed("Twin"), std::out_of_range);
}

}  // namespace
