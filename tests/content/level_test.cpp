// The three levels: their maps parse, every open cell can be walked to from
// the player's start, and each level builds into a scene the player stands in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <queue>
#include <set>
#include <string>

#include "audio/footstep_asset.h"
#include "content/world/game_setup.h"
#include "content/world/level_builder.h"
#include "content/world/level_map.h"
#include "creature/gorvane_ai.h"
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

}  // namespace
