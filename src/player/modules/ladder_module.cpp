/*
 * Classifies the capsule's contacts inside the player's movement event, rewrites the final
 * movement while climbing, and compares with the flags saved by the previous call to notice
 * letting go or leaving the top. AfterUpdate reads the same climbing flag to pace the sounds.
 */
#include "player/modules/ladder_module.h"

#include <cmath>

#include "audio/extensions.h"
#include "audio/footstep_asset.h"
#include "audio/footstep_override.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/engine.h"
#include "player/player.h"

namespace Kestrum::Modules {

using engine::Vector3;

void LadderModule::Initialize() {
    stepTimer_ = 0;
    Player()->BeforeFinalMovement.Subscribe(engine::Bind(this, &LadderModule::Player_BeforeFinalMovement));
}

void LadderModule::Player_BeforeFinalMovement(Vector3) {
    if (!Enabled()) return;  // the event reaches the module regardless
    Kestrum::Player& p = *Player();
    engine::CapsuleController& capsule = *p.CapsuleController();
    const Vector3 up(0, 1, 0);
    const float dt = engine::Time().deltaTime;

    const engine::CapsuleContact* contact = nullptr;
    // The first contact on a ladder layer decides; later ones are not examined.
    for (const engine::CapsuleContact& hit : p.ColliderHits()) {
        engine::Collider* c = hit.collider.Get();
        if (c && Extensions::Contains(LadderLayerMask, c->Object().Layer())) {
            contact = &hit;
            break;
        }
    }
    const unsigned flags = capsule.Flags();
    // The limit of 0.01 accepts surfaces within about 0.6 degrees of vertical.
    onLadder_ = contact && (flags & engine::kCollisionSides) && std::fabs(engine::Dot(contact->normal, up)) <= 0.01f;
    onTopOfLadder_ = contact && (flags & engine::kCollisionBelow);

    // Pushes along the last climbing input, scaled by the capsule: a radius of 0.5 gives a factor
    // of 2, and no input gives no push.
    if (oldOnLadder && !onLadder_) p.AddImpulse(impulseMovement * capsule.radius.Get() * 4.0f);

    if (onLadder_) {
        currentLadderCollider_ = contact->collider;
        grabTime = 0;
        // In the air a steady pull against the normal, 2.25 m/s by default, presses the capsule to
        // the ladder. On the ground it is left out so the player can walk away.
        const Vector3 base = p.IsGrounded() ? Vector3(0.0f) : -contact->normal * (ClimbSpeed * 0.75f);
        Vector3 input(GetCurrentAxis("Horizontal"), 0.0f, GetCurrentAxis("Vertical"));
        if (engine::Length(input) > 1.0f) input = engine::Normalize(input);
        const Vector3 w = p.GetTransform().TransformDirection(input);
        impulseMovement = w;
        // The share of the input that points into the ladder. Straight in gives d = 1 and a climb
        // of (0, 1, 0); purely sideways gives d = 0 and leaves the input horizontal.
        const float d = -engine::Dot(w, contact->normal);
        const Vector3 climb = engine::Normalize(
            Vector3(w.x * (1 - std::fabs(d)), engine::Length(w) * d, w.z * (1 - std::fabs(d))));
        if (GetButtonDown(p.Controls().JumpButton()))
            p.SetFinalMovement(contact->normal * p.Movement().Jump().Power());
        else
            p.SetFinalMovement(base + climb * ClimbSpeed);
    } else if (!onTopOfLadder_ && oldOnTopOfLadder && !p.IsJumping() && !p.IsGrounded()) {
        engine::RaycastHit hit;
        // Reached when the ladder's top has just stopped being underfoot, without a jump or
        // ground. The sweep looks below for the ladder so the grab can push towards its face.
        const Vector3 origin = p.GetTransform().Position() + capsule.center.Get();
        if (engine::PhysicsWorld::Get().SphereCast(origin, p.RadiusWithSkinWidth(), -up, hit, engine::kUnlimited,
                                                   LadderLayerMask)) {
            const Vector3 n = engine::Normalize(Vector3(hit.normal.x, 0.0f, hit.normal.z));
            grabTime = GrabDuration;
            // At 2 m/s with the default multiplier of 5 the grab has length 10; a dt of 0.02 then
            // adds 0.2 per call.
            grabVelocity = -n * engine::Length(p.Velocity()) * GrabForceMultiplier;
        }
    }
    if (grabTime > 0) {
        p.SetFinalMovement(p.FinalMovement() + grabVelocity * dt);
        grabTime -= dt;
    }
    // Saved last, since the tests above need the previous call's values.
    oldOnLadder = onLadder_;
    oldOnTopOfLadder = onTopOfLadder_;
}

void LadderModule::AfterUpdate() { DoLadderSteps(); }

void LadderModule::DoLadderSteps() {
    if (!onLadder_) return;
    if (stepTimer_ <= 0) {
        EmitLadderSound();
        stepTimer_ += ClimbStepTimer;
    } else {
        // Speed drives the countdown, so hanging still is silent. The interval is ClimbStepTimer
        // squared over speed: at 3 m/s, about 0.33 s for 1 and 1.33 s for 2.
        stepTimer_ -= engine::Length(Player()->Velocity()) / ClimbStepTimer * engine::Time().deltaTime;
    }
}

void LadderModule::EmitLadderSound() {
    Kestrum::Player& p = *Player();
    const FootstepAsset* asset = p.Footstep().Asset().get();
    if (p.Footstep().GlobalVolume() <= 0 || !asset) return;
    const FootstepAsset::Data* data = nullptr;
    engine::Collider* ladder = currentLadderCollider_.Get();
    if (!ladder) {
        data = p.CurrentFootstepData();
    } else if (auto* o = ladder->Object().GetComponent<FootstepOverride>()) {
        data = asset->GetData(o->FootstepOverrideName());  // no further fallback
    } else if (auto* renderer = ladder->Object().GetComponent<engine::MeshRenderer>()) {
        engine::Material* material = renderer->SharedMaterial().get();
        // The material's own entry wins, then its main texture's, then the player's current
        // footstep data.
        data = asset->GetData(material);
        if (!data) data = asset->GetData(material ? material->mainTexture.get() : nullptr);
        if (!data) data = p.CurrentFootstepData();
    } else {
        data = p.CurrentFootstepData();
    }
    if (!data) Kestrum::Player::FootstepDataNotFound();
    std::shared_ptr<engine::AudioClip> clip = data->GetRandomFootstep();
    if (asset->walkVolume <= 0) return;
    p.PlayFootstepClip(clip, asset->walkVolume * p.Footstep().GlobalVolume(), data->GetRandomPitch());
}

}  // namespace Kestrum::Modules
