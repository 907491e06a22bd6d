// Stamina: draining while sprinting and moving, the hysteresis at 0 and 0.9.
#include <gtest/gtest.h>

#include "platform/ui/slider.h"
#include "player/modules/stamina_module.h"
#include "player_fixture.h"

namespace {

using Kestrum::Modules::StaminaModule;

class StaminaTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        bar = &engine.CreateObject("Bar").AddComponent<engine::Slider>();
        // Modules are initialised at the Player's start: add it before the first frame.
        stamina = &playerObject->AddComponent<StaminaModule>();
        stamina->sliderStamina = bar;
        engine.Step(kDt);
        ASSERT_FLOAT_EQ(stamina->Stamina(), 1.0f);
    }
    auto& Sprint() { return player->Movement().Sprint(); }
    engine::Slider* bar = nullptr;
    StaminaModule* stamina = nullptr;
};

TEST_F(StaminaTest, SprintingInPlaceRecoversAndSprintMovingDrainsInTenSeconds) {
    stamina->SetStamina(0.5f);
    Press("Sprint", true);
    engine.Run(60, kDt);  // standing still: recovers
    EXPECT_NEAR(stamina->Stamina(), 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(bar->Value(), stamina->Stamina());

    // Sprint in a wide circle in the open (90 degrees a second), so that the
    // walls never stop the run.
    PlaceAt({8.5f, 0, 12});
    stamina->SetStamina(1);
    Hold("Vertical", 1);
    Hold("Mouse X", 1.5f);
    int frames = 0;
    while (stamina->Stamina() > 0 && frames < 1200) {
        engine.Step(kDt);
        ++frames;
    }
    // About 10 s of sprinting (a frame or two to get moving).
    EXPECT_NEAR(frames, 600, 6);
    EXPECT_FALSE(Sprint().AllowSprint());
    EXPECT_FLOAT_EQ(Sprint().SpeedMultiplier(), 1.0f);
}

TEST_F(StaminaTest, AfterExhaustionSprintReturnsOnlyAboveNinetyPercent) {
    Hold("Vertical", 1);
    Press("Sprint", true);
    engine.Run(20, kDt);  // moving and sprinting
    stamina->SetStamina(0.001f);
    engine.Step(kDt);
    ASSERT_FLOAT_EQ(stamina->Stamina(), 0);
    EXPECT_FALSE(Sprint().AllowSprint());
    EXPECT_FLOAT_EQ(Sprint().SpeedMultiplier(), 1.0f);
    // Still moving with the sprint key held: it cannot sprint, so it
    // recovers, and the multiplier comes back at once.
    engine.Step(kDt);
    EXPECT_GT(stamina->Stamina(), 0);
    EXPECT_FLOAT_EQ(Sprint().SpeedMultiplier(), 2.0f);
    EXPECT_FALSE(Sprint().AllowSprint());
    Press("Sprint", false);
    Hold("Vertical", 0);
    while (stamina->Stamina() <= 0.9f) {
        EXPECT_FALSE(Sprint().AllowSprint()) << stamina->Stamina();
        engine.Step(kDt);
    }
    EXPECT_TRUE(Sprint().AllowSprint());  // the first frame above 0.9

    // Tiring from a full bar keeps sprint allowed at the same value.
    stamina->SetStamina(0.5f);
    engine.Step(kDt);
    EXPECT_TRUE(Sprint().AllowSprint());
}

TEST_F(StaminaTest, TheValueStaysInRangeWithLongFrames) {
    stamina->SetStamina(0.95f);
    engine.Step(5.0f);  // capped, still a long frame
    EXPECT_LE(stamina->Stamina(), 1.0f);
    Hold("Vertical", 1);
    Press("Sprint", true);
    stamina->DecayRate = 100;
    engine.Run(5, kDt);
    EXPECT_GE(stamina->Stamina(), 0.0f);
}

}  // namespace
