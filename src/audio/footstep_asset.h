// Kestrum::FootstepAsset: the table of surface records that give the player's
// steps, jumps and landings their sounds, with the step timing and volumes.
// A shared data asset (not a scene object): made by content code, kept in a
// library by name, and held by the Player's footstep settings. Given what the
// player stands on (a downward cast's hit), it picks the record for that
// surface: an override on the object, the mesh's material (down to the
// sub-mesh hit), the material's main texture, the dominant layer of a
// terrain, else the default record.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
class Material;
class Texture;
struct RaycastHit;
}  // namespace engine

namespace Kestrum {

class FootstepAsset {
public:
    // One kind of surface.
    class Data {
    public:
        std::string name = "Name me";  // matched exactly
        std::vector<std::shared_ptr<engine::Material>> linkedMaterials;
        std::vector<std::shared_ptr<engine::Texture>> linkedTextures;
        std::vector<std::shared_ptr<engine::AudioClip>> footstepClips;
        std::vector<std::shared_ptr<engine::AudioClip>> jumpingClips;
        std::vector<std::shared_ptr<engine::AudioClip>> landingClips;
        float minPitch = 0.95f;
        float maxPitch = 1.05f;

        // A clip drawn uniformly from the list; none for an empty list.
        std::shared_ptr<engine::AudioClip> GetRandomFootstep() const { return Pick(footstepClips); }
        std::shared_ptr<engine::AudioClip> GetRandomJumping() const { return Pick(jumpingClips); }
        std::shared_ptr<engine::AudioClip> GetRandomLanding() const { return Pick(landingClips); }
        // Uniform in [minPitch, maxPitch].
        float GetRandomPitch() const;

    private:
        static std::shared_ptr<engine::AudioClip> Pick(const std::vector<std::shared_ptr<engine::AudioClip>>& clips);
    };

    std::string defaultFootstepsName;
    std::vector<Data> footsteps;  // in priority order
    float walkTimer = 0.5f;       // s between steps at the full target speed
    float crouchTimerMultiplier = 1.4f;
    float sprintTimerMultiplier = 0.6f;
    float crouchVolume = 0.25f;
    float walkVolume = 0.5f;
    float sprintVolume = 1;
    float landingMinimumVelocity = 1;   // m/s: at or below, no landing sound
    float landingMaximumVelocity = 10;  // m/s: full volume from here
    float landingVolumeMultiplier = 1;

    // The first record with that name / linking that material or texture
    // (by identity; an absent one matches an empty entry), or none.
    const Data* GetData(const std::string& name) const;
    const Data* GetData(const engine::Material* material) const;
    const Data* GetData(const engine::Texture* texture) const;
    // The record for a surface hit; none only if the default is missing too.
    const Data* GetData(const engine::RaycastHit& hit) const;
    // The record named defaultFootstepsName, cached; searched again when the
    // name changes or nothing was found.
    const Data* DefaultFootsteps() const;

    // Assets by name, for scene files ("footstepAsset": "Indoor").
    static void Register(std::string name, std::shared_ptr<const FootstepAsset> asset);
    static std::shared_ptr<const FootstepAsset> Find(const std::string& name);

private:
    mutable const Data* defaultFootsteps = nullptr;
};

}  // namespace Kestrum
