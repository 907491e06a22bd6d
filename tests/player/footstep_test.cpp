// The player's own sounds: step cadence by gait, jump and landing sounds,
// and the error when the footstep asset has no record for the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/footstep_asset.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_synth.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/log_once.h"
#include "player_fixture.h"

namespace {

using Kestrum::FootstepAsset;

class FootstepTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        step = engine::AudioClip::Create("step", std::vector<float>(480, 0.1f), 1, 48000);
        jump = engine::AudioClip::Create("jump", std::vector<float>(480, 0.1f), 1, 48000);
        land = engine::AudioClip::Create("land", std::vector<float>(480, 0.1f), 1, 48000);
        auto a = std::make_shared<FootstepAsset>();
        FootstepAsset::Data floor;
        floor.name = "Floor";
        floor.footstepClips = {step};
        floor.jumpingClips = {jump};
        floor.landingClips = {land};
        a->footsteps = {floor};
        a->defaultFootstepsName = "Floor";
        asset = a;
        player->Footstep().SetAsset(asset);
        engine::AudioSystem::Of(engine).Played.Subscribe([this](const engine::AudioSource&, const engine::AudioClip& c) {
            played.push_back(c.Name());
        });
        steps.clear();
        player->OnFootstep.Subscribe([this](const engine::AudioClip*, float volume, float) {
            steps.push_back(engine::Time().time);
            volumes.push_back(volume);
        });
    }
    // Seconds between the last two steps.
    double LastInterval() const { return steps.size() < 2 ? 0 : steps.back() - steps[steps.size() - 2]; }

    std::shared_ptr<engine::AudioClip> step, jump, land;
    std::shared_ptr<FootstepAsset> asset;
    std::vector<std::string> played;
    std::vector<double> steps;
    std::vector<float> volumes;
};

TEST_F(FootstepTest, CadenceAndVolumeFollowTheGait) {
    struct Gait {
        const char* what;
        const char* button;
        double interval;
        float volume;
    } gaits[] = {
        {"walk", nullptr, 0.5, 0.5f},
        {"sprint", "Sprint", 0.3, 1.0f},
        {"crouch", "Crouch", 0.7, 0.25f},
    };
    for (const Gait& g : gaits) {
        PlaceAt({8.5f, 0, 12}, 30);  // the open corner: no walls for a while
        if (g.button) Press(g.button, true);
        Hold("Vertical", 1);
        Hold("Mouse X", 1.0f);  // a wide circle
        engine.Run(240, kDt);   // up to speed, then steady
        EXPECT_NEAR(LastInterval(), g.interval, 0.04) << g.what;
        EXPECT_FLOAT_EQ(volumes.back(), g.volume) << g.what;
        Hold("Vertical", 0);
        Hold("Mouse X", 0);
        if (g.button) Press(g.button, false);
        engine.Run(60, kDt);
    }
    // Crouching while holding sprint too: the crouch rate and volume.
    Press("Crouch", true);
    Press("Sprint", true);
    Hold("Vertical", 1);
    Hold("Mouse X", 1.0f);
    engine.Run(240, kDt);
    EXPECT_NEAR(LastInterval(), 0.7, 0.04);
    EXPECT_FLOAT_EQ(volumes.back(), 0.25f);
    EXPECT_GT(std::count(played.begin(), played.end(), "step"), 10);
}

TEST_F(FootstepTest, JumpAndLandingSoundsAndTheTimerResetOnLanding) {
    engine.Run(5, kDt);
    Press("Jump", true);
    engine.Run(2, kDt);
    Press("Jump", false);
    engine.Run(60, kDt);
    EXPECT_EQ(std::count(played.begin(), played.end(), "jump"), 1);
    EXPECT_EQ(std::count(played.begin(), played.end(), "land"), 1);  // landed at about 3 m/s

    // Walking off the ledge: no jump sound, a landing sound.
    played.clear();
    PlaceAt(controller_test_level::kLedgeTop, 20);
    player->SetTargetLookAngles({180, 0});
    Hold("Vertical", 1);
    engine.Run(90, kDt);
    EXPECT_EQ(std::count(played.begin(), played.end(), "jump"), 0);
    EXPECT_EQ(std::count(played.begin(), played.end(), "land"), 1);
}

TEST_F(FootstepTest, NoAssetNoSoundAndSilentVolumeNeverFails) {
    player->Footstep().SetAsset(nullptr);
    PlaceAt({8.5f, 0, 12}, 10);  // walk a wide circle in the open
    Hold("Vertical", 1);
    Hold("Mouse X", 1.0f);
    engine.Run(120, kDt);
    EXPECT_TRUE(played.empty());

    // Volume 0 with an asset that has no record: no sound and no error.
    auto empty = std::make_shared<FootstepAsset>();
    player->Footstep().SetAsset(empty);
    player->Footstep().SetGlobalVolume(0);
    engine::LogCapture log;
    engine.Run(120, kDt);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(log.CountAt(engine::LogLevel::Error), 0);

    // Audible again: at the next step the missing record is an error, and
    // the step is tried (and fails) again every frame from then on: logged
    // once, counted after that.
    player->Footstep().SetGlobalVolume(1);
    engine.Run(40, kDt);
    ASSERT_EQ(log.Count("Footstep data was not found, are you sure you have any footsteps in your FootstepAsset or "
                        "that you provided an existing footstep data name for the default footsteps?"),
              1);
    EXPECT_GE(engine.HookFailures().Count(log.Lines().back().text), 5);
}

}  // namespace
