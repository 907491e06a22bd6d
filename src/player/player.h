// Kestrum::Player: the first-person controller. One component on the
// player's object, beside its CapsuleController and any number of player
// modules. Each frame it calls the modules' before-update, turns the view,
// moves the capsule, paces the capsule and camera heights, handles the
// crouch toggle and footsteps, and calls the modules' after-update. Its
// whole configuration lives in nine settings groups it owns; its runtime
// state is the record below. The object's origin is at the capsule's bottom.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "audio/footstep_asset.h"
#include "platform/physics/capsule_controller.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace engine {
class AudioClip;
class CharacterWorld;
}

namespace Kestrum {

namespace Modules {
class PlayerModule;
}

class Player : public engine::Component {
public:
    // ---- settings (plain data owned by the Player) ----

    // Base of the groups: knows its Player, which only the Player sets.
    class Settings {
    public:
        explicit Settings(Kestrum::Player& player) : player_(&player) {}
        Settings(const Settings&) = default;
        // Assigning a group copies its values; it stays with its own Player.
        Settings& operator=(const Settings&) { return *this; }

    protected:
        Kestrum::Player& Player() const { return *player_; }

    private:
        Kestrum::Player* player_;
    };

    class MainSettings : public Settings {
    public:
        using Settings::Settings;
        engine::SceneObject* Camera() const { return camera.Get(); }
        void SetCamera(engine::SceneObject* c) { camera = c; }
        float Height() const { return height; }
        void SetHeight(float v) { height = v; }
        float CameraHeight() const { return cameraHeight; }
        // Also places the camera at the new height at once (the height update
        // places it again every frame).
        void SetCameraHeight(float v);

        template <class V> void describe(V& v) {
            engine::RequiredRef(v, "camera", camera);
            v.field("height", height);
            v.field("cameraHeight", cameraHeight);
        }

    private:
        friend class Kestrum::Player;
        engine::Ref<engine::SceneObject> camera;
        float height = 1.7f;        // m, standing capsule height
        float cameraHeight = 1.5f;  // m above the feet
    };

    class CameraSettings : public Settings {
    public:
        using Settings::Settings;
        bool EnableCameraPitchOffset() const { return enableCameraPitchOffset; }
        void SetEnableCameraPitchOffset(bool v) { enableCameraPitchOffset = v; }
        const engine::Curve& PitchOffsetCurve() const { return pitchOffsetCurve; }
        void SetPitchOffsetCurve(engine::Curve c) { pitchOffsetCurve = std::move(c); }

        template <class V> void describe(V& v) {
            v.field("enableCameraPitchOffset", enableCameraPitchOffset);
            v.field("pitchOffsetCurve", pitchOffsetCurve);
        }

    private:
        bool enableCameraPitchOffset = false;
        // Look pitch (degrees) to forward camera offset (m).
        engine::Curve pitchOffsetCurve{{-90.0f, 0.2f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    };

    class ControlSettings : public Settings {
    public:
        using Settings::Settings;
        bool ControlsEnabled() const { return controlsEnabled; }
        void SetControlsEnabled(bool v) { controlsEnabled = v; }
        bool RawInput() const { return rawInput; }
        void SetRawInput(bool v) { rawInput = v; }
        bool MouseLocked() const { return mouseLocked; }
        void SetMouseLocked(bool v) { mouseLocked = v; }
        const std::string& MouseXAxis() const { return mouseXAxis; }
        void SetMouseXAxis(std::string v) { mouseXAxis = std::move(v); }
        const std::string& MouseYAxis() const { return mouseYAxis; }
        void SetMouseYAxis(std::string v) { mouseYAxis = std::move(v); }
        float MouseSensitivity() const { return mouseSensitivity; }
        void SetMouseSensitivity(float v) { mouseSensitivity = v; }
        float MouseSensitivityXMultiplier() const { return mouseSensitivityXMultiplier; }
        void SetMouseSensitivityXMultiplier(float v) { mouseSensitivityXMultiplier = v; }
        float MouseSensitivityYMultiplier() const { return mouseSensitivityYMultiplier; }
        void SetMouseSensitivityYMultiplier(float v) { mouseSensitivityYMultiplier = v; }
        float MouseSmoothing() const { return mouseSmoothing; }
        void SetMouseSmoothing(float v) { mouseSmoothing = engine::Clamp(v, 0.0f, 1.0f); }
        const std::string& HorizontalAxis() const { return horizontalAxis; }
        void SetHorizontalAxis(std::string v) { horizontalAxis = std::move(v); }
        const std::string& VerticalAxis() const { return verticalAxis; }
        void SetVerticalAxis(std::string v) { verticalAxis = std::move(v); }
        const std::string& JumpButton() const { return jumpButton; }
        void SetJumpButton(std::string v) { jumpButton = std::move(v); }
        const std::string& SprintButton() const { return sprintButton; }
        void SetSprintButton(std::string v) { sprintButton = std::move(v); }
        const std::string& CrouchButton() const { return crouchButton; }
        void SetCrouchButton(std::string v) { crouchButton = std::move(v); }
        const std::string& CrouchToggleButton() const { return crouchToggleButton; }
        void SetCrouchToggleButton(std::string v) { crouchToggleButton = std::move(v); }

        template <class V> void describe(V& v) {
            v.field("controlsEnabled", controlsEnabled);
            v.field("rawInput", rawInput);
            v.field("mouseLocked", mouseLocked);
            v.field("mouseXAxis", mouseXAxis);
            v.field("mouseYAxis", mouseYAxis);
            v.field("mouseSensitivity", mouseSensitivity);
            v.field("mouseSensitivityXMultiplier", mouseSensitivityXMultiplier);
            v.field("mouseSensitivityYMultiplier", mouseSensitivityYMultiplier);
            v.field("mouseSmoothing", mouseSmoothing);
            v.field("horizontalAxis", horizontalAxis);
            v.field("verticalAxis", verticalAxis);
            v.field("jumpButton", jumpButton);
            v.field("sprintButton", sprintButton);
            v.field("crouchButton", crouchButton);
            v.field("crouchToggleButton", crouchToggleButton);
        }

    private:
        bool controlsEnabled = true;
        bool rawInput = true;
        bool mouseLocked = true;
        std::string mouseXAxis = "Mouse X";
        std::string mouseYAxis = "Mouse Y";
        float mouseSensitivity = 1;  // degrees per axis unit
        float mouseSensitivityXMultiplier = 1;
        float mouseSensitivityYMultiplier = 1;
        float mouseSmoothing = 0;  // 0 = none .. 1
        std::string horizontalAxis = "Horizontal";
        std::string verticalAxis = "Vertical";
        std::string jumpButton = "Jump";
        std::string sprintButton = "Sprint";
        std::string crouchButton = "Crouch";
        std::string crouchToggleButton = "Crouch Toggle";
    };

    class CollisionSettings : public Settings {
    public:
        using Settings::Settings;
        bool EnableOverlapRecovery() const { return enableOverlapRecovery; }
        // Also switches the capsule controller's overlap recovery at once.
        void SetEnableOverlapRecovery(bool v);
        bool ContinuousCollisionDetection() const { return continuousCollisionDetection; }
        void SetContinuousCollisionDetection(bool v) { continuousCollisionDetection = v; }
        float ContinuousCollisionDetectionStrength() const { return continuousCollisionDetectionStrength; }
        void SetContinuousCollisionDetectionStrength(float v) {
            continuousCollisionDetectionStrength = engine::Clamp(v, 0.0001f, 0.1f);
        }
        std::int32_t ContinuousCollisionDetectionPasses() const { return continuousCollisionDetectionPasses; }
        void SetContinuousCollisionDetectionPasses(std::int32_t v) {
            continuousCollisionDetectionPasses = engine::Clamp(v, 1, 8);
        }

        template <class V> void describe(V& v) {
            v.field("enableOverlapRecovery", enableOverlapRecovery);
            v.field("continuousCollisionDetection", continuousCollisionDetection);
            v.field("continuousCollisionDetectionStrength", continuousCollisionDetectionStrength);
            v.field("continuousCollisionDetectionPasses", continuousCollisionDetectionPasses);
        }

    private:
        bool enableOverlapRecovery = true;
        bool continuousCollisionDetection = true;
        float continuousCollisionDetectionStrength = 0.01f;  // length scale of the sweeps
        std::int32_t continuousCollisionDetectionPasses = 1;
    };

    class MovementSettings : public Settings {
    public:
        class JumpSettings : public Settings {
        public:
            using Settings::Settings;
            bool AllowJump() const { return allowJump; }
            void SetAllowJump(bool v) { allowJump = v; }
            bool AutoJump() const { return autoJump; }
            void SetAutoJump(bool v) { autoJump = v; }
            float Power() const { return power; }
            void SetPower(float v) { power = v; }

            template <class V> void describe(V& v) {
                v.field("allowJump", allowJump);
                v.field("autoJump", autoJump);
                v.field("power", power);
            }

        private:
            bool allowJump = true;
            bool autoJump = false;
            float power = 3;  // m/s upward on the jump frame
        };

        class SprintSettings : public Settings {
        public:
            using Settings::Settings;
            bool AllowSprint() const { return allowSprint; }
            void SetAllowSprint(bool v) { allowSprint = v; }
            float SpeedMultiplier() const { return speedMultiplier; }
            void SetSpeedMultiplier(float v) { speedMultiplier = v; }

            template <class V> void describe(V& v) {
                v.field("allowSprint", allowSprint);
                v.field("speedMultiplier", speedMultiplier);
            }

        private:
            bool allowSprint = true;
            float speedMultiplier = 2;
        };

        class CrouchSettings : public Settings {
        public:
            // Which crouch input is honoured; stored in one byte.
            enum class CrouchToggleOption : std::uint8_t { CrouchHoldOnly = 0, CrouchToggleOnly = 1, Both = 2 };

            using Settings::Settings;
            bool AllowCrouch() const { return allowCrouch; }
            void SetAllowCrouch(bool v) { allowCrouch = v; }
            bool AllowCrouchJump() const { return allowCrouchJump; }
            void SetAllowCrouchJump(bool v) { allowCrouchJump = v; }
            CrouchToggleOption CrouchToggle() const { return crouchToggle; }
            void SetCrouchToggle(CrouchToggleOption v) { crouchToggle = v; }
            float CrouchHeight() const { return crouchHeight; }
            void SetCrouchHeight(float v) { crouchHeight = v; }
            float CrouchCameraHeight() const { return crouchCameraHeight; }
            void SetCrouchCameraHeight(float v) { crouchCameraHeight = v; }
            float CrouchingSpeed() const { return crouchingSpeed; }
            void SetCrouchingSpeed(float v) { crouchingSpeed = v; }
            float SpeedMultiplier() const { return speedMultiplier; }
            void SetSpeedMultiplier(float v) { speedMultiplier = v; }

            template <class V> void describe(V& v) {
                v.field("allowCrouch", allowCrouch);
                v.field("allowCrouchJump", allowCrouchJump);
                v.field("crouchToggle", crouchToggle);
                v.field("crouchHeight", crouchHeight);
                v.field("crouchCameraHeight", crouchCameraHeight);
                v.field("crouchingSpeed", crouchingSpeed);
                v.field("speedMultiplier", speedMultiplier);
            }

        private:
            bool allowCrouch = true;
            bool allowCrouchJump = false;
            CrouchToggleOption crouchToggle = CrouchToggleOption::CrouchHoldOnly;
            float crouchHeight = 0.8f;        // m
            float crouchCameraHeight = 0.6f;  // m
            float crouchingSpeed = 7.5f;      // per second, approach rate of both heights
            float speedMultiplier = 0.75f;
        };

        explicit MovementSettings(Kestrum::Player& p) : Settings(p), jumpSettings(p), sprintSettings(p), crouchSettings(p) {}

        bool AllowMouseMove() const { return allowMouseMove; }
        void SetAllowMouseMove(bool v) { allowMouseMove = v; }
        bool AllowMovement() const { return allowMovement; }
        void SetAllowMovement(bool v) { allowMovement = v; }
        float Speed() const { return speed; }
        void SetSpeed(float v) { speed = v; }
        float Acceleration() const { return acceleration; }
        void SetAcceleration(float v) { acceleration = engine::Clamp(v, 0.0001f, 1000.0f); }
        float Deceleration() const { return deceleration; }
        void SetDeceleration(float v) { deceleration = engine::Clamp(v, 0.0001f, 1000.0f); }
        const engine::Curve& SlopeSpeedMultiplierCurve() const { return slopeSpeedMultiplierCurve; }
        void SetSlopeSpeedMultiplierCurve(engine::Curve c) { slopeSpeedMultiplierCurve = std::move(c); }
        bool AirControl() const { return airControl; }
        void SetAirControl(bool v) { airControl = v; }
        float AirAccelerate() const { return airAccelerate; }
        void SetAirAccelerate(float v) { airAccelerate = engine::Clamp(v, 0.0f, 1000.0f); }
        bool SmartStrafing() const { return smartStrafing; }
        void SetSmartStrafing(bool v) { smartStrafing = v; }
        bool VerticalStrafing() const { return verticalStrafing; }
        void SetVerticalStrafing(bool v) { verticalStrafing = v; }
        bool HorizontalStrafing() const { return horizontalStrafing; }
        void SetHorizontalStrafing(bool v) { horizontalStrafing = v; }
        float StrafingSpeed() const { return strafingSpeed; }
        void SetStrafingSpeed(float v) { strafingSpeed = v; }
        JumpSettings& Jump() { return jumpSettings; }
        const JumpSettings& Jump() const { return jumpSettings; }
        void SetJump(const JumpSettings& v) { jumpSettings = v; }
        SprintSettings& Sprint() { return sprintSettings; }
        const SprintSettings& Sprint() const { return sprintSettings; }
        void SetSprint(const SprintSettings& v) { sprintSettings = v; }
        CrouchSettings& Crouch() { return crouchSettings; }
        const CrouchSettings& Crouch() const { return crouchSettings; }
        void SetCrouch(const CrouchSettings& v) { crouchSettings = v; }

        template <class V> void describe(V& v) {
            v.field("allowMouseMove", allowMouseMove);
            v.field("allowMovement", allowMovement);
            v.field("speed", speed);
            v.field("acceleration", acceleration);
            v.field("deceleration", deceleration);
            v.field("slopeSpeedMultiplierCurve", slopeSpeedMultiplierCurve);
            v.field("airControl", airControl);
            v.field("airAccelerate", airAccelerate);
            v.field("smartStrafing", smartStrafing);
            v.field("verticalStrafing", verticalStrafing);
            v.field("horizontalStrafing", horizontalStrafing);
            v.field("strafingSpeed", strafingSpeed);
            v.field("jumpSettings", jumpSettings);
            v.field("sprintSettings", sprintSettings);
            v.field("crouchSettings", crouchSettings);
        }

    private:
        bool allowMouseMove = true;
        bool allowMovement = true;
        float speed = 3.5f;          // m/s walking
        float acceleration = 8;      // per second
        float deceleration = 8;      // per second
        // Steepness as a fraction of the slope limit (0..1) to a speed factor.
        engine::Curve slopeSpeedMultiplierCurve{{0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};
        bool airControl = true;
        float airAccelerate = 10;  // smart-strafing gain
        bool smartStrafing = true;
        bool verticalStrafing = true;
        bool horizontalStrafing = true;
        float strafingSpeed = 1;  // m/s²
        JumpSettings jumpSettings;
        SprintSettings sprintSettings;
        CrouchSettings crouchSettings;
    };

    class FootstepSettings : public Settings {
    public:
        using Settings::Settings;
        const std::shared_ptr<const FootstepAsset>& Asset() const { return footstepAsset; }
        void SetAsset(std::shared_ptr<const FootstepAsset> v) { footstepAsset = std::move(v); }
        bool Is3D() const { return is3D; }
        void SetIs3D(bool v) { is3D = v; }
        float GlobalVolume() const { return globalVolume; }
        void SetGlobalVolume(float v) { globalVolume = engine::Clamp(v, 0.0f, 1.0f); }
        float Range() const { return range; }
        void SetRange(float v) { range = v; }

        template <class V> void describe(V& v) {
            v.field("footstepAsset", footstepAsset);
            v.field("is3D", is3D);
            v.field("globalVolume", globalVolume);
            v.field("range", range);
        }

    private:
        std::shared_ptr<const FootstepAsset> footstepAsset;  // none: no footstep sounds
        bool is3D = true;
        float globalVolume = 1;  // 0..1
        float range = -1;        // m; 0 or less: the platform's default
    };

    // ---- events ----
    using OnAiredHandler = std::function<void()>;
    using OnLandedHandler = std::function<void(engine::Vector3)>;
    using OnFootstepHandler = std::function<void(const engine::AudioClip*, float, float)>;
    using BeforeFinalMovementHandler = std::function<void(engine::Vector3)>;
    using AfterFinalMovementHandler = std::function<void(engine::Vector3)>;
    using CollisionDetectedHandler = std::function<void(const engine::CapsuleContact&)>;
    engine::Event<> OnAired;
    engine::Event<engine::Vector3> OnLanded;
    engine::Event<const engine::AudioClip*, float, float> OnFootstep;
    engine::Event<engine::Vector3> BeforeFinalMovement;
    engine::Event<engine::Vector3> AfterFinalMovement;
    engine::Event<const engine::CapsuleContact&> CollisionDetected;

    Player();
    ~Player() override;

    // ---- the settings groups ----
    MainSettings& Main() { return mainSettings_; }
    CameraSettings& CameraExtras() { return cameraExtraSettings_; }
    ControlSettings& Controls() { return controlSettings_; }
    CollisionSettings& Collisions() { return collisionSettings_; }
    MovementSettings& Movement() { return movementSettings_; }
    FootstepSettings& Footstep() { return footstepSettings_; }
    const MainSettings& Main() const { return mainSettings_; }
    const CameraSettings& CameraExtras() const { return cameraExtraSettings_; }
    const ControlSettings& Controls() const { return controlSettings_; }
    const CollisionSettings& Collisions() const { return collisionSettings_; }
    const MovementSettings& Movement() const { return movementSettings_; }
    const FootstepSettings& Footstep() const { return footstepSettings_; }
    // Replacing a group copies its values (the group stays this Player's).
    void SetMain(const MainSettings& v) { mainSettings_ = v; }
    void SetCameraExtras(const CameraSettings& v) { cameraExtraSettings_ = v; }
    void SetControls(const ControlSettings& v) { controlSettings_ = v; }
    void SetCollisions(const CollisionSettings& v) { collisionSettings_ = v; }
    void SetMovement(const MovementSettings& v) { movementSettings_ = v; }
    void SetFootstep(const FootstepSettings& v) { footstepSettings_ = v; }

    template <class V> void describe(V& v) {
        v.field("mainSettings", mainSettings_);
        v.field("cameraExtraSettings", cameraExtraSettings_);
        v.field("controlSettings", controlSettings_);
        v.field("collisionSettings", collisionSettings_);
        v.field("movementSettings", movementSettings_);
        v.field("footstepSettings", footstepSettings_);
    }

    // ---- state record (read; the Player and derived classes write) ----
    engine::CapsuleController* CapsuleController() const { return capsuleController_.Get(); }
    engine::Vector2 LookAngles() const { return lookAngles_; }
    void SetLookAngles(engine::Vector2 v) { lookAngles_ = v; }
    engine::Vector2 LookAnglesDelta() const { return lookAnglesDelta_; }
    void SetLookAnglesDelta(engine::Vector2 v) { lookAnglesDelta_ = v; }
    engine::Vector2 TargetLookAngles() const { return targetLookAngles_; }
    void SetTargetLookAngles(engine::Vector2 v) { targetLookAngles_ = v; }
    engine::Vector3 DesiredMovement() const { return desiredMovement_; }
    engine::Vector3 DesiredWorldMovement() const { return desiredWorldMovement_; }
    engine::Vector3 NormalizedDesiredMovement() const { return normalizedDesiredMovement_; }
    engine::Vector3 NormalizedDesiredWorldMovement() const { return normalizedDesiredWorldMovement_; }
    engine::Vector3 FinalMovement() const { return finalMovement_; }
    void SetFinalMovement(engine::Vector3 v) { finalMovement_ = v; }
    engine::Vector3 TotalVelocity() const { return totalVelocity_; }
    bool IsStepOffsetting() const { return isStepOffsetting_; }
    bool OldIsStepOffsetting() const { return oldIsStepOffsetting_; }
    bool Jumped() const { return jumped_; }
    float MovementDetectionThreshold() const { return movementDetectionThreshold_; }
    void SetMovementDetectionThreshold(float v) { movementDetectionThreshold_ = v; }
    bool OldIsGrounded() const { return oldIsGrounded_; }
    engine::Vector3 OldVelocity() const { return oldVelocity_; }
    float CurrentHeight() const { return currentHeight_; }
    float CurrentCameraHeight() const { return currentCameraHeight_; }
    float CurrentSpeedMultiplier() const { return currentSpeedMultiplier_; }
    float CurrentSlopeSpeedMultiplier() const { return currentSlopeSpeedMultiplier_; }
    engine::Vector3 KinematicMovement() const { return kinematicMovement_; }
    engine::Vector3 OldKinematicMovement() const { return oldKinematicMovement_; }
    engine::Vector3 KinematicAngles() const { return kinematicAngles_; }
    const std::vector<engine::Ref<engine::Collider>>& CollidingColliders() const { return collidingColliders_; }
    const std::vector<engine::CapsuleContact>& ColliderHits() const { return colliderHits_; }

    // ---- operations ----
    void AddForce(engine::Vector3 force) { forceBuffer_ += force; }
    void AddImpulse(engine::Vector3 impulse) { impulseBuffer_ += impulse; }
    void TeleportTo(engine::Vector3 position, bool resetVelocity);

    // Capsule pass-through.
    float MinMoveDistance() const;
    void SetMinMoveDistance(float v);
    float Radius() const;
    void SetRadius(float v);
    float SkinWidth() const;
    void SetSkinWidth(float v);
    float SlopeLimit() const;
    void SetSlopeLimit(float v);
    float StepOffset() const;
    void SetStepOffset(float v);
    float RadiusWithSkinWidth() const { return Radius() + SkinWidth(); }

    // Every PlayerModule on this object, in the object's order (fresh each read).
    const std::vector<Modules::PlayerModule*>& Modules();

    // ---- derived queries ----
    bool IsGrounded() const;
    bool IsFalling() const { return !IsGrounded(); }
    bool JustLanded() const { return IsGrounded() && !oldIsGrounded_; }
    bool JustAired() const { return !IsGrounded() && oldIsGrounded_; }
    engine::Vector3 Velocity() const;
    engine::Vector3 PlanarVelocity() const {
        engine::Vector3 v = Velocity();
        return {v.x, 0.0f, v.z};
    }
    bool IsMoving() const { return engine::Length(Velocity()) > movementDetectionThreshold_; }
    bool WantsToMove() const { return engine::SqrLength(desiredMovement_) > movementDetectionThreshold_; }
    bool IsAscending() const { return Velocity().y > movementDetectionThreshold_; }
    bool IsDescending() const { return Velocity().y < -movementDetectionThreshold_; }
    bool IsSprinting() const;
    float TargetSpeed();
    float SlopeRadiusMultiplier() const;
    bool CrouchToggled() const { return crouchToggle_; }
    // Whether the jump input counts now (sets Jumped when it is seen).
    bool IsJumping();
    bool IsCrouching();
    // Every layer the player's layer collides with, computed once.
    unsigned CollisionLayers();

    // ---- the world the movement asks ----
    // The movement step of one frame (look, then this, then the height
    // update): `dt` is the frame time and `physicsStep` the physics
    // simulation's fixed step (s); every cast and capsule move of the step,
    // IsJumping and IsCrouching included, asks `world`. The frame calls it
    // with the engine's clock and World().
    void MovementStep(float dt, float physicsStep, engine::CharacterWorld& world);
    // The world queries go to outside a movement step: the one set, else the
    // running engine's physics world. Not owned.
    engine::CharacterWorld& World() const;
    void SetWorld(engine::CharacterWorld* world) { world_ = world; }

    // ---- footsteps ----
    // The footstep record for the surface under the player (none without an
    // asset, or when the asset has no record for it and no default).
    virtual const FootstepAsset::Data* CurrentFootstepData();
    void EmitFootstepSound();
    void EmitJumpSound();
    void EmitLandSound(float velocityMagnitude);
    // Plays one of the player's own sounds as the footstep settings say: 2D,
    // or 3D on the player (linear roll-off to Range when Range > 0).
    void PlayFootstepClip(const std::shared_ptr<engine::AudioClip>& clip, float volume, float pitch);
    // The error of a missing footstep record.
    [[noreturn]] static void FootstepDataNotFound();

protected:
    void OnStart() override;
    void OnUpdate() override;

    virtual void BeforeUpdate();
    virtual void AfterUpdate();

    // Input through the virtual-input layer; 0 / false while controls are off.
    float GetAxis(std::string_view axisName) const;
    float GetAxisRaw(std::string_view axisName) const;
    float GetCurrentAxis(std::string_view axisName) const;
    bool GetButton(std::string_view buttonName) const;
    bool GetButtonDown(std::string_view buttonName) const;
    bool GetButtonUp(std::string_view buttonName) const;

    engine::Vector3 AirAccelerate(engine::Vector3 wishDir, engine::Vector3 velocity, float accelerate) const;
    void UpdateHeight();
    void DoMisc();
    void DoFootsteps();

    engine::Vector3 ForceBuffer() const { return forceBuffer_; }
    void SetForceBuffer(engine::Vector3 v) { forceBuffer_ = v; }
    engine::Vector3 ImpulseBuffer() const { return impulseBuffer_; }
    void SetImpulseBuffer(engine::Vector3 v) { impulseBuffer_ = v; }
    float FootstepTimer() const { return footstepTimer_; }
    void SetFootstepTimer(float v) { footstepTimer_ = v; }

private:
    // The six axis directions of the collision sweeps, in their order.
    static const engine::Vector3 continuousCollisionSweepVectors[6];

    void ApplyCursorLock();
    void LookStep();
    void GroundBranch(float dt);
    void AirBranch(float dt);
    void AirSteering(float dt);
    void GroundStickTest(float dt);
    void HeightPacing(float dt);
    void CarryByMovingBodies(float dt);
    void CollisionSweeps(float dt, float physicsStep);
    void OnCapsuleContact(const engine::CapsuleContact& hit);
    const FootstepAsset::Data& RequireFootstepData();
    void RunModuleHook(void (Modules::PlayerModule::*hook)());
    engine::Vector3 LocalToWorld(engine::Vector3 v) const;
    engine::Vector3 WorldToLocal(engine::Vector3 v) const;
    float CameraPitchOffset() const;
    bool SphereCast(engine::Vector3 origin, float radius, engine::Vector3 direction, float distance,
                    engine::Vector3* hitNormal = nullptr);
    engine::CapsuleController& Capsule() const { return *capsuleController_.Get(); }

    MainSettings mainSettings_;
    CameraSettings cameraExtraSettings_;
    ControlSettings controlSettings_;
    CollisionSettings collisionSettings_;
    MovementSettings movementSettings_;
    FootstepSettings footstepSettings_;

    engine::Ref<engine::CapsuleController> capsuleController_;
    engine::CharacterWorld* world_ = nullptr;
    engine::Vector2 lookAngles_{0.0f};
    engine::Vector2 lookAnglesDelta_{0.0f};
    engine::Vector2 targetLookAngles_{0.0f};
    engine::Vector3 desiredMovement_{0.0f};
    engine::Vector3 desiredWorldMovement_{0.0f};
    engine::Vector3 normalizedDesiredMovement_{0.0f};
    engine::Vector3 normalizedDesiredWorldMovement_{0.0f};
    engine::Vector3 finalMovement_{0.0f};
    engine::Vector3 totalVelocity_{0.0f};
    bool isStepOffsetting_ = false;
    bool oldIsStepOffsetting_ = false;
    bool jumped_ = false;
    float movementDetectionThreshold_ = 0;
    bool oldIsGrounded_ = false;
    engine::Vector3 oldVelocity_{0.0f};
    engine::Vector3 forceBuffer_{0.0f};
    engine::Vector3 impulseBuffer_{0.0f};
    float currentHeight_ = 0;
    float currentCameraHeight_ = 0;
    float currentSpeedMultiplier_ = 0;
    float currentSlopeSpeedMultiplier_ = 0;
    std::optional<unsigned> collisionLayers_;
    bool crouchToggle_ = false;
    float footstepTimer_ = 0;
    engine::Vector3 kinematicMovement_{0.0f};
    engine::Vector3 oldKinematicMovement_{0.0f};
    engine::Vector3 kinematicAngles_{0.0f};
    std::vector<engine::Ref<engine::Collider>> collidingColliders_;
    std::vector<engine::CapsuleContact> colliderHits_;
    // Reused by Modules() and the module hooks: no allocation per frame.
    std::vector<Modules::PlayerModule*> modules_;
    std::vector<Modules::PlayerModule*> hookOrder_;
};

}  // namespace Kestrum
