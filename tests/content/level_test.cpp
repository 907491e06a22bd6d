// The three levels: their maps parse, every open cell can be walked to from
// the player's start, and each level builds into a scene the player stands in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <memory>

#include <filesystem>
#include <fstream>
#include <functional>
#include <queue>
#include <set>
#include <string>

#include "audio/ambience.h"
#include "audio/footstep_asset.h"
#include "content/world/game_setup.h"
#include "content/world/level_builder.h"
#include "content/world/level_catalogue.h"
#include "content/world/level_map.h"
#include "content/world/level_pictures.h"
#include "content/world/pulse.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "items/interact_controller.h"
#include "items/inventory_system.h"
#include "items/item_bullets.h"
#include "items/ui_slot_item.h"
#include "items/plane_behaviour.h"
#include "life/player_life_controller.h"
#include "platform/core/log.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/random.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_controller.h"
#include "../platform/render/gl_test_support.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "weapons/weapon_base.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/physics_world.h"
#include "player/modules/bob_module.h"
#include "player/modules/ladder_module.h"
#include "player/modules/pick_up_module.h"
#include "player/modules/rigidbody_push_module.h"
#include "player/modules/stamina_module.h"
#include "player/player.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/weapon_manager.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/json.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/rect_layout.h"

namespace {

const char* kLevels[] = {"The Lobby", "Habitable Zone", "Pipe Dreams"};
const char* kFloorSounds[] = {"Carpet", "Tile", "Metal"};  // per level, in order

engine::JsonNode DescriptionOf(const std::string& level) {
    std::string error;
    auto description = engine::Assets::ReadText("/levels/" + level + ".json", &error);
    auto doc = description ? engine::JsonNode::Parse(*description, &error) : std::nullopt;
    if (!doc) throw std::runtime_error(level + ": " + error);
    return *doc;
}

LevelMap MapOf(const std::string& level) {
    std::string error;
    auto text = engine::Assets::ReadText(DescriptionOf(level)["map"].ToText(), &error);
    auto map = text ? LevelMap::Parse(*text, level_builder::Legend(), level, &error) : std::nullopt;
    if (!map) throw std::runtime_error(level + ": " + error);
    return *map;
}

// The cells reachable from `from` through cells that `open` lets through.
template <class Open> std::set<std::pair<int, int>> Reach(const LevelMap& map, std::pair<int, int> from, Open open) {
    std::set<std::pair<int, int>> seen{from};
    std::queue<std::pair<int, int>> todo;
    todo.push(from);
    while (!todo.empty()) {
        auto [x, z] = todo.front();
        todo.pop();
        for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            if (!open(map.At(x + dx, z + dz)) || !seen.insert({x + dx, z + dz}).second) continue;
            todo.push({x + dx, z + dz});
        }
    }
    return seen;
}

TEST(LevelMapTest, BadCharactersAndEmptyMapsAreRefusedWithTheirLine) {
    std::string error;
    EXPECT_FALSE(LevelMap::Parse("###\n#?#\n", level_builder::Legend(), "m.map", &error));
    EXPECT_EQ(error, "m.map:2: '?' in column 2 is not in the legend");
    EXPECT_FALSE(LevelMap::Parse("; only a comment\n\n", level_builder::Legend(), "m.map", &error));
    EXPECT_EQ(error, "m.map: the map is empty");
    auto map = LevelMap::Parse("; c\n#.#\n##\n", level_builder::Legend(), "m.map", &error);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Width(), 3);
    EXPECT_EQ(map->At(2, 1), ' ');  // past a short row
    EXPECT_EQ(map->At(1, 0), '.');
}

// On foot from the start: every floor cell, walking around furniture and
// under the catwalks that hang high enough (a low one is a solid ledge), and
// every catwalk from a ladder beside it.
TEST(LevelMapTest, EveryOpenCellOfEveryLevelIsReachableFromTheStart) {
    for (const char* level : kLevels) {
        LevelMap map = MapOf(level);
        const bool ledges = DescriptionOf(level)["catwalkHeight"].AsFloat(3.2f) < 3.1f;
        const std::string furniture = "dzsn";
        auto walkable = [&](char c) {
            return c != '#' && c != ' ' && furniture.find(c) == std::string::npos && !(ledges && c == 'w');
        };
        int starts = 0, startX = 0, startZ = 0, open = 0;
        std::set<std::pair<int, int>> catwalks;
        for (int z = 0; z < map.Depth(); ++z)
            for (int x = 0; x < map.Width(); ++x) {
                char c = map.At(x, z);
                if (c == 'P') ++starts, startX = x, startZ = z;
                if (walkable(c)) ++open;  // the blocker opens at the escape
                if (c == 'w') catwalks.insert({x, z});
            }
        ASSERT_EQ(starts, 1) << level;
        const auto seen = Reach(map, {startX, startZ}, walkable);
        EXPECT_EQ(int(seen.size()), open) << level << ": cells cut off from the start";
        // Up a ladder from a reachable cell, then along the deck.
        std::set<std::pair<int, int>> up;
        for (auto [x, z] : seen)
            if (map.At(x, z) == 'H')
                for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (map.At(x + dx, z + dz) == 'w') {
                        auto deck = Reach(map, {x + dx, z + dz}, [](char c) { return c == 'w'; });
                        up.insert(deck.begin(), deck.end());
                    }
        EXPECT_EQ(up, catwalks) << level << ": a catwalk no ladder leads to";
        EXPECT_FALSE(catwalks.empty()) << level << ": no catwalk or ledge to climb to";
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

// A level loaded as the game loads it, with a private preference store.
class LoadedLevelTest : public testing::Test {
protected:
    void SetUp() override {
        engine::SetDataDirOverride(std::string(testing::TempDir()) + "/loaded-" + std::to_string(::getpid()));
        engine::PreferenceStore::ResetShared();
    }
    void TearDown() override {
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
    }
    // A fresh engine with `level` loaded and run for half a second.
    std::unique_ptr<engine::Engine> Load(const char* level) {
        auto engine = std::make_unique<engine::Engine>();
        SetUpGame(*engine);
        EXPECT_TRUE(engine->Scenes().Load(level)) << level;
        engine->Run(30);
        return engine;
    }
};

// The routes over the navigation mesh: the creature's from its start to its
// escape point and to the player's start, and the player's to the pick-ups.
TEST_F(LoadedLevelTest, TheMeshLeadsTheCreatureToItsEscapeAndThePlayerToThePickUps) {
    for (const char* level : kLevels) {
        auto engine = Load(level);
        const engine::NavMesh* mesh = engine::NavigationSystem::Of(*engine).Mesh();
        ASSERT_NE(mesh, nullptr) << level;
        const engine::Vector3 from = engine->Find("Gorvane")->GetTransform().Position();
        for (const char* to : {"Escape Point", "Player"}) {
            engine::NavPath path;
            EXPECT_TRUE(mesh->ComputePath(from, engine->Find(to)->GetTransform().Position(), path)) << level << " " << to;
            EXPECT_EQ(path.Status(), engine::PathStatus::Complete) << level << ": no way to the " << to;
        }
        // The same mesh leads from the player's start to every gun,
        // ammunition and medical kit lying on the floor (the autoplay bot
        // walks it too); furniture and pipes block none of them.
        const engine::Vector3 start = engine->Find("Player")->GetTransform().Position();
        int pickUps = 0;
        for (const auto& root : engine->Roots()) {
            const std::string& name = root->Name();
            if (name != "Gun Pick-up" && name != "Ammunition" && name != "Medical Kit") continue;
            ++pickUps;
            engine::Vector3 at = root->GetTransform().Position();
            at.y = 0;
            engine::NavPath path;
            mesh->ComputePath(start, at, path);
            EXPECT_EQ(path.Status(), engine::PathStatus::Complete) << level << ": no way to the " << name << " at ("
                                                                   << at.x << ", " << at.z << ")";
        }
        EXPECT_GE(pickUps, 4) << level;
    }
}

// Each level's ladder: the player at its foot, pushing into it, ends up on
// the catwalk or ledge it leads to, whether the push comes from the keys
// (the named input) or from the on-screen stick and the autoplay bot (the
// virtual-input layer, which has no key behind it); and jump, pressed either
// way half way up, throws the player off the ladder.
TEST_F(LoadedLevelTest, TheLadderOfEachLevelTakesThePlayerUpToItsCatwalk) {
    struct Source {
        const char* name;
        void (*push)(engine::Engine&, const char* name, float value);
    };
    const Source sources[] = {
        {"keys", [](engine::Engine& e, const char* n, float v) {
             if (std::string(n) == "Jump") engine::InputManager::Of(e).ScriptButton(n, v != 0);
             else engine::InputManager::Of(e).ScriptAxis(n, v);
         }},
        {"touch or bot", [](engine::Engine& e, const char* n, float v) {
             if (std::string(n) == "Jump") engine::VirtualInput::Of(e).SetVirtualButton(n, v != 0);
             else engine::VirtualInput::Of(e).SetVirtualAxis(n, v);
         }},
    };
    for (const char* level : kLevels)
        for (const Source& source : sources)
            for (bool jumpOff : {false, true}) {
                const std::string where = std::string(level) + ", " + source.name + (jumpOff ? ", jump off" : "");
                auto engine = Load(level);
                engine::SceneObject* rungs = engine->Find("Ladder/Rungs");
                ASSERT_NE(rungs, nullptr) << level;
                const engine::Vector3 centre = rungs->GetTransform().Position();
                const engine::Vector3 size = rungs->GetComponent<engine::BoxCollider>()->size;
                const float top = centre.y + size.y * 0.5f;
                // The deck is on the side where a ray from above lands at the top.
                engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(*engine);
                engine::Vector3 towards = size.x < size.z ? engine::Vector3(1, 0, 0) : engine::Vector3(0, 0, 1);
                engine::RaycastHit hit;
                if (!physics.Raycast(centre + towards + engine::Vector3(0, top - centre.y + 0.5f, 0), {0, -1, 0}, hit,
                                     1.0f))
                    towards = -towards;
                engine::SceneObject* player = engine->FindWithTag("Player");
                auto* controller = player->GetComponent<Kestrum::Player>();
                const engine::Vector3 foot = centre - towards * 0.7f;
                controller->TeleportTo({foot.x, 0.05f, foot.z}, true);
                const float yaw = std::atan2(towards.x, towards.z) * 57.29578f;
                controller->SetLookAngles({yaw, 0});
                controller->SetTargetLookAngles({yaw, 0});
                int climbing = 0;  // sounds of the ladder's own record, its metal rungs
                engine::AudioSystem::Of(*engine).Played.Subscribe(
                    [&](const engine::AudioSource&, const engine::AudioClip& clip) {
                        climbing += clip.Name().rfind("FootstepRungs", 0) == 0;
                    });
                source.push(*engine, "Vertical", 1);
                if (!jumpOff) {
                    engine->Run(int(top / 3.0f * 60) + 120);
                    const engine::Vector3 at = player->GetTransform().Position();
                    EXPECT_NEAR(at.y, top, 0.1f) << where << ": not up on the deck";
                    EXPECT_GE(climbing, 1) << where << ": the climb sounds like the floor";
                    EXPECT_GT(engine::Dot(at - centre, towards), 0.3f) << where << ": not past the ladder";
                    continue;
                }
                for (int i = 0; i < 240 && player->GetTransform().Position().y < top * 0.4f; ++i) engine->Run(1);
                // Let go of the stick and hang on (a key's axis settles
                // first), then jump.
                source.push(*engine, "Vertical", 0);
                engine->Run(30);
                const engine::Vector3 onLadder = player->GetTransform().Position();
                EXPECT_GT(onLadder.y, top * 0.3f) << where << ": no climb";
                source.push(*engine, "Jump", 1);
                engine->Run(2);
                source.push(*engine, "Jump", 0);
                engine->Run(10);
                const engine::Vector3 off = player->GetTransform().Position();
                EXPECT_LT(engine::Dot(off - onLadder, towards), -0.3f) << where << ": not thrown off the ladder";
            }
}

// Walking bobs the view: at every frame rate, from a walk's speed on, the
// view dips once a step (two a second) by 2.5 cm each way and sways 1.5 cm
// to each side over two steps; standing still it rests again. Practice, so
// that nothing interrupts the walk.
TEST_F(LoadedLevelTest, WalkingBobsTheViewOnceAStepAtEveryFrameRate) {
    engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");
    for (const float hz : {30.0f, 60.0f, 144.0f, 360.0f}) {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        auto engine = Load("The Lobby");
        auto* controller = engine->FindWithTag("Player")->GetComponent<Kestrum::Player>();
        const engine::Transform& camera = controller->Main().Camera()->GetTransform();
        const float rest = controller->Main().CameraHeight();
        engine::InputManager::Of(*engine).ScriptAxis("Vertical", 1);
        float low = 1e9f, high = -1e9f, left = 1e9f, right = -1e9f;
        int dips = 0;
        bool falling = false;
        float last = rest;
        const int frames = int(hz * 1.75f), settled = int(hz * 0.5f);  // at a walk's speed after half a second
        for (int i = 0; i < frames; ++i) {
            engine->Step(1.0f / hz);
            if (i < settled) continue;
            const engine::Vector3 at = camera.LocalPosition();
            low = std::min(low, at.y), high = std::max(high, at.y);
            left = std::min(left, at.x), right = std::max(right, at.x);
            if (at.y < last && !falling) ++dips;
            falling = at.y < last;
            last = at.y;
        }
        EXPECT_NEAR(high - low, 0.05f, 0.01f) << "the view's rise and fall";
        EXPECT_NEAR(right - left, 0.03f, 0.01f) << "the view's sway";
        EXPECT_GE(dips, 2) << "in 1.25 s";
        EXPECT_LE(dips, 3) << "in 1.25 s";
        engine::InputManager::Of(*engine).ScriptAxis("Vertical", 0);
        for (int i = 0; i < int(hz); ++i) engine->Step(1.0f / hz);
        EXPECT_NEAR(camera.LocalPosition().y, rest, 1e-3f) << "the view does not come to rest";
        EXPECT_NEAR(camera.LocalPosition().x, 0.0f, 1e-3f) << "the view does not come to rest";
    }
}

// The inventory row as a player sees it: after the first of three kinds is
// used up, the two left close up from the left and the emptied slot stands
// last, every slot in a place of its own along the row.
TEST_F(LoadedLevelTest, TheInventoryRowClosesItsGapsOnScreen) {
    auto engine = Load("The Lobby");
    InventorySystem* inventory = InventorySystem::_instance.Get();
    ASSERT_NE(inventory, nullptr);
    std::vector<std::shared_ptr<Item>> kinds;
    for (const char* name : {"First", "Second", "Third"}) {
        auto kind = std::make_shared<Item>();
        kind->name = name;
        kind->iconItem = "ammo";
        kind->quantitativeItem = true;
        kind->amount = 5;
        inventory->AddItem(kind);
        kinds.push_back(kind);
    }
    inventory->RemoveAmount(kinds[0], 5);
    engine->Step(1.0f / 60);
    std::vector<std::pair<float, std::string>> placed;  // screen x, what the slot holds
    for (std::size_t i = 0; i < inventory->slot.size(); ++i) {
        const UISlotItem* s = inventory->Slot(i);
        placed.emplace_back(s->Object().GetComponent<engine::RectLayout>()->Rect().x, s->item ? s->item->name : "");
    }
    std::sort(placed.begin(), placed.end());
    ASSERT_EQ(placed.size(), 6u);
    EXPECT_EQ(placed[0].second, "Second");
    EXPECT_EQ(placed[1].second, "Third");
    EXPECT_EQ(placed.back().second, "") << "the emptied slot is not last";
    for (std::size_t i = 1; i < placed.size(); ++i)
        EXPECT_NEAR(placed[i].first - placed[i - 1].first, 70 * engine::UiScreen::Size().y / 720, 0.01f)
            << "slots share a place or leave a gap";
}

// The controller's test level as played (the README's): its platform slides
// and turns, and the player walks with footsteps and the levels' modules.
TEST_F(LoadedLevelTest, TheControllerTestLevelsPlatformMovesAndItsPlayerHasFootstepsAndModules) {
    auto engine = Load("ControllerTest");
    engine::SceneObject* player = engine->FindWithTag("Player");
    engine::SceneObject* platform = engine->Find("Platform");
    ASSERT_TRUE(player && platform);
    EXPECT_TRUE(player->GetComponent<Kestrum::Modules::StaminaModule>() &&
                player->GetComponent<Kestrum::Modules::BobModule>() &&
                player->GetComponent<Kestrum::Modules::LadderModule>() &&
                player->GetComponent<Kestrum::Modules::PickUpModule>() &&
                player->GetComponent<Kestrum::Modules::RigidbodyPushModule>())
        << "a module is missing";
    std::vector<std::string> steps;
    engine::AudioSystem::Of(*engine).Played.Subscribe([&](const engine::AudioSource&, const engine::AudioClip& clip) {
        steps.push_back(clip.Name());
    });
    const engine::Vector3 placed = platform->GetTransform().Position();
    float farthest = 0;
    engine::InputManager::Of(*engine).ScriptAxis("Vertical", 1);
    for (int i = 0; i < 4 * 60; ++i) {
        engine->Step(1.0f / 60);
        farthest = std::max(farthest, engine::Distance(platform->GetTransform().Position(), placed));
    }
    EXPECT_GT(farthest, 2.0f) << "the platform hardly moves";
    ASSERT_GE(steps.size(), 5u) << "no footsteps on a walk";
    EXPECT_EQ(steps.front().rfind("FootstepConcrete", 0), 0u) << steps.front();
}

// The moving platform swings well within its run of cells, whenever the
// level was loaded (the swing's centre follows the game time of its first
// step).
TEST_F(LoadedLevelTest, TheMovingPlatformSwingsInsideItsRun) {
    for (const char* level : kLevels) {
        auto engine = Load(level);
        engine::SceneObject* platform = engine->Find("Moving Platform");
        ASSERT_NE(platform, nullptr) << level;
        const engine::Vector3 placed = platform->GetTransform().Position();
        // Find the run from the map: the '=' cells around the platform.
        const LevelMap map = MapOf(level);
        const float cell = DescriptionOf(level)["cellSize"].AsFloat();
        float low = 1e9f, high = -1e9f;
        int along = 0;  // 0: x, 2: z
        for (int z = 0; z < map.Depth(); ++z)
            for (int x = 0; x < map.Width(); ++x)
                if (map.At(x, z) == '=') {
                    const engine::Vector3 c(float(x) * cell, 0, float(map.Depth() - 1 - z) * cell);
                    if (map.At(x + 1, z) != '=' && map.At(x - 1, z) != '=') along = 2;
                    low = std::min(low, c[along] - cell * 0.5f);
                    high = std::max(high, c[along] + cell * 0.5f);
                }
        const float half = platform->GetComponent<engine::BoxCollider>()->size.Get().x * 0.5f;
        float least = 1e9f, most = -1e9f;
        for (int i = 0; i < 10 * 60; ++i) {
            engine->Step(1.0f / 60);
            const float p = platform->GetTransform().Position()[along];
            least = std::min(least, p);
            most = std::max(most, p);
        }
        EXPECT_GE(least - half, low - 1e-3f) << level;
        EXPECT_LE(most + half, high + 1e-3f) << level;
        EXPECT_GT(most - least, 2.0f) << level << ": it hardly moves";
        EXPECT_NEAR(platform->GetTransform().Position().y, placed.y, 1e-3f) << level;
    }
}

// The air drops as the player calls them, through the keys: P sends a
// plane to one of the drop points, whose crate falls through the opening in
// the ceiling onto the floor; O sends the special crate to where the player
// stands, under the ceiling (not onto the roof). Practice, so that nothing
// interrupts the wait.
TEST_F(LoadedLevelTest, ADroppedCrateLandsOnTheFloorWithinReach) {
    engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");
    const struct {
        const char* level;
        engine::KeyCode key;
    } cases[] = {
        {"The Lobby", engine::KeyCode::P},
        {"Habitable Zone", engine::KeyCode::P},
        {"Pipe Dreams", engine::KeyCode::P},
        {"Pipe Dreams", engine::KeyCode::O},
    };
    for (const auto& c : cases) {
        const bool special = c.key == engine::KeyCode::O;
        SCOPED_TRACE(std::string(c.level) + (special ? ", O" : ", P"));
        auto engine = Load(c.level);
        const engine::Vector3 stood = engine->FindWithTag("Player")->GetTransform().Position();
        engine::InputManager& input = engine::InputManager::Of(*engine);
        input.ReportKey(c.key, true);
        engine->Step(1.0f / 60);
        input.ReportKey(c.key, false);
        ASSERT_NE(engine->FindObjectOfType<PlaneBehaviour>(), nullptr) << "no plane";
        auto crate = [&]() -> engine::SceneObject* {
            for (const auto& root : engine->Roots())
                for (const char* name : {"Ammunition Crate", "Medical Crate", "Special Crate"})
                    if (root->Name() == name) return root.get();
            return nullptr;
        };
        int frames = 0;
        while (!crate() && frames < 60 * 60) engine->Step(1.0f / 60), ++frames;
        ASSERT_NE(crate(), nullptr) << "nothing released within a minute";
        engine->Run(5 * 60);  // the fall and the settling
        const engine::Vector3 at = crate()->GetTransform().Position();
        EXPECT_NEAR(at.y, 0.45f, 0.03f) << "not resting upright on the floor";
        if (special) {
            // It lands beside the player, never on them.
            EXPECT_LT(engine::Distance(engine::Vector3(at.x, 0, at.z), engine::Vector3(stood.x, 0, stood.z)), 2.5f);
            EXPECT_EQ(crate()->Name(), "Special Crate");
        } else {
            float nearest = 1e9f;
            for (const auto& child : engine->Find("Markers")->Children())
                if (child->Name() == "Air Drop Point")
                    nearest = std::min(nearest, engine::Distance(at, child->GetTransform().Position()));
            EXPECT_LT(nearest, 1.0f) << "not at a drop point";
        }
        EXPECT_NE(crate()->GetComponentInChildren<Item_Bullets>(), nullptr) << "no ammunition on it";
        EXPECT_NE(crate()->GetComponentInChildren<Pulse>(), nullptr) << "its pick-ups do not pulse";
    }
}

// Drops called again and again while the player stands still, under each
// of a few seeds (planes from other entries come over in another order):
// however many come down, every crate lands flat on the floor or the deck,
// never on the player or another crate, with a player's width free between
// it and the player or any other crate, and the player can walk off
// afterwards. Pipe Dreams: its start, under its first catwalk, a corner, and
// a drop point under its shaft (ordinary drops); the other two levels'
// starts, under their lower ceilings.
TEST_F(LoadedLevelTest, DropsNeverWallThePlayerIn) {
    engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");
    const struct {
        const char* level;
        const char* where;
        engine::Vector3 at;
        engine::KeyCode key;
        int presses;
        float deck;  // the catwalk's or ledge's top
    } cases[] = {
        {"Pipe Dreams", "the start", {3.5f, 0, 49}, engine::KeyCode::O, 8, 3.2f},
        {"Pipe Dreams", "under the catwalk", {10.5f, 0, 49}, engine::KeyCode::O, 8, 3.2f},
        {"Pipe Dreams", "a corner", {2.4f, 0, 50.2f}, engine::KeyCode::O, 8, 3.2f},
        {"Pipe Dreams", "a drop point", {28, 0, 45.5f}, engine::KeyCode::P, 12, 3.2f},
        {"The Lobby", "the start", {3, 0, 42}, engine::KeyCode::O, 6, 0.9f},
        {"Habitable Zone", "the start", {3, 0, 45}, engine::KeyCode::O, 6, 1.0f},
    };
    constexpr float kHalf = 0.45f, kWidth = 0.7f;  // crate; player
    for (const std::uint64_t seed : {1u, 2u})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.level) + ", " + c.where + ", seed " + std::to_string(seed));
            engine::SharedRandom().Seed(seed);
            auto engine = Load(c.level);
            if (GorvaneAI* creature = GorvaneAI::_instance.Get()) creature->Object().SetActive(false);
            engine::SceneObject* player = engine->FindWithTag("Player");
            auto* controller = player->GetComponent<Kestrum::Player>();
            controller->TeleportTo(c.at, true);
            engine->Run(10);
            const engine::Vector3 stood = player->GetTransform().Position();
            engine::InputManager& input = engine::InputManager::Of(*engine);
            for (int i = 0; i < c.presses; ++i) {
                input.ReportKey(c.key, true);
                engine->Step(1.0f / 60);
                input.ReportKey(c.key, false);
                engine->Run(20);
            }
            engine->Run(60 * 60);  // every plane over, every crate down
            const engine::Vector3 after = player->GetTransform().Position();
            EXPECT_LT(engine::Distance(after, stood), 0.05f) << "a crate moved the player";

            std::vector<engine::Vector3> crates;
            for (const auto& root : engine->Roots())
                if (root->GetComponent<PlaneBehaviour>() == nullptr && root->Name().ends_with(" Crate") &&
                    root->GetComponentInChildren<Pulse>())
                    crates.push_back(root->GetTransform().Position());
            EXPECT_GE(crates.size(), 4u) << "hardly any crate came down";
            // Chebyshev distance between centres: the crates come down square
            // to the axes and stay so.
            auto apart = [](const engine::Vector3& a, const engine::Vector3& b) {
                return std::max(std::fabs(a.x - b.x), std::fabs(a.z - b.z));
            };
            for (std::size_t i = 0; i < crates.size(); ++i) {
                const engine::Vector3& p = crates[i];
                const bool onFloor = std::fabs(p.y - kHalf) < 0.05f, onDeck = std::fabs(p.y - c.deck - kHalf) < 0.05f;
                EXPECT_TRUE(onFloor || onDeck) << "a crate at (" << p.x << ", " << p.y << ", " << p.z
                                               << ") is not resting flat on the floor or the deck";
                if (onFloor)
                    EXPECT_GE(apart(p, stood), kHalf + kWidth * 1.5f)
                        << "a crate at (" << p.x << ", " << p.z << ") leaves no way past it beside the player";
                for (std::size_t j = i + 1; j < crates.size(); ++j)
                    if (std::fabs(p.y - crates[j].y) < 0.5f)
                        EXPECT_GE(apart(p, crates[j]), 2 * kHalf + kWidth)
                            << "no way between the crates at (" << p.x << ", " << p.z << ") and (" << crates[j].x
                            << ", " << crates[j].z << ")";
            }
            // Off on foot: the longest of eight walks of 2 s from there.
            float best = 0;
            for (int heading = 0; heading < 8; ++heading) {
                controller->TeleportTo(after, true);
                controller->SetLookAngles({heading * 45.0f, 0});
                controller->SetTargetLookAngles({heading * 45.0f, 0});
                input.ScriptAxis("Vertical", 1);
                engine->Run(120);
                input.ScriptAxis("Vertical", 0);
                const engine::Vector3 d = player->GetTransform().Position() - after;
                best = std::max(best, std::hypot(d.x, d.z));
            }
            EXPECT_GT(best, 2.5f) << "walled in";
        }
}

// Every pick-up on the floor pulses on a material of its own, between 0.2
// and 0.6 of its colour over 1.2 s; the material it was built with (shared
// by every pick-up of its kind) keeps its glow.
TEST_F(LoadedLevelTest, EachPickUpPulsesOnItsOwnMaterial) {
    auto engine = Load("Habitable Zone");
    std::vector<engine::MeshRenderer*> picks;
    for (const auto& root : engine->Roots())
        if (root->GetComponent<Pulse>()) picks.push_back(root->GetComponent<engine::MeshRenderer>());
    // Two guns, an ammunition box and a medical kit, at least.
    ASSERT_GE(picks.size(), 4u);
    std::set<const engine::Material*> materials;
    for (auto* r : picks) materials.insert(r->SharedMaterial().get());
    EXPECT_EQ(materials.size(), picks.size()) << "pick-ups share a pulsing material";
    engine::MaterialDescription ammo;
    ammo.colour = {0.4f, 0.7f, 0.35f, 1};
    ammo.emission = ammo.colour * 0.35f;
    const auto shared = ammo.Build();

    std::vector<float> least(picks.size(), 1), most(picks.size(), 0);
    for (int frame = 0; frame < 80; ++frame) {  // a little over one period
        engine->Step(1.0f / 60);
        for (std::size_t i = 0; i < picks.size(); ++i) {
            const engine::Material& m = *picks[i]->SharedMaterial();
            const float share = m.emission.g / m.colour.g;
            least[i] = std::min(least[i], share);
            most[i] = std::max(most[i], share);
        }
        EXPECT_FLOAT_EQ(shared->emission.g, 0.7f * 0.35f) << "the shared material changed";
    }
    for (std::size_t i = 0; i < picks.size(); ++i) {
        EXPECT_NEAR(least[i], 0.2f, 0.01f) << picks[i]->Object().Name();
        EXPECT_NEAR(most[i], 0.6f, 0.01f) << picks[i]->Object().Name();
    }
}

// Pipe Dreams' shotgun room: the shotgun's pick-up (which stays after use)
// and the ammunition box behind it float where a player walks. Walking
// straight at the box through the gun's pick-up takes the player through
// both, at every frame rate; the look ray still finds the gun's pick-up
// afterwards and the use control takes the gun.
TEST_F(LoadedLevelTest, ThePlayerWalksThroughPickUpsAndStillUsesThem) {
    engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");
    for (const float hz : {30.0f, 60.0f, 144.0f, 360.0f}) {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        auto engine = Load("Pipe Dreams");
        engine::SceneObject* gun = nullptr;
        for (const auto& root : engine->Roots())
            if (const auto* trigger = root->GetComponent<GetWeaponTrigger>();
                trigger && trigger->weapon.Get() && trigger->weapon->Object().Name() == "Shotgun")
                gun = root.get();
        ASSERT_NE(gun, nullptr) << "no shotgun to pick up";
        const engine::Vector3 at = gun->GetTransform().Position();
        // The nearest ammunition east of it, on its row.
        engine::SceneObject* ammo = nullptr;
        for (const auto& root : engine->Roots()) {
            const engine::Vector3 p = root->GetTransform().Position();
            if (root->Name() == "Ammunition" && std::fabs(p.z - at.z) < 0.1f && p.x > at.x &&
                (!ammo || p.x < ammo->GetTransform().Position().x))
                ammo = root.get();
        }
        ASSERT_NE(ammo, nullptr) << "no ammunition behind the shotgun";
        const float beyond = ammo->GetTransform().Position().x + 0.6f;

        engine::SceneObject* player = engine->FindWithTag("Player");
        auto* controller = player->GetComponent<Kestrum::Player>();
        controller->TeleportTo({at.x - 2.5f, 0.05f, at.z}, true);
        controller->SetLookAngles({90, 0});
        controller->SetTargetLookAngles({90, 0});
        engine::InputManager::Of(*engine).ScriptAxis("Vertical", 1);
        for (int i = 0; i < int(hz * 6) && player->GetTransform().Position().x < beyond; ++i) engine->Step(1.0f / hz);
        engine::InputManager::Of(*engine).ScriptAxis("Vertical", 0);
        const engine::Vector3 end = player->GetTransform().Position();
        EXPECT_GE(end.x, beyond) << "stopped at x " << end.x << " (the gun's pick-up at " << at.x << ", the box at "
                                 << ammo->GetTransform().Position().x << ")";
        EXPECT_NEAR(end.z, at.z, 0.2f) << "pushed aside";

        // Back 1.5 m west of the gun, looking down at it: the hand shows and
        // the use control takes the shotgun.
        controller->TeleportTo({at.x - 1.5f, 0.05f, at.z}, true);
        const float eye = controller->Main().CameraHeight();
        const float pitch = -std::atan2(eye - (at.y - 0.05f), 1.5f) * 57.29578f;
        controller->SetLookAngles({90, pitch});
        controller->SetTargetLookAngles({90, pitch});
        for (int i = 0; i < int(hz / 4); ++i) engine->Step(1.0f / hz);
        InteractController* interact = InteractController::_instance.Get();
        ASSERT_NE(interact, nullptr);
        EXPECT_TRUE(interact->interactIcon->ActiveSelf()) << "the look ray misses the gun's pick-up";
        interact->Interact();
        const WeaponBase* inHand = WeaponManager::_instance->currentWeapon.Get();
        EXPECT_TRUE(inHand && inHand->Object().Name() == "Shotgun") << "the use control missed the gun's pick-up";
    }
}

// Pipe Dreams' halls are dark: the Mp5's pick-up there, seen from 5 m, must
// stand out at every moment of its pulse. Drawn with it and without it, the
// frames differ over a patch the box's size, and that patch holds px of a
// plainly visible brightness even at the dim end of the swing.
TEST_F(LoadedLevelTest, AGunsPickUpStandsOutOfADarkHallThroughItsWholePulse) {
    std::string error;
    auto window = engine::testing_support::OpenOffscreenWindow(engine::GraphicsApi::DesktopGl, 320, 180, &error);
    if (!window) GTEST_SKIP() << "no GL context can be created here: " << error;
    engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");
    engine::Engine engine;
    SetUpGame(engine);
    engine::Renderer& renderer = engine.AddService(std::make_unique<engine::Renderer>(engine, *window));
    ASSERT_TRUE(engine.Scenes().Load("Pipe Dreams"));
    engine.Run(30);
    if (GorvaneAI* creature = GorvaneAI::_instance.Get()) creature->Object().SetActive(false);  // out of the view
    engine::SceneObject* gun = nullptr;
    for (const auto& root : engine.Roots())
        if (const auto* trigger = root->GetComponent<GetWeaponTrigger>();
            trigger && trigger->weapon.Get() && trigger->weapon->Object().Name() == "Mp5")
            gun = root.get();
    ASSERT_NE(gun, nullptr) << "no Mp5 to pick up";
    const engine::Vector3 at = gun->GetTransform().Position();
    auto* controller = engine.FindWithTag("Player")->GetComponent<Kestrum::Player>();
    controller->TeleportTo({at.x, 0.05f, at.z + 5}, true);
    const float pitch = -std::atan2(controller->Main().CameraHeight() - at.y, 5.0f) * 57.29578f;
    controller->SetLookAngles({180, pitch});
    controller->SetTargetLookAngles({180, pitch});
    engine.Run(20);
    const auto frame = [&] {
        renderer.RequestCapture();
        engine.Step(1.0f / 60);
        return renderer.LastCapture();
    };
    int dimmest = 1000, smallest = 1 << 30;
    for (int sample = 0; sample < 12; ++sample) {  // over a period and a half
        engine.Run(8);
        const engine::Image with = frame();
        gun->SetActive(false);
        const engine::Image without = frame();
        gun->SetActive(true);
        ASSERT_EQ(with.pixels.size(), without.pixels.size());
        int patch = 0, brightest = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x) {
                const int a = engine::testing_support::Brightness(with, x, y);
                if (std::abs(a - engine::testing_support::Brightness(without, x, y)) < 24) continue;
                ++patch;
                brightest = std::max(brightest, a);
            }
        dimmest = std::min(dimmest, brightest);
        smallest = std::min(smallest, patch);
    }
    EXPECT_GE(smallest, 40) << "the pick-up's patch in a 320 x 180 frame";
    EXPECT_GE(dimmest, 300) << "the brightest px of the pick-up at the dim end of its pulse (r + g + b)";
}

double Rms(const engine::AudioClip& clip) {
    double sum = 0;
    for (float v : clip.Samples()) sum += double(v) * v;
    return std::sqrt(sum / double(clip.Samples().size()));
}

// Each level's bed loops in the "Effects" group; its loop and its one-shots
// (at their nearest) stay well under the creature's quietest call from 20 m
// away, and every loop runs on from its end into its start with no seam: the
// step over the seam bends no more than any step inside the clip.
TEST_F(LoadedLevelTest, EachLevelsSoundBedLoopsSeamlesslyUnderTheCreaturesCalls) {
    const char* beds[] = {"Hum", "Ventilation", "Machinery"};  // per level, in order
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kLevels[i]);
        auto engine = Load(kLevels[i]);
        auto* ambience = engine->FindObjectOfType<Ambience>();
        ASSERT_NE(ambience, nullptr);
        EXPECT_EQ(ambience->Bed(), beds[i]);
        engine::AudioSource* loop = ambience->Loop();
        ASSERT_TRUE(loop && loop->clip);
        EXPECT_TRUE(loop->loop && loop->IsPlaying());
        EXPECT_EQ(loop->outputAudioMixerGroup.Get(), engine::AudioSystem::Of(*engine).FindGroup("Effects"));

        const GorvaneAI* ai = GorvaneAI::_instance.Get();
        ASSERT_TRUE(ai && !ai->idleSounds.empty());
        const engine::AudioSource& voice = *ai->audioS_Idle.Get();
        double call = 1;
        for (const auto& clip : ai->idleSounds)
            call = std::min(call, Rms(*clip) * voice.volume *
                                      engine::DistanceAttenuation(voice.rolloffMode, 20, voice.minDistance,
                                                                  voice.maxDistance));
        EXPECT_LT(2 * Rms(*loop->clip) * ambience->loopVolume, call) << "the loop drowns the creature";
        for (const Ambience::Sparse& sparse : ambience->SparseSounds())
            for (const char* name : sparse.clips) {
                if (!name) continue;
                auto clip = engine::AudioSystem::Of(*engine).FindClip(name);
                ASSERT_NE(clip, nullptr) << name;
                EXPECT_LT(Rms(*clip) * sparse.volume *
                              engine::DistanceAttenuation(engine::AudioRolloffMode::Linear, ambience->closest, 2, 20),
                          call)
                    << name;
            }

        const auto samples = loop->clip->Samples();
        const std::size_t n = samples.size();
        auto bend = [&](std::size_t a, std::size_t b, std::size_t c) {
            return std::fabs(samples[c] - 2 * samples[b] + samples[a]);
        };
        float most = 0;
        for (std::size_t k = 2; k < n; ++k) most = std::max(most, bend(k - 2, k - 1, k));
        EXPECT_LE(bend(n - 2, n - 1, 0), most) << "a seam at the loop's end";
        EXPECT_LE(bend(n - 1, 0, 1), most) << "a seam at the loop's start";
    }
}

// Pipe Dreams' drips and hisses: from cells near the listener, at heights
// of their own, at the bed's intervals; the same ones at the same times in
// a second run of the same seed.
TEST_F(LoadedLevelTest, TheBedsOneShotsSoundFromCellsNearTheListenerAtRandomIntervals) {
    struct Heard {
        std::string clip;
        engine::Vector3 at;
        double time;
        bool operator==(const Heard&) const = default;
    };
    engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");  // nobody is hurt
    auto listen = [&] {
        engine::SharedRandom().Seed(5);
        auto engine = Load("Pipe Dreams");
        std::vector<Heard> heard;
        const engine::Vector3 ears = engine->MainCamera()->GetTransform().Position();
        engine::AudioSystem::Of(*engine).Played.Subscribe([&](const engine::AudioSource& source, const engine::AudioClip& clip) {
            if (source.Object().Name() == "Ambience Emitter")
                heard.push_back({clip.Name(), source.GetTransform().Position(), engine->Time().time});
        });
        engine->Run(40 * 60);
        return std::make_pair(heard, ears);
    };
    const auto [heard, ears] = listen();
    std::vector<double> drips;
    int hisses = 0;
    for (const Heard& h : heard) {
        const bool drip = h.clip.rfind("Ambience Drip", 0) == 0;
        EXPECT_TRUE(drip || h.clip.rfind("Ambience Hiss", 0) == 0) << h.clip;
        if (drip) drips.push_back(h.time);
        else ++hisses;
        EXPECT_NEAR(h.at.y, drip ? 0.1f : 2.5f, 1e-3f) << h.clip;
        // At a cell's centre (3.5 m cells from 0), 4 to 16 m from the
        // player, who stands still unless the creature shoves them.
        EXPECT_NEAR(std::remainder(h.at.x, 3.5f), 0.0f, 1e-3f);
        EXPECT_NEAR(std::remainder(h.at.z, 3.5f), 0.0f, 1e-3f);
        const float away = std::hypot(h.at.x - ears.x, h.at.z - ears.z);
        EXPECT_GE(away, 3.5f);
        EXPECT_LE(away, 16.5f);
    }
    ASSERT_GE(drips.size(), 8u) << "1.5 to 5 s apart over 40 s";
    EXPECT_GE(hisses, 1);
    for (std::size_t i = 1; i < drips.size(); ++i) {
        EXPECT_GE(drips[i] - drips[i - 1], 1.5 - 0.02);
        EXPECT_LE(drips[i] - drips[i - 1], 5.0 + 0.02);
    }
    EXPECT_EQ(listen().first, heard) << "another run of the same seed heard otherwise";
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
    bool BuildWith(const std::string& values, engine::SceneBuilder& b, std::string* error,
                   const char* map = "######\n#P1.G#\n#am.E#\n######\n") {
        std::filesystem::create_directories(root / "levels");
        std::ofstream(root / "levels" / "values.map") << map;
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
        {"player.capsule.radius", 0.3f, [&] { return capsule->radius.Get(); }},
        {"player.capsule.height", 1.6f, [&] { return capsule->height.Get(); }},
        {"capsule centre halfway up", 0.8f, [&] { return capsule->center.Get().y; }},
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
        {R"("creature": {"walkSpeed": "fast"})", "creature.walkSpeed: expected a number from 0.1 to 20"},
        {R"("creature": {"maxEnemyLife": 0})", "creature.maxEnemyLife: expected a whole number from 1 to 1000000"},
        {R"("creature": {"lfe": 10})", "creature.lfe: not a value a level sets"},
        {R"("creature": 5)", "creature: expected an object"},
        {R"("guns": {"Pistol01": {"maxAmmo": 7.5}})", "guns.Pistol01.maxAmmo: expected a whole number from 1 to 1000"},
        {R"("guns": {"Pistol02": {}})", "guns.Pistol02: not a value a level sets"},
        {R"("player": {"capsule": {"height": 0.6}})", "player.capsule.height: less than twice the radius"},
        {R"("player": {"maxLife": true})", "player.maxLife: expected a number from 1 to 100000"},
        {R"("airDrop": {"speed": 30})", "airDrop.speed: expected a number from 0.5 to 12"},
        {R"("medkitAmount": 0)", "medkitAmount: expected a whole number from 1 to 100"},
        // Values past their range (each once broke play: an overflow, a NaN
        // player, a player under the floor, a gun firing every frame).
        {R"("cellSize": 3e38)", "cellSize: expected a number from 1 to 20"},
        {R"("cellSize": 1e39)", "cellSize: expected a number from 1 to 20"},
        {R"("wallHeight": 1e30)", "wallHeight: expected a number from 2 to 30"},
        {R"("ammoPerPickUp": 2147483647)", "ammoPerPickUp: expected a whole number from 1 to 1000"},
        {R"("guns": {"Pistol01": {"ammoPerPickUp": 5000}})", "guns.Pistol01.ammoPerPickUp: expected a whole number from 1 to 1000"},
        {R"("guns": {"Pistol01": {"fireRateTime": 0}})", "guns.Pistol01.fireRateTime: expected a number from 0.02 to 10"},
        {R"("light": {"intensity": -1})", "light.intensity: expected a number from 0 to 10"},
        {R"("light": {"range": 0})", "light.range: expected a number from 0.5 to 100"},
        {R"("light": {"colour": [1, -0.5, 0]})", "light.colour: each part of a colour is a number from 0 to 1"},
        {R"("ambient": [0.2, 0.2, 2])", "ambient: each part of a colour is a number from 0 to 1"},
        {R"("fog": {"start": -5})", "fog.start: expected a number from 0 to 1000"},
        {R"("fog": {"start": 20, "end": 10})", "fog.end: beyond fog.start"},
        {R"("crateMass": 0)", "crateMass: expected a number from 0.1 to 1000"},
        {R"("heavyCrateMass": -6)", "heavyCrateMass: expected a number from 0.1 to 1000"},
        {R"("textureTile": 0)", "textureTile: expected a number from 0.1 to 100"},
        {R"("textureTile": -2)", "textureTile: expected a number from 0.1 to 100"},
        {R"("playerYaw": 1e20)", "playerYaw: expected a number from -360 to 360"},
        {R"("player": {"capsule": {"slopeLimit": 95}})", "player.capsule.slopeLimit: expected a number from 0 to 90"},
        // The exit's way on must be a scene (checked at the level's load,
        // not when the player reaches the exit).
        {R"("nextLevel": "Nowhere")", "nextLevel: no scene \"Nowhere\""},
        {R"("nextLevel": "the lobby")", "nextLevel: no scene \"the lobby\""},
        {R"("medkitAmount": 2, "medkitAmmount": 2)", "medkitAmmount: not a value a level sets"},
        {R"("catwalk": {"footsteps": "Gravel"})", "catwalk.footsteps: no surface \"Gravel\""},
        {R"("ambience": "Wind")", "ambience: no sound bed \"Wind\" (Hum, Ventilation or Machinery)"},
    };
    for (const auto& c : cases) {
        engine::SceneBuilder b(engine);
        std::string error;
        EXPECT_FALSE(BuildWith(c.values, b, &error)) << c.values;
        EXPECT_EQ(error, file + c.error) << c.values;
    }
}

// A level the game offers must be playable: a map without the player's
// start, the creature, its escape or the exit, or with a gap in its outer
// wall, and a description without nextLevel, are refused at the level's load
// with one error naming the file.
TEST_F(LevelFileTest, AnUnplayableLevelIsRefusedAtItsLoadNamingTheFile) {
    const std::string map = "content/levels/values.map: ";
    const std::string next = R"("nextLevel": "The Lobby")";
    const struct {
        const char* map;
        std::string values;
        std::string error;
    } cases[] = {
        {"######\n#.1XG#\n#am.E#\n######\n", next, map + "no 'P' (the player's start)"},
        {"######\n#P1X.#\n#am.E#\n######\n", next, map + "no 'G' (the creature)"},
        {"######\n#P1XG#\n#am..#\n######\n", next, map + "no 'E' (the creature's escape point)"},
        {"######\n#P1.G#\n#am.E#\n######\n", next, map + "no 'X' (the exit)"},
        {"######\n#P1XG.\n#am.E#\n######\n", next, map + "the outer wall is open at column 6, row 2"},
        {"######\n#P1XG\n#am.E#\n######\n", next, map + "the outer wall is open at column 5, row 2"},
        {"######\n#P1XG#\n#am.E#\n#.####\n", next, map + "the outer wall is open at column 2, row 4"},
        {"######\n#P1XG#\n#am.E#\n######\n", "",
         "content/levels/Values.json: nextLevel: missing (the next level's scene name, or \"MainMenu\" after the "
         "last level)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        engine::SceneBuilder b(engine);
        std::string error;
        BuildWith(c.values, b, &error, c.map);  // writes the files
        std::optional<level_builder::LevelPlan> plan = level_builder::ReadPlan("Values", &error);
        ASSERT_TRUE(plan) << error;
        EXPECT_EQ(level_builder::PlayableProblem(*plan), c.error);

        // The same files as the game's first level, loaded as the game does.
        std::filesystem::copy_file(root / "levels" / "Values.json", root / "levels" / "The Lobby.json",
                                   std::filesystem::copy_options::overwrite_existing);
        std::string atLoad = c.error;
        if (const auto at = atLoad.find("Values.json"); at != std::string::npos) atLoad.replace(at, 6, "The Lobby");
        engine::LogCapture log;
        EXPECT_FALSE(engine.Scenes().Load("The Lobby"));
        EXPECT_EQ(log.Count(atLoad), 1) << atLoad;
    }
    engine::SceneBuilder b(engine);
    std::string error;
    ASSERT_TRUE(BuildWith(next, b, &error, "######\n#P1XG#\n#am.E#\n######\n")) << error;
    EXPECT_EQ(level_builder::PlayableProblem(*level_builder::ReadPlan("Values", &error)), "");
    engine::Assets::SetContentRoot("");
    for (const std::string& level : level_builder::LevelNames()) {
        auto plan = level_builder::ReadPlan(level, &error);
        ASSERT_TRUE(plan) << error;
        EXPECT_EQ(level_builder::PlayableProblem(*plan), "") << level;
    }
}

TEST_F(LevelFileTest, AMapThatCannotBeBuiltIsRefusedNamingTheCell) {
    const struct {
        const char* map;
        const char* values;
        std::string error;
    } cases[] = {
        {"#####\n#P.H#\n#####\n", "", "the ladder 'H' at column 4, row 2 has no catwalk 'w' beside it"},
        {"#####\n#PbG#\n#1.E#\n#####\n", "", "'b' (the second gun's ammunition) in a map with one gun"},
        {"####\n#Pw#\n####\n", R"("wallHeight": 3, "catwalkHeight": 2.5)",
         "catwalkHeight: from 0.3 m up to 1.8 m under the ceiling"},
    };
    for (const auto& c : cases) {
        engine::SceneBuilder b(engine);
        std::string error;
        EXPECT_FALSE(BuildWith(c.values, b, &error, c.map)) << c.map;
        EXPECT_EQ(error, "content/levels/Values.json: " + c.error) << c.map;
    }
}

// The level pictures: the view from the start along the level's facing.
// A corridor running north from the start, a lamp two cells ahead, in plain
// colours: floor below the middle, ceiling above, the corridor's walls at
// the sides, the lamp a bright panel overhead, and down the middle the fog
// where the corridor runs out of sight.
TEST(LevelPictureTest, TheViewShowsTheLevelFromItsStartInItsColoursAndFog) {
    std::string error;
    auto map = LevelMap::Parse("###\n#.#\n#.#\n#.#\n#.#\n#.#\n#.#\n#.#\n#.#\n#.#\n#.#\n#l#\n#.#\n#P#\n###\n",
                               level_builder::Legend(), "m.map", &error);
    ASSERT_TRUE(map) << error;
    level_pictures::Look look;
    look.wall = {0.8f, 0.1f, 0.1f, 1};
    look.floor = {0.1f, 0.1f, 0.8f, 1};
    look.ceiling = {0.1f, 0.8f, 0.1f, 1};
    look.light = {1.0f, 0.9f, 0.6f, 1};
    look.ambient = {0.5f, 0.5f, 0.5f, 1};
    look.fog = {0.2f, 0.05f, 0.3f, 1};
    look.fogStart = 20, look.fogEnd = 30;  // the corridor is 42 m long
    const engine::Image image = level_pictures::DrawView(*map, look);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 180);
    auto at = [&](int x, int y) {
        const std::uint8_t* p = image.At(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The strongest channel names the surface: red walls, green ceiling, blue floor.
    auto strongest = [&](int x, int y) {
        const auto c = at(x, y);
        return int(std::max_element(c.begin(), c.end()) - c.begin());
    };
    EXPECT_EQ(strongest(160, 175), 2) << "the floor below";
    EXPECT_EQ(strongest(160, 4), 1) << "the ceiling above (beside the lamp)";
    EXPECT_EQ(strongest(2, 90), 0) << "the left wall";
    EXPECT_EQ(strongest(317, 90), 0) << "the right wall";
    EXPECT_EQ(at(160, 90), (std::array<int, 3>{51, 13, 77})) << "the fog down the corridor";
    // The lamp three metres ahead, under the ceiling 1.5 m above the eye.
    bool lamp = false;
    for (int y = 0; y < 90; ++y)
        if (at(160, y) == std::array<int, 3>{255, 230, 153}) lamp = true;
    EXPECT_TRUE(lamp) << "no lamp panel overhead";

    // Turned round (facing south), the wall behind the start fills the middle.
    look.yaw = 180;
    EXPECT_GT(level_pictures::DrawView(*map, look).At(160, 90)[0], 100) << "no wall behind";
}

TEST(LevelPictureTest, EachLevelHasItsPictureInTheSpriteLibrary) {
    engine::Engine engine;
    SetUpGame(engine);
    const engine::Texture* first = nullptr;
    const auto levels = level_catalogue::MenuLevels();
    ASSERT_EQ(levels.size(), 3u);
    for (const auto& level : levels) {
        const auto& texture = engine::SpriteLibrary::Of(engine).Find(level.picture);
        ASSERT_NE(texture, nullptr) << level.picture;
        EXPECT_EQ(texture->Width() * 9, texture->Height() * 16) << level.picture << ": not 16:9";
        if (first) {
            EXPECT_NE(texture->image.pixels, first->image.pixels) << level.picture << ": the same as the first";
        }
        first = texture.get();
    }
}

}  // namespace
