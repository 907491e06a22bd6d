#include "content/world/game_setup.h"

#include "audio/surface_footsteps.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "audio/audio.h"
#include "items/inventory_system.h"
#include "weapons/weapon_base.h"
#include "platform/animation/animation_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/aside.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene_manager.h"

#include "ads/register_ads.h"
#include "audio/register_sound.h"
#include "comfort/register_comfort.h"
#include "content/creature_test_level.h"
#include "content/gorvane_model.h"
#include "content/interface_pictures.h"
#include "content/navigation_geometry.h"
#include "content/weapon_models.h"
#include "creature/register_creature.h"
#include "content/controller_test_level.h"
#include "content/world/level_builder.h"
#include "game/graphic_quality_controller.h"
#include "game/register_game_flow.h"
#include "items/register_items.h"
#include "life/register_life.h"
#include "localization/register_localization.h"
#include "platform/animation/register_animation.h"
#include "platform/audio/audio_components.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/path_agent.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_world.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "platform/render/render_components.h"
#include "platform/scene/engine.h"
#include "platform/storage/assets.h"
#include "platform/ui/register_ui.h"
#include "player/modules/register_player_modules.h"
#include "player/register_player.h"
#include "weapons/register_weapons.h"

namespace {

// Sounds one level may play at once (the player's steps, the creature's
// steps and calls, shots, pick-ups, the sound bed's one-shots).
constexpr int kOneShotSounds = 24;
// Routine frames of each size kept ready (about 270 kB in all). The
// creature's escape runs more than four of one size at once (the music's
// fades of the hunt and of the escape, the message line's).
constexpr std::size_t kRoutineFrames = 8;

template <class T> void EachInScene(engine::Engine& engine, std::vector<T*>& found, void (*act)(T&)) {
    for (const auto& root : engine.Roots()) {
        found.clear();
        root->GetComponentsInChildren<T>(found, true);
        for (T* c : found) act(*c);
    }
}

// What play would otherwise make on first use, made while the scene loads:
// every animation's bindings (guns in their holsters too), every source's
// room for one-shots, the one-shot sound objects, the inventory's list.
void PrepareFirstUses(engine::Engine& engine) {
    std::vector<engine::AnimationPlayer*> players;
    EachInScene<engine::AnimationPlayer>(engine, players, [](engine::AnimationPlayer& p) { p.Prepare(); });
    std::vector<WeaponBase*> guns;
    EachInScene<WeaponBase>(engine, guns, [](WeaponBase& gun) {
        if (engine::AnimationPlayer* anim = gun.animationPlayer.Get())
            for (const engine::ClipTransition* clip : {&gun.idleClip, &gun.shotClip, &gun.reloadClip})
                anim->PrepareClip(clip->clip);
    });
    // Room to activate every component not active yet.
    std::size_t inactive = 0;
    std::vector<engine::Component*> components;
    for (const auto& root : engine.Roots()) {
        components.clear();
        root->GetComponentsInChildren<engine::Component>(components, true);
        for (const engine::Component* c : components) inactive += c->IsActiveAndEnabled() ? 0 : 1;
    }
    // And for what the first frames make (the one-shot sound objects).
    engine.ReserveComponents(inactive + kOneShotSounds + 32);
    // The player carries its own one-shots (steps, landings) as children.
    if (engine::SceneObject* player = engine.FindWithTag("Player"))
        player->ReserveChildren(player->Children().size() + 8);
    std::vector<engine::AudioSource*> sources;
    EachInScene<engine::AudioSource>(engine, sources, [](engine::AudioSource& s) { s.ReserveOneShots(); });
    if (InventorySystem* inventory = InventorySystem::_instance.Get()) inventory->inventory.reserve(inventory->slot.size());
    Kestrum::Audio::PrepareOneShots(engine, kOneShotSounds);
}

}  // namespace

namespace {

// The meshes the build made: in the content folder of an installed game,
// else beside the executable of a build tree; "" when there are none.
std::string ShippedNavigationFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path content = fs::path(engine::Assets::ContentRoot()) / "navigation";
    if (fs::is_directory(content, error)) return content.string();
    const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / "navigation";
    if (!error && fs::is_directory(beside, error)) return beside.string();
    return "";
}

// Everything but the calling thread's own part.
void SetUpShared(engine::Engine& engine) {
    engine::ComponentRegistry& registry = engine.Registry();
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterUiComponents(registry);
    engine::RegisterAudioComponents(registry);
    engine::RegisterAnimationComponents(registry);
    engine::RegisterNavigationComponents(registry);
    engine::RegisterRenderComponents(registry);
    RegisterPlayerComponents(registry);
    RegisterPlayerModuleComponents(registry);
    RegisterSoundComponents(registry);
    RegisterGameFlowComponents(registry);
    RegisterLocalizationComponents(registry);
    RegisterItemComponents(registry);
    RegisterLifeComponents(registry);
    engine::RegisterSensorComponents(registry);
    RegisterCreatureComponents(registry);
    RegisterWeaponComponents(registry);
    weapon_models::RegisterGunComponents(registry);
    RegisterAdsComponents(registry);

    // Services that scenes rely on from their first frame.
    engine::InputManager::Of(engine);
    engine::VirtualInput::Of(engine);
    engine::PhysicsWorld::Of(engine);
    engine::AudioSystem::Of(engine);
    // Each level's navigation mesh comes with the game (made by the build),
    // else is built once and kept in the data folder; a level whose geometry
    // or settings changed since is built again.
    engine::NavigationSystem::Of(engine).SetShippedFolder(ShippedNavigationFolder());
    engine::NavigationSystem::Of(engine).SetStoreFolder("navigation");
    InstallNavigationGeometry(engine);
    engine.Scenes().SceneLoaded().Subscribe([&engine](const std::string&) { PrepareFirstUses(engine); });
    // The player's comfort settings (volumes, look, bindings) from the store.
    comfort::InstallComfort(engine);

    // Shared assets made by code, before any scene names them.
    gorvane_model::AddGorvaneAssets(engine);
    weapon_models::AddWeaponAssets(engine);
    surface_footsteps::Register();
    interface_pictures::AddInterfaceAssets(engine);

    controller_test_level::Register(engine);
    creature_test_level::Register(engine);
    level_builder::RegisterLevels(engine);
    // The stored graphics quality is applied once, at launch.
    GraphicQualityController::ApplyStoredLevel();
}

// Frames for the routines play starts at once (fades, messages, timers),
// kept by the thread that runs the frames.
void KeepRoutineFrames() { engine::Routine::KeepFrames(kRoutineFrames); }

}  // namespace

void SetUpGame(engine::Engine& engine) {
    SetUpShared(engine);
    KeepRoutineFrames();
}

std::future<void> SetUpGameAside(engine::Engine& engine) {
    KeepRoutineFrames();
    return engine::RunAside([&engine] { SetUpShared(engine); });
}
