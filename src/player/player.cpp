#include "player/player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "audio/audio.h"
#include "audio/extensions.h"
#include "platform/core/debug_lines.h"
#include "platform/core/log.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "player/player_module.h"

namespace Kestrum {

using engine::Vector2;
using engine::Vector3;

namespace {

const Vector3 kUp(0.0f, 1.0f, 0.0f);
const Vector3 kDown(0.0f, -1.0f, 0.0f);
// Distinct colliders one frame's capsule moves may touch.
constexpr std::size_t kContactsReserved = 32;

bool NonZero(const Vector3& v) { return engine::SqrLength(v) > 0.0f; }

}  // namespace

const Vector3 Player::continuousCollisionSweepVectors[6] = {
    {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
};

// The groups are created in this order: main, camera extras, controls,
// collisions, movement with its jump, sprint and crouch groups, footsteps.
Player::Player()
    : mainSettings_(*this),
      cameraExtraSettings_(*this),
      controlSettings_(*this),
      collisionSettings_(*this),
      movementSettings_(*this),
      footstepSettings_(*this) {}

Player::~Player() = default;

// ---- settings with side effects ----

void Player::MainSettings::SetCameraHeight(float v) {
    cameraHeight = v;
    if (engine::SceneObject* cam = camera.Get()) cam->GetTransform().SetLocalPosition(kUp * v);
}

void Player::CollisionSettings::SetEnableOverlapRecovery(bool v) {
    enableOverlapRecovery = v;
    engine::CapsuleController* capsule = Player().capsuleController_.Get();
    if (!capsule) capsule = Player().Object().GetComponent<engine::CapsuleController>();
    if (capsule) capsule->enableOverlapRecovery = v;
}

// ---- start and frame ----

void Player::OnStart() {
    targetLookAngles_ = Vector2(GetTransform().EulerAnglesWorld().y, 0.0f);
    capsuleController_ = GetComponent<engine::CapsuleController>();
    Capsule().enableOverlapRecovery = collisionSettings_.EnableOverlapRecovery();
    Capsule().onContact = engine::Bind(this, &Player::OnCapsuleContact);
    collidingColliders_.clear();
    colliderHits_.clear();
    // Room for the contacts of the busiest move, so they never grow in play.
    collidingColliders_.reserve(kContactsReserved);
    colliderHits_.reserve(kContactsReserved);
    oldIsGrounded_ = Capsule().IsGrounded();
    currentHeight_ = mainSettings_.Height();
    currentSpeedMultiplier_ = 1;
    movementDetectionThreshold_ = 0.001f;
    currentCameraHeight_ = mainSettings_.CameraHeight();
    if (const FootstepAsset* asset = footstepSettings_.Asset().get()) footstepTimer_ = asset->walkTimer;

    // Every module is initialised, whatever its own Enabled flag.
    hookOrder_ = Modules();
    std::stable_sort(hookOrder_.begin(), hookOrder_.end(), [](auto* a, auto* b) {
        return a->ExecutionOrder() < b->ExecutionOrder();
    });
    for (Modules::PlayerModule* m : hookOrder_) m->Initialize();
}

void Player::OnUpdate() {
    BeforeUpdate();
    LookStep();
    MovementStep(engine::Time().deltaTime, engine::Time().fixedDeltaTime, World());
    UpdateHeight();
    DoMisc();
    DoFootsteps();
    AfterUpdate();
    // The capsule's outline, while debug lines are on.
    if (engine::DebugLines::Enabled())
        Extensions::GizmosDrawCapsule(GetTransform().Position() + Capsule().center.Get(), Capsule().height, Capsule().radius,
                                      Capsule().radius);
}

void Player::BeforeUpdate() { RunModuleHook(&Modules::PlayerModule::BeforeUpdate); }
void Player::AfterUpdate() { RunModuleHook(&Modules::PlayerModule::AfterUpdate); }

const std::vector<Modules::PlayerModule*>& Player::Modules() {
    modules_.clear();
    Object().GetComponents<Modules::PlayerModule>(modules_);
    return modules_;
}

void Player::RunModuleHook(void (Modules::PlayerModule::*hook)()) {
    hookOrder_.clear();
    for (Modules::PlayerModule* m : Modules())
        if (m->Enabled()) hookOrder_.push_back(m);
    // Stable insertion sort: equal orders keep the object's order, and no
    // temporary buffer is needed (a handful of modules).
    for (std::size_t i = 1; i < hookOrder_.size(); ++i)
        for (std::size_t j = i; j > 0 && hookOrder_[j]->ExecutionOrder() < hookOrder_[j - 1]->ExecutionOrder(); --j)
            std::swap(hookOrder_[j], hookOrder_[j - 1]);
    // A module may add or remove modules: the order is taken before any runs.
    for (std::size_t i = 0; i < hookOrder_.size(); ++i) (hookOrder_[i]->*hook)();
}

// ---- input ----

float Player::GetAxis(std::string_view axisName) const {
    return controlSettings_.ControlsEnabled() ? engine::VirtualInput::Get().GetAxis(axisName) : 0.0f;
}

float Player::GetAxisRaw(std::string_view axisName) const {
    return controlSettings_.ControlsEnabled() ? engine::VirtualInput::Get().GetAxisRaw(axisName) : 0.0f;
}

float Player::GetCurrentAxis(std::string_view axisName) const {
    return controlSettings_.RawInput() ? GetAxisRaw(axisName) : GetAxis(axisName);
}

bool Player::GetButton(std::string_view buttonName) const {
    return controlSettings_.ControlsEnabled() && engine::VirtualInput::Get().GetButton(buttonName);
}

bool Player::GetButtonDown(std::string_view buttonName) const {
    return controlSettings_.ControlsEnabled() && engine::VirtualInput::Get().GetButtonDown(buttonName);
}

bool Player::GetButtonUp(std::string_view buttonName) const {
    return controlSettings_.ControlsEnabled() && engine::VirtualInput::Get().GetButtonUp(buttonName);
}

void Player::ApplyCursorLock() {
    const bool locked = controlSettings_.ControlsEnabled() && controlSettings_.MouseLocked();
    engine::VirtualInput& layer = engine::VirtualInput::Get();
    layer.SetCursorLocked(locked);
    layer.SetCursorVisible(!locked);
}

// ---- look ----

void Player::LookStep() {
    ApplyCursorLock();
    const float dt = engine::Time().deltaTime;
    if (movementSettings_.AllowMouseMove()) {
        const float x = GetCurrentAxis(controlSettings_.MouseXAxis());
        const float y = GetCurrentAxis(controlSettings_.MouseYAxis());
        targetLookAngles_.x += x * controlSettings_.MouseSensitivityXMultiplier() * controlSettings_.MouseSensitivity();
        targetLookAngles_.y += y * controlSettings_.MouseSensitivityYMultiplier() * controlSettings_.MouseSensitivity();
        targetLookAngles_.y = engine::Clamp(targetLookAngles_.y, -90.0f, 90.0f);
        const Vector2 m = lookAngles_ + (targetLookAngles_ - lookAngles_) * engine::Clamp01(dt);
        const Vector2 next = targetLookAngles_ + (m - targetLookAngles_) * engine::Clamp01(controlSettings_.MouseSmoothing());
        lookAnglesDelta_ = next - lookAngles_;
        lookAngles_ = next;
    }
    engine::SceneObject* camera = mainSettings_.Camera();
    if (!camera) throw std::runtime_error("the Player has no camera (mainSettings.camera)");
    camera->GetTransform().SetLocalEulerAngles({-lookAngles_.y, 0.0f, 0.0f});
    GetTransform().SetLocalEulerAngles({0.0f, lookAngles_.x, 0.0f});
}

float Player::CameraPitchOffset() const {
    return cameraExtraSettings_.EnableCameraPitchOffset() ? cameraExtraSettings_.PitchOffsetCurve().Evaluate(lookAngles_.y)
                                                          : 0.0f;
}

// ---- movement ----

Vector3 Player::LocalToWorld(Vector3 v) const { return GetTransform().TransformDirection(v); }
Vector3 Player::WorldToLocal(Vector3 v) const { return GetTransform().InverseTransformDirection(v); }

bool Player::SphereCast(Vector3 origin, float radius, Vector3 direction, float distance, Vector3* hitNormal) {
    engine::RaycastHit hit;
    bool found = World().CastSphere(origin, radius, direction, distance, CollisionLayers(), &hit);
    if (hitNormal) *hitNormal = found ? hit.normal : Vector3(0.0f);
    return found;
}

void Player::GroundStickTest(float dt) {
    const float r = Radius() * SlopeRadiusMultiplier();
    if (SphereCast(GetTransform().Position() + kUp * r, r, kDown, StepOffset() + SkinWidth())) {
        isStepOffsetting_ = true;
        finalMovement_ += kDown * (StepOffset() / dt);
    }
}

engine::CharacterWorld& Player::World() const { return world_ ? *world_ : engine::PhysicsWorld::Get(); }

void Player::MovementStep(float dt, float physicsStep, engine::CharacterWorld& world) {
    // Every query of the step, IsJumping and IsCrouching included, asks `world`.
    struct Scope {
        engine::CharacterWorld*& slot;
        engine::CharacterWorld* outer;
        ~Scope() { slot = outer; }
    } scope{world_, world_};
    world_ = &world;
    isStepOffsetting_ = false;
    if (Capsule().IsGrounded())
        GroundBranch(dt);
    else
        AirBranch(dt);

    HeightPacing(dt);
    if (NonZero(kinematicMovement_) && !IsJumping()) CarryByMovingBodies(dt);
    totalVelocity_ = Velocity() + kinematicMovement_;
    forceBuffer_ = Vector3(0.0f);
    impulseBuffer_ = Vector3(0.0f);

    if (JustAired()) OnAired.Raise();
    if (JustLanded()) OnLanded.Raise(oldVelocity_);
    BeforeFinalMovement.Raise(finalMovement_);

    oldIsGrounded_ = Capsule().IsGrounded();
    oldVelocity_ = Velocity();
    oldKinematicMovement_ = kinematicMovement_;
    oldIsStepOffsetting_ = isStepOffsetting_;

    if (collisionSettings_.ContinuousCollisionDetection()) CollisionSweeps(dt, physicsStep);

    kinematicAngles_ = Vector3(0.0f);
    kinematicMovement_ = Vector3(0.0f);
    collidingColliders_.clear();
    colliderHits_.clear();
    Capsule().Move(finalMovement_ * dt, dt, world);
    AfterFinalMovement.Raise(finalMovement_);
}

void Player::GroundBranch(float dt) {
    const std::string& hAxis = controlSettings_.HorizontalAxis();
    const std::string& vAxis = controlSettings_.VerticalAxis();
    Vector3 i(GetCurrentAxis(hAxis), 0.0f, GetCurrentAxis(vAxis));  // G1
    jumped_ = false;                                                // G2
    if (!movementSettings_.AllowMovement()) i = Vector3(0.0f);      // G3
    // G4: a fresh read, which ignores AllowMovement.
    const bool anyInput = GetCurrentAxis(hAxis) != 0.0f || GetCurrentAxis(vAxis) != 0.0f;
    const float inputRate = anyInput ? movementSettings_.Acceleration() : movementSettings_.Deceleration();
    if (engine::Length(i) > 1.0f) i = engine::Normalize(i);  // G5
    normalizedDesiredMovement_ += (i - normalizedDesiredMovement_) * engine::Clamp01(inputRate * dt);  // G6
    normalizedDesiredWorldMovement_ = LocalToWorld(normalizedDesiredMovement_);                        // G7
    desiredMovement_ = normalizedDesiredMovement_ * movementSettings_.Speed();                         // G8

    // G9: the speed factor.
    float target = 1, rate = movementSettings_.Acceleration();
    if (IsCrouching()) {
        target = movementSettings_.Crouch().SpeedMultiplier();
        rate = movementSettings_.Deceleration();
    } else if (IsSprinting()) {
        target = movementSettings_.Sprint().SpeedMultiplier();
    }
    currentSpeedMultiplier_ = engine::Lerp(currentSpeedMultiplier_, target, dt * rate);

    // G10: the slope factor.
    float steepness = 0;
    Vector3 groundNormal;
    const Vector3 position = GetTransform().Position();
    if (SphereCast(position + kUp * Radius(), Radius(), kDown, Radius(), &groundNormal)) {
        const Vector3 direction = engine::Normalize(normalizedDesiredWorldMovement_);
        if (NonZero(direction) && World().CastRay(position, direction, RadiusWithSkinWidth() + 0.001f,
                                                         engine::DefaultRaycastLayers(), nullptr)) {
            steepness = engine::InverseLerp(0.0f, SlopeLimit(), engine::Clamp(engine::Angle(kUp, groundNormal), 0.0f, 90.0f));
        }
    }
    currentSlopeSpeedMultiplier_ =
        engine::Lerp(currentSlopeSpeedMultiplier_, movementSettings_.SlopeSpeedMultiplierCurve().Evaluate(steepness),
                     dt * movementSettings_.Acceleration());

    desiredMovement_ *= currentSpeedMultiplier_ * currentSlopeSpeedMultiplier_;  // G11
    desiredWorldMovement_ = LocalToWorld(desiredMovement_);
    finalMovement_ = desiredWorldMovement_;
    // G12: on the ground a force acts as a velocity, without dt.
    if (NonZero(forceBuffer_) || NonZero(impulseBuffer_)) finalMovement_ += forceBuffer_ + impulseBuffer_;
    if (!IsJumping() && !NonZero(kinematicMovement_)) GroundStickTest(dt);  // G13
    if (IsJumping()) finalMovement_ += kUp * movementSettings_.Jump().Power();  // G14
}

void Player::AirBranch(float dt) {
    // A1: resume the ground smoothing from the actual horizontal speed.
    normalizedDesiredMovement_ =
        WorldToLocal(PlanarVelocity()) / (movementSettings_.Speed() * currentSpeedMultiplier_);
    finalMovement_ = Velocity();  // A2
    if (JustAired()) finalMovement_ += oldKinematicMovement_;
    // A3: walked off still ground: drop the ground-stick push.
    if (JustAired() && !IsJumping() && !jumped_ && !NonZero(kinematicMovement_) && !NonZero(oldKinematicMovement_))
        finalMovement_.y = World().Gravity().y * dt;
    if (movementSettings_.AllowMovement() && movementSettings_.AirControl()) AirSteering(dt);  // A4
    // A5: in the air a force is an acceleration.
    if (NonZero(forceBuffer_) || NonZero(impulseBuffer_)) finalMovement_ += forceBuffer_ * dt + impulseBuffer_;
    // A6: just left a moving body on which the ground-stick push was active.
    if (oldIsGrounded_ && NonZero(oldKinematicMovement_) && oldIsStepOffsetting_)
        finalMovement_ += kUp * (StepOffset() / dt);
    finalMovement_ += World().Gravity() * dt;  // A7
}

void Player::AirSteering(float dt) {
    // The fixed axis names, not the configured movement axes.
    const float h = GetCurrentAxis("Horizontal");
    const float v = GetCurrentAxis("Vertical");
    if (movementSettings_.SmartStrafing()) {
        Vector3 wish = LocalToWorld(Vector3(h, 0.0f, v));
        if (engine::Length(wish) > 1.0f) wish = engine::Normalize(wish);
        finalMovement_ += AirAccelerate(wish, PlanarVelocity(), movementSettings_.AirAccelerate()) * dt;
    }
    if (movementSettings_.VerticalStrafing())
        finalMovement_ += LocalToWorld(Vector3(0.0f, 0.0f, v)) * movementSettings_.StrafingSpeed() * dt;
    if (movementSettings_.HorizontalStrafing())
        finalMovement_ += LocalToWorld(Vector3(h, 0.0f, 0.0f)) * movementSettings_.StrafingSpeed() * dt;
}

Vector3 Player::AirAccelerate(Vector3 wishDir, Vector3 velocity, float accelerate) const {
    const Vector3 n = engine::Normalize(velocity);
    const Vector3 facing = GetTransform().Forward();
    const float w = engine::Dot(wishDir, n);
    const float f = engine::Dot(facing, n);
    const float c1 = engine::Clamp01(w);
    const Vector3 a = wishDir + (facing * 0.001f * accelerate - wishDir) * c1;
    const Vector3 b = a * accelerate;
    const float c2 = engine::Clamp01(engine::Lerp(1.0f, w, f * f * f));
    return b + (Vector3(0.0f) - b) * c2;
}

void Player::CarryByMovingBodies(float dt) {
    engine::Transform& t = GetTransform();
    t.SetPosition(t.Position() + kinematicMovement_ * dt);
    if (Capsule().IsGrounded()) GroundStickTest(dt);
    targetLookAngles_.x += kinematicAngles_.y * 57.29578f * dt;
}

// ---- jumping, crouching, heights ----

bool Player::IsJumping() {
    const bool pressed = movementSettings_.Jump().AutoJump() ? GetButton(controlSettings_.JumpButton())
                                                             : GetButtonDown(controlSettings_.JumpButton());
    if (!pressed) return false;
    jumped_ = true;
    if (!movementSettings_.AllowMovement() || !movementSettings_.Jump().AllowJump()) return false;
    const Vector3 position = GetTransform().Position();
    const float r = Radius();
    const bool headBlocked = SphereCast(position + kUp * (currentHeight_ - r), r, kUp, r * 0.5f);
    Vector3 normal;
    SphereCast(position + kUp * r, r, kDown, engine::kUnlimited, &normal);
    const float angle = NonZero(normal) ? engine::Angle(kUp, normal) : 0.0f;
    return angle < SlopeLimit() && !headBlocked;
}

bool Player::IsCrouching() {
    const auto& crouch = movementSettings_.Crouch();
    const bool mayCrouchNow = crouch.AllowCrouchJump() || Capsule().IsGrounded();
    if (!crouch.AllowCrouch() || !mayCrouchNow) return false;

    using Option = MovementSettings::CrouchSettings::CrouchToggleOption;
    bool wanted = false;
    switch (crouch.CrouchToggle()) {
        case Option::CrouchHoldOnly: wanted = GetButton(controlSettings_.CrouchButton()); break;
        case Option::CrouchToggleOnly: wanted = crouchToggle_; break;
        case Option::Both:
            wanted = crouchToggle_ ||
                     (controlSettings_.CrouchButton() != controlSettings_.CrouchToggleButton() &&
                      GetButton(controlSettings_.CrouchButton()));
            break;
        default: wanted = false;
    }
    if (movementSettings_.AllowMovement() && wanted) return true;
    // Head-room: standing up needs Main.Height - CurrentHeight above the head.
    const float room = mainSettings_.Height() - currentHeight_;
    if (room <= 0) return false;
    const float r = Radius();
    return SphereCast(GetTransform().Position() + kUp * (currentHeight_ - r), r, kUp, room);
}

void Player::HeightPacing(float dt) {
    const auto& crouch = movementSettings_.Crouch();
    const float h0 = currentCameraHeight_;
    const float rate = dt * crouch.CrouchingSpeed();
    currentHeight_ = engine::Lerp(currentHeight_, IsCrouching() ? crouch.CrouchHeight() : mainSettings_.Height(), rate);
    currentCameraHeight_ = engine::Lerp(currentCameraHeight_,
                                        IsCrouching() ? crouch.CrouchCameraHeight() : mainSettings_.CameraHeight(), rate);
    if (!crouch.AllowCrouchJump() || !IsFalling()) return;
    // Body shift: crouching in the air lifts the feet, standing lowers them.
    const float delta = h0 - currentCameraHeight_;
    engine::Transform& t = GetTransform();
    if (delta > 0) {
        t.SetPosition(t.Position() + kUp * delta);
    } else if (delta < 0) {
        if (!World().CastRay(t.Position(), kDown, -delta, CollisionLayers(), nullptr))
            t.SetPosition(t.Position() + kUp * delta);
    }
}

void Player::UpdateHeight() {
    Capsule().height = currentHeight_;
    Capsule().center = kUp * (currentHeight_ * 0.5f);
    if (engine::SceneObject* camera = mainSettings_.Camera())
        camera->GetTransform().SetLocalPosition(kUp * currentCameraHeight_ + Vector3(0, 0, 1) * CameraPitchOffset());
}

void Player::DoMisc() {
    using Option = MovementSettings::CrouchSettings::CrouchToggleOption;
    // Read from the layer directly: the toggle flips even with controls off.
    if (movementSettings_.Crouch().CrouchToggle() != Option::CrouchHoldOnly &&
        engine::VirtualInput::Get().GetButtonDown(controlSettings_.CrouchToggleButton()))
        crouchToggle_ = !crouchToggle_;
}

// ---- contacts and sweeps ----

unsigned Player::CollisionLayers() {
    if (!collisionLayers_) {
        // Bit L set when the layer matrix lets the player's layer meet L.
        collisionLayers_ = World().LayerCollisionMask(Object().Layer());
    }
    return *collisionLayers_;
}

void Player::OnCapsuleContact(const engine::CapsuleContact& hit) {
    engine::Collider* collider = hit.collider.Get();
    engine::RigidBody* body = hit.rigidBody.Get();
    for (const auto& c : collidingColliders_)
        if (c.Get() == collider) return;
    collidingColliders_.emplace_back(collider);
    colliderHits_.push_back(hit);
    if (body && body->isKinematic) {
        Vector3 v = body->GetPointVelocity(GetTransform().Position());
        if (std::fabs(engine::Dot(kUp, hit.normal)) < 0.01f) {
            // A wall: only its horizontal motion, and only toward the player.
            const Vector3 h(v.x, 0.0f, v.z);
            v = engine::Dot(engine::Normalize(h), engine::Normalize(hit.normal)) > 0 ? h : Vector3(0.0f);
        }
        kinematicMovement_ += v;
        kinematicAngles_ += body->AngularVelocity();
    }
    CollisionDetected.Raise(hit);
}

void Player::CollisionSweeps(float dt, float step) {
    const int passes = collisionSettings_.ContinuousCollisionDetectionPasses();
    if (passes < 1) return;
    const float ratio = engine::Clamp(dt / step, 1.0f, std::numeric_limits<float>::max());
    const float scale = (step / dt) * collisionSettings_.ContinuousCollisionDetectionStrength();
    engine::Transform& t = GetTransform();
    engine::CharacterWorld& world = World();
    for (int pass = 0; pass < passes; ++pass) {
        for (const Vector3& d : continuousCollisionSweepVectors) {
            const Vector3 p0 = t.Position();
            Capsule().Move(d * scale, dt, world);
            const Vector3 p1 = t.Position();
            Capsule().Move(-(p1 - p0), dt, world);
        }
        const Vector3 km = kinematicMovement_;
        if (NonZero(km) && NonZero(Vector3(km.x, 0.0f, km.z))) {
            const Vector3 n = engine::Normalize(km);
            const float s = SkinWidth();
            Capsule().Move(n * s, dt, world);
            Capsule().Move(km * ratio * scale, dt, world);
            Capsule().Move(-(km * ratio * scale), dt, world);
            Capsule().Move(-n * s, dt, world);
        }
    }
}

// ---- footsteps ----

const FootstepAsset::Data* Player::CurrentFootstepData() {
    const FootstepAsset* asset = footstepSettings_.Asset().get();
    if (!asset) return nullptr;
    engine::RaycastHit hit;
    const float r = Radius();
    if (World().CastSphere(GetTransform().Position() + kUp * r, r, kDown, engine::kUnlimited, CollisionLayers(), &hit))
        return asset->GetData(hit);
    return asset->DefaultFootsteps();
}

void Player::FootstepDataNotFound() {
    throw std::runtime_error(
        "Footstep data was not found, are you sure you have any footsteps in your FootstepAsset or that you "
        "provided an existing footstep data name for the default footsteps?");
}

const FootstepAsset::Data& Player::RequireFootstepData() {
    const FootstepAsset::Data* data = CurrentFootstepData();
    if (!data) FootstepDataNotFound();
    return *data;
}

void Player::PlayFootstepClip(const std::shared_ptr<engine::AudioClip>& clip, float volume, float pitch) {
    if (!footstepSettings_.Is3D())
        Audio::Play(clip, volume, pitch);
    else if (footstepSettings_.Range() <= 0)
        Audio::Play3D(clip, GetTransform(), volume, pitch);
    else
        Audio::Play3D(clip, GetTransform(), volume, pitch, footstepSettings_.Range());
}

void Player::DoFootsteps() {
    const FootstepAsset* asset = footstepSettings_.Asset().get();
    if (!asset) return;
    if (footstepTimer_ <= 0) {
        EmitFootstepSound();
        footstepTimer_ += asset->walkTimer;  // the overshoot carries over
    } else if (IsGrounded()) {
        float targetSpeed = movementSettings_.Speed();
        float multiplier = 1;
        if (IsCrouching()) {
            targetSpeed *= movementSettings_.Crouch().SpeedMultiplier();
            multiplier = asset->crouchTimerMultiplier;
        } else if (IsSprinting()) {
            targetSpeed *= movementSettings_.Sprint().SpeedMultiplier();
            multiplier = asset->sprintTimerMultiplier;
        }
        footstepTimer_ -= engine::Length(PlanarVelocity()) / targetSpeed * (engine::Time().deltaTime / multiplier);
    }
    if (JustAired() && IsJumping()) EmitJumpSound();
    if (JustLanded()) {
        EmitLandSound(engine::Length(oldVelocity_));
        footstepTimer_ = asset->walkTimer;
    }
}

void Player::EmitFootstepSound() {
    const FootstepAsset* asset = footstepSettings_.Asset().get();
    if (footstepSettings_.GlobalVolume() <= 0 || !asset) return;
    const FootstepAsset::Data& data = RequireFootstepData();
    std::shared_ptr<engine::AudioClip> clip = data.GetRandomFootstep();
    const float volume = IsCrouching() ? asset->crouchVolume : IsSprinting() ? asset->sprintVolume : asset->walkVolume;
    if (volume <= 0) return;
    const float pitch = data.GetRandomPitch();
    PlayFootstepClip(clip, volume * footstepSettings_.GlobalVolume(), pitch);
    OnFootstep.Raise(clip.get(), volume, pitch);
}

void Player::EmitJumpSound() {
    if (footstepSettings_.GlobalVolume() <= 0 || !footstepSettings_.Asset()) return;
    const FootstepAsset::Data& data = RequireFootstepData();
    std::shared_ptr<engine::AudioClip> clip = data.GetRandomJumping();
    PlayFootstepClip(clip, footstepSettings_.GlobalVolume(), data.GetRandomPitch());
}

void Player::EmitLandSound(float velocityMagnitude) {
    const FootstepAsset* asset = footstepSettings_.Asset().get();
    if (footstepSettings_.GlobalVolume() <= 0 || !asset) return;
    const FootstepAsset::Data& data = RequireFootstepData();
    std::shared_ptr<engine::AudioClip> clip = data.GetRandomLanding();
    const float volume =
        engine::Clamp01(engine::InverseLerp(asset->landingMinimumVelocity, asset->landingMaximumVelocity, velocityMagnitude)) *
        asset->landingVolumeMultiplier;
    if (volume <= 0) return;
    PlayFootstepClip(clip, volume * footstepSettings_.GlobalVolume(), data.GetRandomPitch());
}

// ---- operations and queries ----

void Player::TeleportTo(Vector3 position, bool resetVelocity) {
    GetTransform().SetPosition(position);
    if (!resetVelocity) return;
    finalMovement_ = Vector3(0.0f);
    kinematicMovement_ = Vector3(0.0f);
    kinematicAngles_ = Vector3(0.0f);
}

namespace {
engine::CapsuleController& CapsuleOf(const Player& p) {
    engine::CapsuleController* c = p.CapsuleController();
    if (!c) c = p.Object().GetComponent<engine::CapsuleController>();
    if (!c) throw std::runtime_error("the Player's object has no CapsuleController");
    return *c;
}
}  // namespace

float Player::MinMoveDistance() const { return CapsuleOf(*this).minMoveDistance; }
void Player::SetMinMoveDistance(float v) { CapsuleOf(*this).minMoveDistance = v; }
float Player::Radius() const { return CapsuleOf(*this).radius; }
void Player::SetRadius(float v) { CapsuleOf(*this).radius = v; }
float Player::SkinWidth() const { return CapsuleOf(*this).skinWidth; }
void Player::SetSkinWidth(float v) { CapsuleOf(*this).skinWidth = v; }
float Player::SlopeLimit() const { return CapsuleOf(*this).slopeLimit; }
void Player::SetSlopeLimit(float v) { CapsuleOf(*this).slopeLimit = v; }
float Player::StepOffset() const { return CapsuleOf(*this).stepOffset; }
void Player::SetStepOffset(float v) { CapsuleOf(*this).stepOffset = v; }

bool Player::IsGrounded() const { return CapsuleOf(*this).IsGrounded(); }
Vector3 Player::Velocity() const { return CapsuleOf(*this).Velocity(); }

bool Player::IsSprinting() const {
    return movementSettings_.Sprint().AllowSprint() && GetButton(controlSettings_.SprintButton());
}

float Player::TargetSpeed() {
    if (IsCrouching()) return movementSettings_.Speed() * movementSettings_.Crouch().SpeedMultiplier();
    if (IsSprinting()) return movementSettings_.Speed() * movementSettings_.Sprint().SpeedMultiplier();
    return movementSettings_.Speed();
}

float Player::SlopeRadiusMultiplier() const { return std::sin(SlopeLimit() * engine::kDeg2Rad); }

}  // namespace Kestrum
