// The three levels: their maps parse, every open cell can be walked to from
// the player's start, and each level builds into a scene the player stands in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <queue>
#include <set>
#include <string>

#include "audio/footstep_asset.h"
#include "content/world/game_setup.h"
#include "content/world/level_builder.h"
#include "content/world/level_map.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "items/item_bullets.h"
#include "life/player_life_controller.h"
#include "platform/physics/capsule_controller.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "weapons/weapon_base.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"
#include "player/player.h"
#include "weapons/get_weapon_trigger.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/json.h"
#include "platform/storage/preference_store.h"

namespace {

const char* kLevels[] = {"The Lobby", "Habitable Zone", "Pipe Dreams"};
const char* kFloorSounds[] = {"Carpet", "Tile", "Metal"};  // per level, in order

LevelMap MapOf(const std::string& level) {
    std::string error;
    auto description = engine::Assets::ReadText("/levels/" + level + ".json", &error);
    auto doc = description ? engine::JsonNode::Parse(*description, &error) : std::nullopt;
    auto text = doc ? engine::Assets::ReadText((*doc)["map"].ToText(), &error) : std::nullopt;
    auto map = text ? LevelMap::Parse(*text, level_builder::kLegend, level, &error) : std::nullopt;
    if (!map) throw std::runtime_error(level + ": " + error);
    return *map;
}

TEST(LevelMapTest, BadCharactersAndEmptyMapsAreRefusedWithTheirLine) {
    std::string error;
    EXPECT_FALSE(LevelMap::Parse("###\n#?#\n", level_builder::kLegend, "m.map", &error));
    EXPECT_EQ(error, "m.map:2: '?' in column 2 is not in the legend");
    EXPECT_FALSE(LevelMap::Parse("; only a comment\n\n", level_builder::kLegend, "m.map", &error));
    EXPECT_EQ(error, "m.map: the map is empty");
    auto map = LevelMap::Parse("; c\n#.#\n##\n", level_builder::kLegend, "m.map", &error);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Width(), 3);
    EXPECT_EQ(map->At(2, 1), ' ');  // past a short row
    EXPECT_EQ(map->At(1, 0), '.');
}

TEST(LevelMapTest, EveryOpenCellOfEveryLevelIsReachableFromTheStart) {
    for (const char* level : kLevels) {
        LevelMap map = MapOf(level);
        int starts = 0, startX = 0, startZ = 0, open = 0;
        for (int z = 0; z < map.Depth(); ++z)
            for (int x = 0; x < map.Width(); ++x) {
                char c = map.At(x, z);
                if (c == 'P') ++starts, startX = x, startZ = z;
                if (c != '#' && c != ' ') ++open;  // the blocker opens at the escape
            }
        ASSERT_EQ(starts, 1) << level;
        std::set<std::pair<int, int>> seen{{startX, startZ}};
        std::queue<std::pair<int, int>> todo;
        todo.push({startX, startZ});
        while (!todo.empty()) {
            auto [x, z] = todo.front();
            todo.pop();
            for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                char c = map.At(x + dx, z + dz);
                if (c == '#' || c == ' ' || !seen.insert({x + dx, z + dz}).second) continue;
                todo.push({x + dx, z + dz});
            }
        }
        EXPECT_EQ(int(seen.size()), open) << level << ": cells cut off from the start";
        // The edges are walls: nothing walks off the map.
        for (int x = 0; x < map.Width(); ++x) EXPECT_EQ(map.At(x, 0), '#') << level;
    }
}

TEST(LevelBuildTest, EachLevelBuildsAndThePlayerStandsOnItsFloor) {
    const auto dir = std::string(testing::TempDir()) + "/levels-" + std::to_string(::getpid());
    engine::SetDataDirOverride(dir);
    engine::PreferenceStore::ResetShared();
    for (int i = 0; i < 3; ++i) {
        const char* level = kLevels[i];
        engine::Engine engine;
        SetUpGame(engine);
        ASSERT_TRUE(engine.Scenes().Load(level)) << level;
        engine.Run(60);
        engine::SceneObject* player = engine.FindWithTag("Player");
        ASSERT_NE(player, nullptr) << level;
        EXPECT_NEAR(player->GetTransform().Position().y, 0.0f, 0.05f) << level;
        EXPECT_NE(engine.MainCamera(), nullptr) << level;
        EXPECT_NE(engine.Find("Next Level Blocker"), nullptr) << level;
        EXPECT_NE(engine.Find("Next Level Trigger"), nullptr) << level;
        EXPECT_NE(GorvaneAI::_instance.Get(), nullptr) << level;
        EXPECT_NE(engine::NavigationSystem::Of(engine).Mesh(), nullptr) << level << ": no navigation mesh";
        EXPECT_NE(engine.FindObjectOfType<GetWeaponTrigger>(), nullptr) << level << ": no gun to pick up";

        // The steps sound of the level's floor, with clips to play.
        auto* controller = player->GetComponent<Kestrum::Player>();
        ASSERT_NE(controller->Footstep().Asset(), nullptr) << level;
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::PhysicsWorld::Of(engine).Raycast(player->GetTransform().Position() + engine::Vector3(0, 0.5f, 0),
                                                             {0, -1, 0}, hit, 2.0f))
            << level;
        const Kestrum::FootstepAsset::Data* steps = controller->Footstep().Asset()->GetData(hit);
        ASSERT_NE(steps, nullptr) << level;
        EXPECT_EQ(steps->name, kFloorSounds[i]) << level;
        EXPECT_EQ(steps->footstepClips.size(), 3u) << level;
        EXPECT_NE(steps->GetRandomLanding(), nullptr) << level;
    }
    engine::PreferenceStore::ResetShared();
    engine::SetDataDirOverride("");
}

// A level of our own in a content folder of its own: its description is the
// test's, its map a small room with the player, a pistol, ammunition, a
// medical kit and the creature.
class LevelFileTest : public testing::Test {
protected:
    void SetUp() override { SetUpGame(engine); }
    void TearDown() override {
        engine::Assets::SetContentRoot("");
        std::filesystem::remove_all(root);
    }
    // Builds the level "Values" whose description holds `values` besides its
    // map; false with the builder's message in `error`.
    bool BuildWith(const std::string& values, engine::SceneBuilder& b, std::string* error) {
        std::filesystem::create_directories(root / "levels");
        std::ofstream(root / "levels" / "values.map") << "######\n#P1.G#\n#am.E#\n######\n";
        std::ofstream(root / "levels" / "Values.json")
            << "{\"map\": \"/levels/values.map\"" << (values.empty() ? "" : ", ") << values << "}";
        engine::Assets::SetContentRoot(root.string());
        return level_builder::Build(b, "Values", error);
    }
    static engine::SceneObject* Root(engine::SceneBuilder& b, std::string_view name) {
        for (auto& o : b.Roots())
            if (o->Name() == name) return o.get();
        return nullptr;
    }

    std::filesystem::path root =
        std::filesystem::path(testing::TempDir()) / ("level-file-" + std::to_string(::getpid()));
    engine::Engine engine;
};

TEST_F(LevelFileTest, TheValuesOfTheDescriptionReachTheComponents) {
    engine::SceneBuilder b(engine);
    std::string error;
    ASSERT_TRUE(BuildWith(R"("player": {"maxLife": 150, "capsule": {"radius": 0.3, "height": 1.6, "stepOffset": 0.25,
                                           "slopeLimit": 40, "cameraHeight": 1.4}},
        "creature": {"maxEnemyLife": 77, "walkSpeed": 1.1, "ChasingSpeed": 4.5, "maxAccumulatedDamage": 33,
                     "pathRange": 9, "frontSensorRange": 20, "backSensorRange": 5},
        "guns": {"Pistol01": {"damage": 31, "range": 45, "fireRateTime": 0.5, "maxAmmo": 9,
                              "inaccuracyDistance": 0.2, "ammoPerPickUp": 17}},
        "ammoPerPickUp": 50, "medkitAmount": 2)",
                          b, &error))
        << error;
    engine::SceneObject* player = Root(b, "Player");
    engine::SceneObject* creature = Root(b, "Gorvane");
    engine::SceneObject* ui = Root(b, "Gameplay Interface");
    engine::SceneObject* ammo = Root(b, "Ammunition");
    ASSERT_TRUE(player && creature && ui && ammo);
    auto* capsule = player->GetComponent<engine::CapsuleController>();
    auto* controller = player->GetComponent<Kestrum::Player>();
    auto* ai = creature->GetComponent<GorvaneAI>();
    auto* life = ui->GetComponent<PlayerLifeController>();
    auto* gun = player->FindChild("Camera/Pistol01")->GetComponent<WeaponBase>();
    ASSERT_TRUE(capsule && controller && ai && life && gun);

    const struct {
        const char* key;
        float expected;
        std::function<float()> actual;
    } cases[] = {
        {"player.maxLife", 150, [&] { return life->maxLife; }},
        {"player.capsule.radius", 0.3f, [&] { return capsule->radius; }},
        {"player.capsule.height", 1.6f, [&] { return capsule->height; }},
        {"capsule centre halfway up", 0.8f, [&] { return capsule->center.y; }},
        {"standing height follows the capsule", 1.6f, [&] { return controller->Main().Height(); }},
        {"player.capsule.cameraHeight", 1.4f, [&] { return controller->Main().CameraHeight(); }},
        {"player.capsule.stepOffset", 0.25f, [&] { return capsule->stepOffset; }},
        {"player.capsule.slopeLimit", 40, [&] { return capsule->slopeLimit; }},
        {"skin width keeps its default", 0.02f, [&] { return capsule->skinWidth; }},
        {"creature.maxEnemyLife", 77, [&] { return float(ai->maxEnemyLife); }},
        {"creature.walkSpeed", 1.1f, [&] { return ai->walkSpeed; }},
        {"creature.ChasingSpeed", 4.5f, [&] { return ai->ChasingSpeed; }},
        {"creature.maxAccumulatedDamage", 33, [&] { return float(ai->maxAccumulatedDamage); }},
        {"creature.pathRange", 9, [&] { return creature->GetComponent<EnemyCalculatePath>()->range; }},
        {"creature.frontSensorRange", 20, [&] { return ai->sensor_Front.Get()->range; }},
        {"creature.backSensorRange", 5, [&] { return ai->sensor_Back.Get()->range; }},
        {"guns.Pistol01.damage", 31, [&] { return float(gun->damage); }},
        {"guns.Pistol01.range", 45, [&] { return gun->range; }},
        {"guns.Pistol01.fireRateTime", 0.5f, [&] { return gun->fireRateTime; }},
        {"guns.Pistol01.maxAmmo", 9, [&] { return float(gun->maxAmmo); }},
        {"guns.Pistol01.inaccuracyDistance", 0.2f, [&] { return gun->inaccuracyDistance; }},
        // The gun's own amount wins over the level's.
        {"guns.Pistol01.ammoPerPickUp", 17, [&] { return float(ammo->GetComponent<Item_Bullets>()->item->amount); }},
        {"medkitAmount", 2, [&] { return float(life->FirstAidkit->amount); }},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.actual(), c.expected) << c.key;
    EXPECT_EQ(ammo->GetComponent<Item_Bullets>()->item, gun->bulletObject) << "the pick-up is the gun's ammunition";
}

TEST_F(LevelFileTest, WithoutValuesTheComponentsKeepTheirOwn) {
    engine::SceneBuilder b(engine);
    std::string error;
    ASSERT_TRUE(BuildWith("", b, &error)) << error;
    auto* ai = Root(b, "Gorvane")->GetComponent<GorvaneAI>();
    EXPECT_EQ(ai->maxEnemyLife, 300);
    EXPECT_FLOAT_EQ(ai->ChasingSpeed, 5.5f);
    EXPECT_FLOAT_EQ(Root(b, "Player")->GetComponent<engine::CapsuleController>()->radius, 0.35f);
    EXPECT_EQ(Root(b, "Ammunition")->GetComponent<Item_Bullets>()->item->amount, 30);
}

TEST_F(LevelFileTest, AWrongValueIsRefusedNamingTheFileAndTheKey) {
    const std::string file = "content/levels/Values.json: ";
    const struct {
        const char* values;
        std::string error;
    } cases[] = {
        {R"("creature": {"walkSpeed": "fast"})", "creature.walkSpeed: expected a number of at least 0.1"},
        {R"("creature": {"maxEnemyLife": 0})", "creature.maxEnemyLife: expected a whole number of at least 1"},
        {R"("creature": {"lfe": 10})", "creature.lfe: not a value a level sets"},
        {R"("creature": 5)", "creature: expected an object"},
        {R"("guns": {"Pistol01": {"maxAmmo": 7.5}})", "guns.Pistol01.maxAmmo: expected a whole number of at least 1"},
        {R"("guns": {"Pistol02": {}})", "guns.Pistol02: not a value a level sets"},
        {R"("player": {"capsule": {"height": 0.6}})", "player.capsule.height: less than twice the radius"},
        {R"("player": {"maxLife": true})", "player.maxLife: expected a number of at least 1"},
        {R"("medkitAmount": 0)", "medkitAmount: expected a whole number of at least 1"},
        {R"("medkitAmount": 2, "medkitAmmount": 2)", "medkitAmmount: not a value a level sets"},
    };
    for (const auto& c : cases) {
        engine::SceneBuilder b(engine);
        std::string error;
        EXPECT_FALSE(BuildWith(c.values, b, &error)) << c.values;
        EXPECT_EQ(error, file + c.error) << c.values;
    }
}

}  // namespace
