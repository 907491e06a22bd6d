/*
 * Turns a character map into a playable maze: runs of wall characters become box colliders, and
 * the letters give the positions of the player, creature, escape point and door. Build goes
 * through this in order, and the creature has to exist before its patrol range, escape objects and
 * music can be set on it. Register passes Build to the scene manager under the scene's name.
 * Positions here come from the map alone, so the constants in the header have to be kept in step
 * with it.
 */
#include "content/creature_test_level.h"

#include <array>
#include <string_view>

#include "content/gorvane_model.h"
#include "content/navigation_geometry.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_sounds.h"
#include "game/feed_back_player_controller.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "player/player.h"

namespace creature_test_level {
namespace {

using engine::Vector3;

// '#' wall, '.' floor, 'P' the player, 'G' the creature, 'E' the escape
// point, 'D' the door in the outer wall. Row 0 is the far (+z) side.
constexpr std::array<std::string_view, 12> kMap = {
    "############",
    "#G...#.....#",
    "#.##.#.###.#",
    "#.#........#",
    "#.#.##.##.##",
    "#...#..P#..#",
    "###.#.###..#",
    "#.....#....#",
    "#.###.#.##.#",
    "#...#...#..#",
    "#.#...#...ED",
    "############",
};
// The row count also serves as the column count, so the map has to stay square.
constexpr int kSize = int(kMap.size());
constexpr float kWallHeight = 3.0f;

// Centres the map on the world origin, with columns running to +x and rows to -z. The 'P' at
// column 7, row 5 gives x = (7 - 6 + 0.5) * 2.5 = 3.75 and z = (6 - 5 - 0.5) * 2.5 = 1.25, which
// is kPlayerStart.
Vector3 CellCentre(int column, int row) {
    const float half = float(kSize) * 0.5f;
    return {(float(column) - half + 0.5f) * kCell, 0.0f, (half - float(row) - 0.5f) * kCell};
}

engine::SceneObject& Box(engine::SceneBuilder& b, const char* name, Vector3 centre, Vector3 size) {
    engine::SceneObject& o = b.CreateObject(name);
    o.GetTransform().SetPosition(centre);
    o.AddComponent<engine::BoxCollider>().size = size;
    return o;
}

// Each row's runs of wall cells as one box.
void Walls(engine::SceneBuilder& b) {
    for (int row = 0; row < kSize; ++row) {
        int column = 0;
        while (column < kSize) {
            if (kMap[std::size_t(row)][std::size_t(column)] != '#') {
                ++column;
                continue;
            }
            const int first = column;
            while (column < kSize && kMap[std::size_t(row)][std::size_t(column)] == '#') ++column;
            const Vector3 a = CellCentre(first, row), z = CellCentre(column - 1, row);
            // The end cells' centres lie half a cell inside the run's ends, hence the extra kCell
            // of width: row 0 runs from -13.75 to 13.75, so 27.5 + 2.5 = 30 m. The 'D' cell is no
            // wall, so a gap stays there for Build to fill with the door.
            Box(b, "Wall", (a + z) * 0.5f + Vector3(0, kWallHeight * 0.5f, 0),
                {z.x - a.x + kCell, kWallHeight, kCell});
        }
    }
}

Vector3 Find(char what) {
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
            if (kMap[std::size_t(row)][std::size_t(column)] == what) return CellCentre(column, row);
    // A letter that is not on the map gives the world origin, with no error.
    return Vector3(0.0f);
}

engine::SceneObject& Player(engine::SceneBuilder& b) {
    engine::SceneObject& player = b.CreateObject("Player");
    player.SetTag("Player");
    if (int layer = engine::LayerFromName("Player"); layer >= 0) player.SetLayer(layer);
    player.GetTransform().SetPositionAndRotation(Find('P'), engine::Euler(0, 180, 0));
    auto& capsule = player.AddComponent<engine::CapsuleController>();
    capsule.radius = 0.35f;
    capsule.height = 1.7f;
    // Half the height, so the capsule's bottom is at the object's origin and a player placed at y
    // = 0 stands on the floor.
    capsule.center = Vector3(0, 0.85f, 0);
    capsule.skinWidth = 0.02f;
    capsule.stepOffset = 0.3f;
    engine::SceneObject& camera = player.CreateChild("Camera");
    camera.SetTag("MainCamera");
    camera.GetTransform().SetLocalPosition({0, 1.5f, 0});
    player.AddComponent<Kestrum::Player>().Main().SetCamera(&camera);
    return player;
}

engine::AudioSource& Music(engine::SceneObject& music, const char* name, const char* clip, bool playing) {
    auto& source = music.CreateChild(name).AddComponent<engine::AudioSource>();
    source.clip = engine::AudioSystem::Of(engine::Engine::Get()).FindClip(clip);
    source.loop = true;
    source.volume = 0.4f;
    source.playOnAwake = playing;
    return source;
}

}  // namespace

bool Build(engine::SceneBuilder& b) {
    // The agent height equals gorvane_model::kHeight; change the two together.
    b.Sections()["navigation"] = R"({"agentRadius": 0.5, "agentHeight": 2.8, "agentClimb": 0.4, "agentSlope": 45})";
    const float side = float(kSize) * kCell;
    Box(b, "Floor", {0, -0.5f, 0}, {side, 1, side});
    Walls(b);

    Player(b);
    engine::SceneObject& game = b.CreateObject("Game");
    game.AddComponent<PlayerLifeController>().maxLife = 100;
    game.AddComponent<FeedBackPlayerController>();

    engine::SceneObject& exit = b.CreateObject("EscapePoint");
    exit.GetTransform().SetPosition(Find('E'));
    // A box of its own rather than part of a wall run, so that the creature's AI can be given this
    // one object.
    engine::SceneObject& door = Box(b, "NextLevelDoor", Find('D') + Vector3(0, kWallHeight * 0.5f, 0),
                                    {kCell, kWallHeight, kCell});

    engine::SceneObject& creature = b.CreateObject("Gorvane");
    // Facing into its corridor (+x), away from the player.
    creature.GetTransform().SetPositionAndRotation(Find('G'), engine::Euler(0, 90, 0));
    // BuildGorvane adds the path search with a range of 12, so the level's smaller range has to be
    // set after this call.
    GorvaneAI& ai = gorvane_model::BuildGorvane(creature);
    // Patrols close to where the player stands, so that it comes by.
    creature.GetComponent<EnemyCalculatePath>()->range = 6;
    ai.pointToEscape = &exit;
    ai.nextLevelCollider = &door;

    engine::SceneObject& music = b.CreateObject("Music");
    ai.idleClimateMusic = &Music(music, "Calm", gorvane_sounds::kCalmMusic, true);
    ai.attackClimateMusic = &Music(music, "Chase", gorvane_sounds::kChaseMusic, false);
    return true;
}

void Register(engine::Engine& engine) {
    InstallNavigationGeometry(engine);
    engine.Scenes().RegisterBuilder(kSceneName, &Build);
}

}  // namespace creature_test_level
