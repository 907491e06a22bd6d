#include "content/controller_test_level.h"

#include <cmath>

#include "audio/footstep_override.h"
#include "content/player_body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"
#include "player/modules/platform.h"
#include "player/modules/stamina_module.h"
#include "player/player.h"

namespace controller_test_level {
namespace {

using engine::Vector3;

engine::SceneObject& Box(engine::SceneBuilder& b, const char* name, Vector3 centre, Vector3 size,
                         Vector3 euler = Vector3(0.0f)) {
    engine::SceneObject& o = b.CreateObject(name);
    o.GetTransform().SetPositionAndRotation(centre, engine::Euler(euler));
    o.AddComponent<engine::BoxCollider>().size = size;
    return o;
}

// A ramp rising toward +z at `degrees`, its lower edge on the floor at `foot`.
void Ramp(engine::SceneBuilder& b, const char* name, Vector3 foot, float degrees, float length) {
    const float thickness = 0.2f;
    const float a = degrees * engine::kDeg2Rad;
    // Centre of the top face's lower edge is the foot; walk half the length
    // up the slope and half the thickness into it.
    const Vector3 along(0.0f, std::sin(a), std::cos(a));
    const Vector3 normal(0.0f, std::cos(a), -std::sin(a));
    const Vector3 centre = foot + along * (length * 0.5f) - normal * (thickness * 0.5f);
    Box(b, name, centre, {2.0f, thickness, length}, {-degrees, 0.0f, 0.0f});
}

}  // namespace

bool Build(engine::SceneBuilder& b, Fitting fitting) {
    Box(b, "Floor", {0, -0.5f, 0}, {40, 1, 40});
    Box(b, "Wall North", {0, 1.5f, 20.5f}, {42, 3, 1});
    Box(b, "Wall South", {0, 1.5f, -20.5f}, {42, 3, 1});
    Box(b, "Wall East", {20.5f, 1.5f, 0}, {1, 3, 40});
    Box(b, "Wall West", {-20.5f, 1.5f, 0}, {1, 3, 40});
    Box(b, "Step 30cm", kStep30cm + Vector3(0, 0.15f, 0), {2, 0.3f, 2});
    Box(b, "Step 50cm", kStep50cm + Vector3(0, 0.25f, 0), {2, 0.5f, 2});
    Ramp(b, "Slope 30", kSlope30Foot + Vector3(0, 0, 1), 30, 6);
    Ramp(b, "Slope 60", kSlope60Foot + Vector3(0, 0, 1), 60, 3);
    Box(b, "Ledge", kLedgeTop - Vector3(0, 0.5f, 0), {4, 1, 4});
    Box(b, "Low Ceiling", kUnderCeiling + Vector3(0, 1.3f, 0), {3, 0.2f, 3});
    Box(b, "Head Ceiling", kUnderHeadCeiling + Vector3(0, 1.9f, 0), {3, 0.2f, 3});
    const int ladderLayer = engine::LayerFromName("Ladder");
    engine::SceneObject& ladder = Box(b, "Ladder", kLadderFoot + Vector3(0, 2.0f, 0.6f), {1.0f, 4.0f, 0.1f});
    engine::SceneObject& leaning =
        Box(b, "Leaning Ladder", kLeaningLadderFoot + Vector3(0, 2.0f, 1.2f), {1.0f, 4.0f, 0.1f}, {-10, 0, 0});
    if (ladderLayer >= 0) {
        ladder.SetLayer(ladderLayer);
        leaning.SetLayer(ladderLayer);
    }
    engine::SceneObject& platform = Box(b, "Platform", kPlatform - Vector3(0, 0.1f, 0), {3, 0.2f, 3});
    platform.AddComponent<engine::RigidBody>().isKinematic = true;
    const PlayerBody body = BuildPlayerBody(b, kStart, engine::Euler(0, 0, 0));
    if (fitting == Fitting::Bare) {
        body.object->AddComponent<Kestrum::Player>().Main().SetCamera(body.camera);
        return true;
    }
    // It slides 2.7 m to each side along x (|Movement| x sqrt(2) / pi) over
    // 8 s and turns 20 degrees a second: clear of the walls and the steps.
    auto& mover = platform.AddComponent<Kestrum::Platform>();
    mover.Movement = Vector3(6, 0, 0);
    mover.Frequency = 0.25f;
    mover.Rotation = Vector3(0, 20, 0);

    // What the surfaces sound like underfoot: the floor, the steps, slopes,
    // ledge and ceilings concrete, the platform metal, the ladders' rungs.
    for (const auto& o : b.Roots())
        if (o->GetComponent<engine::BoxCollider>() && o.get() != body.object)
            o->AddComponent<Kestrum::FootstepOverride>().footstepOverrideName =
                o.get() == &platform ? "Metal" : (ladderLayer >= 0 && o->Layer() == ladderLayer) ? "Rungs" : "Concrete";

    // The player as the levels have it: footsteps and modules, and the
    // stamina module's bar, bottom left.
    AddFirstPersonController(body);
    engine::SceneObject& ui = b.CreateObject("Interface");
    ui.AddComponent<engine::Canvas>();
    ui.AddComponent<engine::RectLayout>();
    engine::SceneObject& bar = ui.CreateChild("Stamina Bar");
    auto& place = bar.AddComponent<engine::RectLayout>();
    place.anchorMin = place.anchorMax = {0, 0};
    place.anchoredPosition = {190, 48};
    place.sizeDelta = {320, 8};
    auto& slider = engine::AddTrackAndFill(bar, {0.2f, 0.2f, 0.2f, 0.8f}, {0.9f, 0.8f, 0.3f, 1});
    slider.interactable = false;
    body.object->GetComponent<Kestrum::Modules::StaminaModule>()->sliderStamina = &slider;
    return true;
}

void Register(engine::Engine& engine, Fitting fitting) {
    engine.Scenes().RegisterBuilder("ControllerTest", [fitting](engine::SceneBuilder& b) { return Build(b, fitting); });
}

}  // namespace controller_test_level
