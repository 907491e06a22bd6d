// What every level promises, checked on each level in content/levels as the
// game loads it (a new level is checked without a line of new test code):
// the way on stays shut until the creature has escaped and opens after; the
// creature's route to its escape is whole; everything to pick up, every gun's
// ammunition and every ladder's foot and deck lie on the player's routes
// before the escape; every trigger volume is off the gameplay rays and every
// usable-looking thing is usable; the gameplay components are there and
// wired; everything a player can stand on names its footstep record.
// Routes are searched on a mesh the player's size, as the autoplay bot's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads_system.h"
#include "ads/get_weapon_trigger_rewarded.h"
#include "ads/practice_mode_ads.h"
#include "ads/rewarded_controller.h"
#include "audio/footstep_asset.h"
#include "audio/footstep_override.h"
#include "content/navigation_geometry.h"
#include "content/world/game_setup.h"
#include "content/world/level_builder.h"
#include "content/world/player_rig.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "game/feed_back_player_controller.h"
#include "game/game_controller.h"
#include "items/interact_controller.h"
#include "items/interactive_base.h"
#include "items/inventory_system.h"
#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "items/ray.h"
#include "items/ui_slot_item.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_source.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics_world.h"
#include "platform/render/light.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/waypoint_marker.h"
#include "player/modules/bob_module.h"
#include "player/modules/ladder_module.h"
#include "player/modules/pick_up_module.h"
#include "player/modules/rigidbody_push_module.h"
#include "player/modules/stamina_module.h"
#include "player/player.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace {

using engine::Vector3;

// Every object of the scene, inactive ones too, parents before children.
void Walk(const engine::SceneObject& o, std::vector<const engine::SceneObject*>& out) {
    out.push_back(&o);
    for (const auto& child : o.Children()) Walk(*child, out);
}

class LevelContract : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        engine::SetDataDirOverride(std::string(testing::TempDir()) + "/contract-" + std::to_string(::getpid()));
        engine::PreferenceStore::ResetShared();
        SetUpGame(engine);
        ASSERT_TRUE(engine.Scenes().Load(GetParam())) << GetParam() << " does not load";
        engine.Run(2);
        player = engine.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        start = player->GetTransform().Position();
        for (const auto& root : engine.Roots()) Walk(*root, objects);
    }
    void TearDown() override {
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
    }

    // A mesh the player's size over the level's static colliders as they are now.
    std::shared_ptr<engine::NavMesh> PlayerMesh() {
        engine::NavMeshSource source;
        CollectNavigationGeometry(engine, source);
        std::string error;
        auto mesh = engine::NavMesh::Build(source, PlayerNavigationSettings(), &error);
        EXPECT_NE(mesh, nullptr) << error;
        return mesh;
    }
    static engine::PathStatus Route(const engine::NavMesh& mesh, const Vector3& from, const Vector3& to) {
        engine::NavPath path;
        if (!mesh.ComputePath(from, to, path)) return engine::PathStatus::Invalid;
        return path.Status();
    }
    template <class T> std::vector<T*> All() const {
        std::vector<T*> found;
        for (const engine::SceneObject* o : objects)
            if (T* t = o->GetComponent<T>()) found.push_back(t);
        return found;
    }
    bool InPlayer(const engine::SceneObject& o) const {
        for (const engine::SceneObject* up = &o; up; up = up->Parent())
            if (up == player) return true;
        return false;
    }

    engine::Engine engine;
    engine::SceneObject* player = nullptr;
    Vector3 start{0.0f};
    std::vector<const engine::SceneObject*> objects;
};

TEST_P(LevelContract, TheWayOnOpensOnlyOnceTheCreatureHasEscaped) {
    GorvaneAI* ai = GorvaneAI::_instance.Get();
    engine::SceneObject* exit = engine.Find("Next Level Trigger");
    ASSERT_TRUE(ai && exit) << "a level needs the creature and its exit";
    engine::SceneObject* blocker = ai->nextLevelCollider.Get();
    ASSERT_NE(blocker, nullptr) << "nothing holds the way on";
    ASSERT_NE(ai->pointToEscape.Get(), nullptr);

    // The creature's own route (the level's mesh, its size) to its escape.
    const engine::NavMesh* creatureMesh = engine::NavigationSystem::Of(engine).Mesh();
    ASSERT_NE(creatureMesh, nullptr);
    EXPECT_EQ(Route(*creatureMesh, ai->GetTransform().Position(), ai->pointToEscape->GetTransform().Position()),
              engine::PathStatus::Complete)
        << "the creature cannot reach its escape point";

    auto before = PlayerMesh();
    ASSERT_NE(before, nullptr);
    EXPECT_NE(Route(*before, start, exit->GetTransform().Position()), engine::PathStatus::Complete)
        << "the exit can be walked to with the creature untouched";

    ai->SetEnemyDamage(ai->currentEnemyLife);  // its life runs out: it escapes
    engine.Run(1);
    EXPECT_FALSE(blocker->ActiveInHierarchy()) << "the blocker stays after the escape";
    auto after = PlayerMesh();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Route(*after, start, exit->GetTransform().Position()), engine::PathStatus::Complete)
        << "the exit cannot be reached once the creature has escaped";
}

TEST_P(LevelContract, EverythingToPickUpAndEveryLadderIsOnThePlayersRoutesBeforeTheEscape) {
    auto mesh = PlayerMesh();
    ASSERT_NE(mesh, nullptr);
    auto reachable = [&](const engine::SceneObject& o) {
        return Route(*mesh, start, o.GetTransform().Position()) == engine::PathStatus::Complete;
    };
    auto where = [](const engine::SceneObject& o) {
        const Vector3 p = o.GetTransform().Position();
        return o.Name() + " at (" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
    };

    // Guns, ordinary and rewarded, each with ammunition of its own in reach.
    std::vector<std::pair<const engine::SceneObject*, WeaponBase*>> guns;
    for (auto* g : All<GetWeaponTrigger>()) guns.emplace_back(&g->Object(), g->weapon.Get());
    for (auto* g : All<GetWeaponTrigger_Rewarded>()) guns.emplace_back(&g->Object(), g->weapon.Get());
    ASSERT_FALSE(guns.empty()) << "no gun to hunt with";
    std::vector<Item_Bullets*> ammunition;
    for (auto* a : All<Item_Bullets>())
        if (!a->Object().Parent()) ammunition.push_back(a);  // lying in the level, not on a dropped crate
    for (const auto& [pick, weapon] : guns) {
        ASSERT_NE(weapon, nullptr) << where(*pick) << " grants nothing";
        EXPECT_TRUE(reachable(*pick)) << where(*pick) << " is out of reach";
        bool fed = false;
        for (Item_Bullets* a : ammunition) fed = fed || (a->item == weapon->bulletObject && reachable(a->Object()));
        EXPECT_TRUE(fed) << where(*pick) << ": no ammunition for it within reach";
    }
    for (Item_Bullets* a : ammunition) EXPECT_TRUE(reachable(a->Object())) << where(a->Object()) << " is out of reach";
    for (Item_Generic* k : All<Item_Generic>())
        if (!k->Object().Parent()) EXPECT_TRUE(reachable(k->Object())) << where(k->Object()) << " is out of reach";

    // Each ladder: its foot on the routes, and at its top a deck to step off
    // onto with room for a standing player (its thin side faces the deck).
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(engine);
    const float standing = player->GetComponent<Kestrum::Player>()->Main().Height();
    const int ladderLayer = engine::LayerFromName("Ladder");
    int ladders = 0;
    for (auto* box : All<engine::BoxCollider>()) {
        const engine::SceneObject& o = box->Object();
        if (o.Layer() != ladderLayer || InPlayer(o)) continue;
        ++ladders;
        const Vector3 centre = o.GetTransform().Position();
        const float top = centre.y + box->size.Get().y * 0.5f, bottom = centre.y - box->size.Get().y * 0.5f;
        const Vector3 across = box->size.Get().x < box->size.Get().z ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
        bool deck = false, foot = false;
        for (float side : {1.0f, -1.0f}) {
            const Vector3 off = centre + across * (side * 0.8f);
            engine::RaycastHit hit;
            if (!physics.Raycast({off.x, top + 0.5f, off.z}, {0, -1, 0}, hit, 1.0f, GameplayRayLayers(),
                                 engine::QueryTriggers::Ignore) ||
                std::fabs(hit.point.y - top) > 0.1f ||
                physics.Raycast(hit.point + Vector3(0, 0.05f, 0), {0, 1, 0}, standing, GameplayRayLayers(),
                                engine::QueryTriggers::Ignore))
                continue;
            deck = true;
            const Vector3 below = centre - across * (side * 0.8f);
            foot = Route(*mesh, start, {below.x, bottom, below.z}) == engine::PathStatus::Complete;
        }
        EXPECT_TRUE(deck) << where(o) << ": no deck with room to stand at its top";
        EXPECT_TRUE(foot) << where(o) << ": its foot is out of reach";
    }
    EXPECT_GE(ladders, 1) << "nothing to climb";
}

TEST_P(LevelContract, TriggersAreOffTheGameplayRaysAndWhatLooksUsableIsUsable) {
    const unsigned rays = GameplayRayLayers();
    int triggers = 0;
    for (auto* c : All<engine::Collider>()) {
        if (!c->isTrigger) continue;
        ++triggers;
        EXPECT_FALSE(engine::MaskContains(rays, c->Object().Layer()))
            << c->Object().Name() << ": a trigger volume on layer " << engine::LayerToName(c->Object().Layer())
            << " stops shots and the look ray";
    }
    EXPECT_GE(triggers, 1) << "no exit trigger";

    // The hand lights only on what Interact would use.
    InteractController* interact = InteractController::_instance.Get();
    ASSERT_NE(interact, nullptr);
    const int usable = engine::LayerFromName("Interactive");
    EXPECT_EQ(interact->layerMask, engine::LayerBit(usable));
    for (const engine::SceneObject* o : objects)
        if (o->Layer() == usable && o->GetComponent<engine::Collider>())
            EXPECT_NE(o->GetComponent<InteractiveBase>(), nullptr) << o->Name() << " looks usable but is not";
}

TEST_P(LevelContract, TheGameplayComponentsArePlacedAndWired) {
    // The player with its modules, footsteps and look sensitivity.
    auto* p = player->GetComponent<Kestrum::Player>();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->Footstep().Asset(), nullptr) << "no footsteps";
    EXPECT_NE(player->GetComponent<Kestrum::Modules::StaminaModule>(), nullptr);
    EXPECT_NE(player->GetComponent<Kestrum::Modules::LadderModule>(), nullptr);
    EXPECT_NE(player->GetComponent<Kestrum::Modules::PickUpModule>(), nullptr);
    EXPECT_NE(player->GetComponent<Kestrum::Modules::RigidbodyPushModule>(), nullptr);
    auto* bob = player->GetComponent<Kestrum::Modules::BobModule>();
    ASSERT_NE(bob, nullptr);
    auto shaped = [](const engine::Curve& c) {
        for (const auto& k : c.Keys())
            if (k.value != 0) return true;
        return false;
    };
    EXPECT_TRUE(shaped(bob->BobX) && shaped(bob->BobY)) << "flat head-bob curves: no walking bob";

    // The creature, its path search, its life bar, its way out.
    GorvaneAI* ai = GorvaneAI::_instance.Get();
    ASSERT_NE(ai, nullptr);
    EXPECT_NE(ai->GetComponent<EnemyCalculatePath>(), nullptr);
    engine::Slider* bar = ai->gorvaneLifeSlider.Get();
    ASSERT_NE(bar, nullptr) << "no creature life bar";
    EXPECT_TRUE(bar->Object().ActiveInHierarchy());
    EXPECT_FLOAT_EQ(bar->maxValue, float(ai->maxEnemyLife));
    EXPECT_FLOAT_EQ(bar->Value(), float(ai->currentEnemyLife));
    ai->SetEnemyDamage(5);
    EXPECT_FLOAT_EQ(bar->Value(), float(ai->maxEnemyLife - 5)) << "the bar does not follow the creature's life";
    EXPECT_TRUE(ai->idleClimateMusic.Get() && ai->attackClimateMusic.Get()) << "no music";
    EXPECT_TRUE(ai->sensor_Front.Get() && ai->sensor_Back.Get());

    // Guns, inventory, use, life, messages.
    WeaponManager* weapons = WeaponManager::_instance.Get();
    ASSERT_NE(weapons, nullptr);
    engine::AudioSource* switchSound = weapons->switchWeapon_AudioS.Get();
    ASSERT_NE(switchSound, nullptr) << "no source for the switch sound";
    EXPECT_NE(switchSound->clip, nullptr) << "switching guns is silent";
    InventorySystem* inventory = InventorySystem::_instance.Get();
    ASSERT_NE(inventory, nullptr);
    EXPECT_GE(inventory->slot.size(), 2u);
    for (std::size_t i = 0; i < inventory->slot.size(); ++i) EXPECT_NE(inventory->Slot(i), nullptr) << "slot " << i;
    InteractController* interact = InteractController::_instance.Get();
    ASSERT_NE(interact, nullptr);
    EXPECT_TRUE(interact->cameraPlayer.Get() && interact->interactIcon.Get());
    PlayerLifeController* life = PlayerLifeController::_instance.Get();
    ASSERT_NE(life, nullptr);
    EXPECT_TRUE(life->lifeSlider.Get() && life->gameOverPanel.Get() && life->FirstAidkit);
    EXPECT_NE(FeedBackPlayerController::_instance.Get(), nullptr);
    GameController* game = GameController::_instance.Get();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->gorvane.Get(), &ai->Object());

    // Power-ups: three buttons bound, the flashlight, the tracker on the creature.
    RewardedController* rewards = engine.FindObjectOfType<RewardedController>();
    ASSERT_NE(rewards, nullptr);
    for (engine::Button* b : {rewards->radarButton.Get(), rewards->stamina_Reward_Button.Get(),
                              rewards->flashLightButton.Get()}) {
        ASSERT_NE(b, nullptr) << "a power-up without its button";
        EXPECT_FALSE(b->onClick.Empty()) << b->Object().Name() << " does nothing";
    }
    engine::SceneObject* flashlight = rewards->flashLight.Get();
    ASSERT_NE(flashlight, nullptr) << "no flashlight";
    EXPECT_NE(flashlight->GetComponent<engine::Light>(), nullptr);
    EXPECT_FALSE(flashlight->ActiveSelf()) << "the flashlight is on before it is bought";
    engine::WaypointMarker* marker = rewards->wayPointIndicator.Get();
    ASSERT_NE(marker, nullptr) << "no tracker marker";
    EXPECT_EQ(marker->target.Get(), &ai->Object()) << "the tracker marks something else";
    EXPECT_TRUE(rewards->staminaModule.Get());
    EXPECT_NE(engine.FindObjectOfType<PracticeModeADS>(), nullptr);
    EXPECT_NE(ADS_System::_instance.Get(), nullptr);
}

// Everything with room above it for a standing player (the floors, ledges,
// catwalks, furniture, crates, platforms, low pipes), and every ladder,
// names a record of the player's footstep asset (a ladder's climbing sound
// is its own, not the floor's).
TEST_P(LevelContract, EverythingToStandOnNamesItsFootstepRecord) {
    const Kestrum::FootstepAsset* asset = player->GetComponent<Kestrum::Player>()->Footstep().Asset().get();
    ASSERT_NE(asset, nullptr);
    const float standing = player->GetComponent<Kestrum::Player>()->Main().Height();
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(engine);
    const int usable = engine::LayerFromName("Interactive"), ladderLayer = engine::LayerFromName("Ladder");
    // Nothing stands on top of the walls: they reach the ceiling.
    auto plan = level_builder::ReadPlan(GetParam(), nullptr);
    ASSERT_TRUE(plan);
    const float ceiling = plan->description.wallHeight;
    int surfaces = 0;
    for (auto* box : All<engine::BoxCollider>()) {
        const engine::SceneObject& o = box->Object();
        if (box->isTrigger || InPlayer(o) || o.Layer() == usable || o.GetComponentInParent<GorvaneAI>()) continue;
        // The box's highest point, and the room above the middle of its top.
        const engine::Transform& t = o.GetTransform();
        float top = -1e9f;
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f})
                    top = std::max(top, t.TransformPoint(box->center.Get() + box->size.Get() * Vector3(x, y, z)).y);
        // Room: at one of five points over the top (its middle and towards
        // its corners) nothing within a standing player's height above it.
        bool room = false;
        for (Vector3 at : {Vector3(0, 0.5f, 0), Vector3(0.35f, 0.5f, 0.35f), Vector3(-0.35f, 0.5f, 0.35f),
                           Vector3(0.35f, 0.5f, -0.35f), Vector3(-0.35f, 0.5f, -0.35f)}) {
            const Vector3 p = t.TransformPoint(box->center.Get() + box->size.Get() * at);
            const Vector3 above(p.x, top + 0.1f, p.z);
            room = room || (!physics.CheckSphere(above, 0.05f, GameplayRayLayers(), engine::QueryTriggers::Ignore) &&
                            !physics.Raycast(above, {0, 1, 0}, standing, GameplayRayLayers(),
                                             engine::QueryTriggers::Ignore));
        }
        const bool ladder = o.Layer() == ladderLayer;
        if (!ladder && (!room || top + standing > ceiling + 0.01f)) continue;
        ++surfaces;
        const auto* sounds = o.GetComponent<Kestrum::FootstepOverride>();
        ASSERT_NE(sounds, nullptr) << o.Name() << " (top " << top << " m) sounds like whatever lies below it";
        EXPECT_NE(asset->GetData(sounds->FootstepOverrideName()), nullptr)
            << o.Name() << ": no record \"" << sounds->FootstepOverrideName() << "\"";
    }
    EXPECT_GE(surfaces, 3);
}

std::string NameOf(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelContract, testing::ValuesIn(level_builder::LevelNames()), NameOf);

}  // namespace
