// The player's life: the colour and overlay bands over a run of blows down to
// the game over, and the medical kit and reward heals.
#include <gtest/gtest.h>

#include <string>

#include "../items/inventory_fixture.h"
#include "game/game_controller.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_synth.h"
#include "platform/scene/engine.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"

namespace {

using engine::Vector4;
// A life controller is wired to a bar, a blood overlay, a game over panel and two sounds, and the
// tests strike or heal the player and read all of these back. The tints are compared exactly,
// while the overlay is compared with a small tolerance once its fade has had time to end. The
// inventory row supplies the medical kits, so a heal can be followed from the slot's amount to the
// bar.
const Vector4 kGreen(0, 1, 0, 1), kYellow(1, 1, 0, 1), kRed(1, 0, 0, 1);

class LifeTest : public testing::Test {
protected:
    void SetUp() override {
        creature = &engine.CreateObject("Creature");
        // The creature is there to show a pause: the game controller switches it off, and a test
        // can read that.
        engine.CreateObject("Game").AddComponent<GameController>().gorvane = creature;

        engine::SceneObject& bar = engine.CreateObject("Life Bar");
        engine::SceneObject& fill = bar.CreateChild("Fill");
        fill.AddComponent<engine::RectLayout>();
        fillImage = &fill.AddComponent<engine::UiImage>();
        // White is none of the band colours, so a green bar can only have been set by the
        // controller.
        fillImage->colour = Vector4(1);
        slider = &bar.AddComponent<engine::Slider>();
        slider->fillRect = fill.GetComponent<engine::RectLayout>();

        engine::SceneObject& blood = engine.CreateObject("Blood");
        // Starts switched off, so that the first test can see the controller turn it on, fully
        // clear.
        blood.SetActive(false);
        panel = &engine.CreateObject("Game Over");
        panel->SetActive(false);

        engine::SceneObject& o = engine.CreateObject("Life");
        life = &o.AddComponent<PlayerLifeController>();
        life->maxLife = 100;
        life->lifeSlider = slider;
        life->bloodScreen = &blood.AddComponent<engine::UiImage>();
        life->gameOverPanel = panel;
        // Must be the same pointer that the tests put into the inventory, since kinds are told
        // apart by pointer.
        life->FirstAidkit = kit;
        life->medkitAudioS = &Sound(o, "Heal Sound");
        life->playerDamageAudioS = &Sound(o, "Hurt Sound");
        // The first step comes after all fields are set, so that the controller starts with its
        // references in place.
        engine.Step(kDt);
    }
    engine::AudioSource& Sound(engine::SceneObject& parent, const char* name) {
        auto& s = parent.CreateChild(name).AddComponent<engine::AudioSource>();
        s.playOnAwake = false;
        s.clip = engine::AudioSynth::Tone(name, {});
        return s;
    }
    // Long enough for the overlay's 0.5 s fade.
    void Settle() { engine.Run(40, kDt); }
    float Overlay() const { return life->bloodScreen->FadeAlpha(); }
    // Also stops the sound, so that the next call reports only a sound started since. Some tests
    // call it just for that.
    bool Played(const engine::Ref<engine::AudioSource>& s) const {
        bool playing = s->IsPlaying();
        s->Stop();
        return playing;
    }

    static constexpr float kDt = 1.0f / 60;
    engine::Engine engine;
    std::shared_ptr<Item> kit = MakeKind("First Aid Kit", true, 1);
    InventoryRow row{engine};
    engine::SceneObject* creature = nullptr;
    engine::SceneObject* panel = nullptr;
    engine::Slider* slider = nullptr;
    engine::UiImage* fillImage = nullptr;
    PlayerLifeController* life = nullptr;
};

TEST_F(LifeTest, StartsFullGreenAndClear) {
    EXPECT_EQ(life->currentLife, 100);
    EXPECT_EQ(slider->maxValue, 100);
    EXPECT_EQ(slider->Value(), 100);
    EXPECT_EQ(fillImage->colour, kGreen);
    EXPECT_TRUE(life->bloodScreen->Object().ActiveSelf());
    EXPECT_EQ(Overlay(), 0);
}

TEST_F(LifeTest, BlowsOfFifteenWalkTheBandsDownToTheGameOver) {
    // The overlay's fade ignores the time scale: freeze game time to show it.
    engine.MutableTime().timeScale = 0;
    struct Band {
        float life;
        Vector4 colour;
        float overlay;
    } bands[] = {
        {85, kGreen, 0}, {70, kYellow, 0.15f}, {55, kYellow, 0.15f}, {40, kYellow, 0.15f},
        {25, kRed, 1},   {10, kRed, 1},        {0, kRed, 1},
    };
    // At 85 the bar is still green because that band leaves the colour alone, and it was green at
    // full life. The last blow would take 10 to -5, so the life stops at 0.
    for (const Band& b : bands) {
        SCOPED_TRACE("life " + std::to_string(b.life));
        // Read before each blow, so the panel must still be hidden at 10 and may appear only with
        // the seventh blow.
        EXPECT_FALSE(panel->ActiveSelf());
        life->SetDamage(15);
        EXPECT_TRUE(Played(life->playerDamageAudioS)) << "the hurt sound plays on every blow, the last included";
        Settle();
        EXPECT_EQ(life->currentLife, b.life);
        EXPECT_EQ(slider->Value(), b.life);
        EXPECT_EQ(fillImage->colour, b.colour);
        EXPECT_NEAR(Overlay(), b.overlay, 1e-5f);
    }
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(creature->ActiveSelf()) << "the game is paused";
}

TEST_F(LifeTest, ABlowBeyondTheRemainingLifeStopsAtZero) {
    life->SetDamage(35);
    // 65 is left at this point, and 65 less 80 would be -15.
    life->SetDamage(80);
    EXPECT_EQ(life->currentLife, 0);
    EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(LifeTest, KitsHealFiftyUpToTheMaximumAndAreSpentEvenAtFullLife) {
    row.inventory->AddItem(kit);
    row.inventory->AddItem(kit);
    row.inventory->AddItem(kit);

    life->SetDamage(60);  // 40: yellow
    Played(life->playerDamageAudioS);
    // 40 and 50 make 90, and one of the three kits is used up. Coming from below, 90 keeps the
    // yellow, just as 85 kept the green on the way down.
    life->Medkit_RestoreLife();
    EXPECT_TRUE(Played(life->medkitAudioS));
    Settle();
    EXPECT_EQ(life->currentLife, 90);
    EXPECT_EQ(fillImage->colour, kYellow) << "90 lies in the unchanged band";
    EXPECT_NEAR(Overlay(), 0.15f, 1e-5f);
    EXPECT_EQ(row.Slot(0).amount, 2);

    life->SetDamage(10);  // 80
    // 80 and 50 would make 130, so the life is capped at 100, where green and a clear overlay
    // return.
    life->Medkit_RestoreLife();
    Settle();
    EXPECT_EQ(life->currentLife, 100);
    EXPECT_EQ(fillImage->colour, kGreen);
    EXPECT_NEAR(Overlay(), 0, 1e-5f);

    life->Medkit_RestoreLife();  // at full life: the last kit goes anyway
    EXPECT_EQ(life->currentLife, 100);
    EXPECT_FALSE(row.inventory->Contains(kit));
    // Silences the last kit's sound, or the check after the failed heal below would hear it.
    Played(life->medkitAudioS);

    life->SetDamage(50);
    life->Medkit_RestoreLife();  // none left: nothing at all
    EXPECT_EQ(life->currentLife, 50);
    EXPECT_FALSE(Played(life->medkitAudioS));

    // The reward needs no kit: with none left it still lifts the life from 50 to 100, with the
    // same sound as a kit.
    life->Reward_RestoreLife();
    EXPECT_EQ(life->currentLife, 100);
    EXPECT_EQ(slider->Value(), 100);
    EXPECT_TRUE(Played(life->medkitAudioS));
}

}  // namespace
