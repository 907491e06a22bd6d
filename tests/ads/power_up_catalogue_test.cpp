// A power-up added to the game the way a new one is: one row in the power-up
// catalogue with its reward (and its face). The gameplay interface gives it a
// button beside the others, and a video watched to its end pays its reward.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../bot/bot_fixture.h"
#include "ads/rewarded_controller.h"
#include "items/inventory_system.h"
#include "life/player_life_controller.h"
#include "platform/ads/local_ad_service.h"
#include "platform/render/image.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"

namespace {

// The new power-up: a medical kit for the inventory.
void GiveMedkit(RewardedController& rewards) {
    PlayerLifeController* life = PlayerLifeController::_instance.Get();
    InventorySystem* inventory = InventorySystem::_instance.Get();
    if (life && inventory) inventory->AddItem(life->FirstAidkit);
    rewards.ShowFeedBackText_ADS("ExtraMedkit_Description");
}

const PowerUpKind kExtraMedkit{"Extra Medkit", "powerup_extra_medkit", GiveMedkit, nullptr};

struct CatalogueRow {
    explicit CatalogueRow(const PowerUpKind& kind) : name(kind.name) { RewardedController::AddPowerUp(kind); }
    ~CatalogueRow() { RewardedController::RemovePowerUp(name); }
    std::string_view name;
};

class PowerUpCatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        // Its face: a picture of its own in the sprite library.
        engine::SpriteLibrary::Of(game.engine)
            .Add("powerup_extra_medkit", std::make_shared<engine::Texture>("powerup_extra_medkit", engine::Image(8, 8)));
        ASSERT_TRUE(game.engine.Scenes().Load("The Lobby"));
        game.engine.Run(3);
        ui = game.engine.Find("Gameplay Interface");
        ASSERT_NE(ui, nullptr);
    }

    CatalogueRow row{kExtraMedkit};  // before the level is built
    BotGame game{5};
    engine::SceneObject* ui = nullptr;
};

TEST_F(PowerUpCatalogueTest, OneRowAndItsRewardMakeAPowerUpTheLevelsSell) {
    engine::Engine& engine = game.engine;
    const engine::SpriteLibrary& sprites = engine::SpriteLibrary::Of(engine);
    std::vector<engine::SceneObject*> buttons;
    for (const PowerUpKind& kind : RewardedController::PowerUps()) {
        engine::SceneObject* o = ui->FindChild(std::string(kind.name));
        ASSERT_NE(o, nullptr) << kind.name;
        ASSERT_NE(o->GetComponent<engine::Button>(), nullptr) << kind.name;
        EXPECT_EQ(o->GetComponent<engine::UiImage>()->sprite, kind.picture);
        EXPECT_TRUE(sprites.Find(std::string(kind.picture))) << kind.name << ": no face " << kind.picture;
        buttons.push_back(o);
    }
    ASSERT_EQ(buttons.size(), 6u);
    auto& rewards = *ui->GetComponent<RewardedController>();
    EXPECT_EQ(rewards.radarButton.Get(), buttons[0]->GetComponent<engine::Button>()) << "the rows wire the fields";
    EXPECT_EQ(rewards.flashLightButton.Get(), buttons[2]->GetComponent<engine::Button>());

    // Six in a row, on the narrowest and the widest screen, apart from each
    // other and from the gun in hand and the magazine count below them.
    for (float aspect : {4.0f / 3.0f, 19.5f / 9.0f}) {
        engine::UiScreen::SetSize({720 * aspect, 720});
        engine.Run(1);
        std::vector<engine::ScreenRect> rects;
        for (engine::SceneObject* o : buttons) rects.push_back(o->GetComponent<engine::RectLayout>()->Rect());
        for (const char* other : {"Gun In Hand", "Ammunition", "Creature Life Bar"}) {
            engine::SceneObject* o = ui->FindChild(other);
            ASSERT_NE(o, nullptr) << other;
            rects.push_back(o->GetComponent<engine::RectLayout>()->Rect());
        }
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const engine::ScreenRect& a = rects[i];
            EXPECT_TRUE(a.x >= 0 && a.x + a.width <= 720 * aspect && a.y >= 0) << aspect << ": element " << i;
            for (std::size_t k = i + 1; k < rects.size(); ++k) {
                const engine::ScreenRect& b = rects[k];
                EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
                    << aspect << ": elements " << i << " and " << k << " meet";
            }
        }
    }
    engine::UiScreen::SetSize({1280, 720});

    // Its button asks for a video; only the watched video pays the reward.
    InventorySystem& inventory = *InventorySystem::_instance.Get();
    const auto medkits = [&] {
        return std::count(inventory.inventory.begin(), inventory.inventory.end(),
                          PlayerLifeController::_instance.Get()->FirstAidkit);
    };
    const auto before = medkits();
    engine::LocalAdService& sdk = engine::LocalAdService::Of(engine);
    for (int i = 0; i < 300 && sdk.UnitState("Rewarded_Android") != engine::AdUnitState::Ready; ++i) engine.Run(1);
    buttons[5]->GetComponent<engine::Button>()->Click();
    engine.Run(2);
    ASSERT_FALSE(sdk.Showing().empty()) << "a video is asked for";
    EXPECT_EQ(medkits(), before) << "nothing before the video's end";
    for (int i = 0; i < 1200 && !sdk.Showing().empty(); ++i) engine.Run(1);
    ASSERT_TRUE(sdk.Showing().empty());
    engine.Run(2);
    EXPECT_EQ(medkits(), before + 1) << "the watched video pays its reward";
}

TEST_F(PowerUpCatalogueTest, ARowTakingAnothersNameOrWithoutARewardIsRefused) {
    EXPECT_THROW(RewardedController::AddPowerUp({"Tracker", "x", GiveMedkit, nullptr}), std::invalid_argument);
    EXPECT_THROW(RewardedController::AddPowerUp({"Nothing", "x", nullptr, nullptr}), std::invalid_argument);
    EXPECT_EQ(RewardedController::FindPowerUp("Nothing"), nullptr);
}

}  // namespace
