#include "content/world/game_setup.h"

#include "audio/surface_footsteps.h"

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
#include "platform/ui/register_ui.h"
#include "player/modules/register_player_modules.h"
#include "player/register_player.h"
#include "weapons/register_weapons.h"

void SetUpGame(engine::Engine& engine) {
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
    RegisterAdsComponents(registry);

    // Services that scenes rely on from their first frame.
    engine::InputManager::Of(engine);
    engine::VirtualInput::Of(engine);
    engine::PhysicsWorld::Of(engine);
    engine::AudioSystem::Of(engine);
    // Each level's navigation mesh is built once and kept in the data
    // folder; a level whose geometry or settings change is built again.
    engine::NavigationSystem::Of(engine).SetStoreFolder("navigation");
    InstallNavigationGeometry(engine);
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
