// Ladders: climbing directions, the pull, jumping off and letting go, leaning
// ladders, the module switch and the climbing sound's record.
#include <gtest/gtest.h>

#include "audio/footstep_asset.h"
#include "audio/footstep_override.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"
#include "platform/physics/layer_mask.h"
#include "platform/scene/layers.h"
#include "audio/extensions.h"
#include "platform/core/debug_lines.h"
#include "player/modules/ladder_module.h"
#include "player_fixture.h"

namespace {

using engine::Vector3;
namespace level = controller_test_level;

class LadderTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        ladder = &playerObject->AddComponent<Kestrum::Modules::LadderModule>();
        ladder->LadderLayerMask = engine::LayerBit(engine::LayerFromName("Ladder"));
        player->AfterFinalMovement.Subscribe([this](Vector3 m) { lastMove = m; });
        engine.Step(kDt);
    }
    // Walks into the ladder in front until the module holds on to it.
    bool ReachLadder(Vector3 foot) {
        PlaceAt(foot, 5);
        Hold("Vertical", 1);
        for (int i = 0; i < 60; ++i) {
            engine.Step(kDt);
            if (ladder->OnLadder()) return true;
        }
        return false;
    }
    Kestrum::Modules::LadderModule* ladder = nullptr;
    Vector3 lastMove{0.0f};
};

TEST_F(LadderTest, IntoClimbsUpAwayClimbsDownAlongMovesSideways) {
    ASSERT_TRUE(ReachLadder(level::kLadderFoot));
    // Grounded at the foot with input straight into it: exactly up, no pull.
    if (player->IsGrounded()) {
        EXPECT_NEAR(lastMove.x, 0, 1e-4f);
        EXPECT_NEAR(lastMove.y, 3.0f, 1e-3f);
    }
    engine.Run(30, kDt);  // up and off the ground: the pull into the ladder joins
    ASSERT_TRUE(ladder->OnLadder());
    EXPECT_NEAR(lastMove.y, 3.0f, 1e-3f);
    EXPECT_NEAR(lastMove.z, 3.0f * 0.75f, 1e-3f);  // the ladder faces -z: pulled toward +z
    const float heightUp = Position().y;
    EXPECT_GT(heightUp, 0.5f);

    Hold("Vertical", -1);  // away: down
    engine.Step(kDt);
    EXPECT_NEAR(lastMove.y, -3.0f, 1e-3f);
    Hold("Vertical", 0);
    Hold("Horizontal", 1);  // along: sideways at the climbing speed
    engine.Step(kDt);
    EXPECT_NEAR(lastMove.x, 3.0f, 1e-3f);
    EXPECT_NEAR(lastMove.y, 0.0f, 1e-3f);
}

TEST_F(LadderTest, JumpKicksOffAlongTheNormalAndTheLetGoImpulseFollows) {
    ASSERT_TRUE(ReachLadder(level::kLadderFoot));
    engine.Run(30, kDt);
    Press("Jump", true);
    engine.Step(kDt);
    Press("Jump", false);
    EXPECT_NEAR(lastMove.z, -3.0f, 1e-3f);  // normal (0, 0, -1) × jump power 3
    EXPECT_NEAR(lastMove.y, 0.0f, 1e-3f);
    Hold("Vertical", 0);
    bool letGo = false;
    for (int i = 0; i < 20 && !letGo; ++i) {
        engine.Step(kDt);
        letGo = !ladder->OnLadder();
    }
    EXPECT_TRUE(letGo);
}

TEST_F(LadderTest, LeaningLaddersAndADisabledModuleAreNotClimbed) {
    EXPECT_FALSE(ReachLadder(level::kLeaningLadderFoot));
    ladder->SetEnabled(false);
    EXPECT_FALSE(ReachLadder(level::kLadderFoot));
    EXPECT_LT(Position().y, 0.1f);
}

TEST_F(LadderTest, AnOverrideNamingAMissingRecordFailsAtTheFirstClimbingSound) {
    auto asset = std::make_shared<Kestrum::FootstepAsset>();
    Kestrum::FootstepAsset::Data d;
    d.name = "Wood";
    d.footstepClips = {engine::AudioClip::Create("rung", std::vector<float>(48, 0.1f), 1, 48000)};
    asset->footsteps = {d};
    asset->defaultFootstepsName = "Wood";
    player->Footstep().SetAsset(asset);
    engine.Find("Ladder")->AddComponent<Kestrum::FootstepOverride>().SetFootstepOverrideName("Rusty Metal");
    engine::LogCapture log;
    ReachLadder(level::kLadderFoot);
    engine.Run(3, kDt);
    EXPECT_GE(log.Count("Footstep data was not found"), 1);
}

TEST(GizmoTest, CapsuleOutlineIsTwoWireSpheresAndFourLines) {
    engine::DebugLines::SetEnabled(true);
    Kestrum::Extensions::GizmosDrawCapsule({0, 1, 0}, 2.0f, 0.5f, 0.5f);
    const auto& lines = engine::DebugLines::Lines();
    ASSERT_EQ(lines.size(), 2u * 3u * 16u + 4u);
    // The side lines join the spheres' extremes: 1 m apart (2 - 2 × 0.5).
    const auto& side = lines.back();
    EXPECT_NEAR(engine::Distance(side.from, side.to), 1.0f, 1e-5f);
    EXPECT_NEAR(side.from.y, 1.5f, 1e-5f);
    engine::DebugLines::SetEnabled(false);
    EXPECT_TRUE(engine::DebugLines::Lines().empty());
}

}  // namespace
