// The gameplay interface as a level builds it, laid out headless (rects are
// plain data): on a 4:3 tablet, a 16:9 screen and a 19.5:9 phone, with the
// on-screen controls in use, no two controls that a finger can reach share
// any screen px, each stays on the screen and is a thumb's size, and the
// move stick's zone is free of buttons. Also: the gun's picture beside the
// magazine count follows the gun in hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "comfort/comfort_screen.h"
#include "content/interface_pictures.h"
#include "content/weapon_models.h"
#include "content/world/game_setup.h"
#include "game/game_controller.h"
#include "platform/ads/local_ad_service.h"
#include "platform/render/sprite_library.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_image.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace {

using engine::ScreenRect;
using engine::Vector2;

// 720 px high: the interface's reference height, so px are reference px.
constexpr float kHeight = 720;
// ART: touch targets of at least 48 px at 720p.
constexpr float kMinTarget = 48;

struct Control {
    std::string name;
    ScreenRect rect;  // what catches a finger (a touch button: its reach)
    ScreenRect drawn;
};

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const ScreenRect& r, Vector2 screen) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.x && r.y + r.height <= screen.y;
}

ScreenRect Square(Vector2 centre, float half) { return {centre.x - half, centre.y - half, 2 * half, 2 * half}; }

class InterfaceLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        engine::SetDataDirOverride(std::string(testing::TempDir()) + "/layout-" + std::to_string(::getpid()));
        engine::PreferenceStore::ResetShared();
        engine_ = std::make_unique<engine::Engine>();
        SetUpGame(*engine_);
        ASSERT_TRUE(engine_->Scenes().Load("The Lobby"));
        engine_->Run(3);
        ui_ = engine_->Find("Gameplay Interface");
        ASSERT_NE(ui_, nullptr);
    }
    void TearDown() override {
        engine::TouchControls::SetTouchInUse(false);
        engine::UiScreen::SetSize({1280, 720});
        engine_.reset();
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
    }

    // Every visible control under `root`: its buttons, toggles and sliders
    // that can be dragged (a gauge is no control).
    static std::vector<Control> ControlsUnder(const engine::SceneObject& root) {
        std::vector<Control> out;
        std::vector<engine::Selectable*> selectables;
        root.GetComponentsInChildren(selectables);
        for (engine::Selectable* s : selectables) {
            if (!s->IsActiveAndEnabled()) continue;
            if (auto* slider = dynamic_cast<engine::Slider*>(s); slider && !slider->Interactable()) continue;
            const auto* layout = s->Object().GetComponent<engine::RectLayout>();
            if (!layout) continue;
            out.push_back({s->Object().Name(), layout->Rect(), layout->Rect()});
        }
        return out;
    }

    // The interface's controls, the on-screen buttons and the move stick at
    // rest.
    std::vector<Control> Controls() {
        std::vector<Control> out = ControlsUnder(*ui_);
        for (const engine::TouchControls* t : engine::TouchControls::Enabled()) {
            for (std::size_t i = 0; i < t->buttons.size(); ++i)
                out.push_back({"touch " + t->buttons[i].name, Square(t->ButtonCentre(i), t->ButtonReachPx(i)),
                               Square(t->ButtonCentre(i), t->ButtonRadiusPx(i))});
            const ScreenRect stick = Square(t->StickBase(), t->StickRadiusPx());
            out.push_back({"move stick", stick, stick});
        }
        return out;
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::SceneObject* ui_ = nullptr;
};

// Each control on the screen and apart from every other.
void ExpectOnScreenAndApart(const std::vector<Control>& controls, Vector2 screen, const std::string& where) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& a = controls[i];
        EXPECT_TRUE(Inside(a.drawn, screen)) << where << ": " << a.name << " leaves the screen at x " << a.drawn.x;
        for (std::size_t k = i + 1; k < controls.size(); ++k)
            EXPECT_FALSE(Overlap(a.rect, controls[k].rect)) << where << ": " << a.name << " meets " << controls[k].name;
    }
}

TEST_F(InterfaceLayoutTest, NoTwoControlsMeetAtTabletScreenAndPhoneShapes) {
    engine::TouchControls::SetTouchInUse(true);
    ASSERT_EQ(engine::TouchControls::Enabled().size(), 1u) << "the level shows its on-screen controls";
    const engine::TouchControls& touch = *engine::TouchControls::Enabled().front();
    // The gameplay buttons are on-screen buttons of the level, with pictures
    // from the library (sprint alone keeps its symbol).
    const engine::SpriteLibrary& sprites = engine::SpriteLibrary::Of(*engine_);
    std::vector<std::string> names;
    for (const auto& b : touch.buttons) {
        names.push_back(b.name);
        if (b.name != "Sprint") {
            EXPECT_TRUE(sprites.Find(b.sprite)) << b.name << ": no picture " << b.sprite;
        }
    }
    for (const char* wanted : {"Jump", "Crouch Toggle", "Sprint", "Fire", "Reload", "Switch Weapon", "Interact", "Medkit", "Pick Up"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;

    for (float aspect : {4.0f / 3.0f, 16.0f / 9.0f, 19.5f / 9.0f}) {
        const Vector2 screen(kHeight * aspect, kHeight);
        engine::UiScreen::SetSize(screen);
        engine_->Run(1);
        const std::vector<Control> controls = Controls();
        // Six slots, five power-ups, eight on-screen buttons and the stick.
        ASSERT_GE(controls.size(), 20u) << aspect;
        const float moveZoneEnd = touch.Area().x + touch.Area().width * touch.moveZoneWidth;
        ExpectOnScreenAndApart(controls, screen, "aspect " + std::to_string(aspect));
        for (const Control& a : controls) {
            EXPECT_GE(std::min(a.drawn.width, a.drawn.height), kMinTarget) << aspect << ": " << a.name;
            if (a.name.rfind("touch ", 0) == 0) {
                EXPECT_GE(a.rect.x, moveZoneEnd) << aspect << ": " << a.name << " in the move stick's zone";
            }
        }
    }
}

// Everything the interface draws over play at once, with Practice's banner
// at the top right: the slots, the power-ups, the bars, the magazine count
// and the gun in hand, the message lines, the banner and the on-screen
// controls. No two share a px at any screen shape (the tracker marker, which
// follows the creature, and the full-screen layers aside).
TEST_F(InterfaceLayoutTest, NoTwoElementsMeetWithThePracticeBannerAtAnyScreenShape) {
    engine_.reset();
    engine::PreferenceStore::Shared().SetString("Difficulty", "Practice");
    engine_ = std::make_unique<engine::Engine>();
    SetUpGame(*engine_);
    ASSERT_TRUE(engine_->Scenes().Load("The Lobby"));
    engine::LocalAdService& ads = engine::LocalAdService::Of(*engine_);
    for (int i = 0; i < 600 && !ads.BannerVisible(); ++i) engine_->Run(1);
    ASSERT_TRUE(ads.BannerVisible());
    ui_ = engine_->Find("Gameplay Interface");
    engine::TouchControls::SetTouchInUse(true);
    for (float aspect : {4.0f / 3.0f, 16.0f / 9.0f, 19.5f / 9.0f}) {
        const Vector2 screen(kHeight * aspect, kHeight);
        engine::UiScreen::SetSize(screen);
        engine_->Run(1);
        std::vector<Control> elements;
        for (const auto& child : ui_->Children()) {
            const auto* layout = child->GetComponent<engine::RectLayout>();
            if (!child->ActiveSelf() || !layout) continue;
            const std::string& name = child->Name();
            if (name == "Touch Controls" || name == "Blood Overlay" || name == "Tracker Marker" || name == "Captions")
                continue;
            elements.push_back({name, layout->Rect(), layout->Rect()});
        }
        engine::SceneObject* banner = ads.ScreenRoot() ? ads.ScreenRoot()->FindChild("Banner") : nullptr;
        ASSERT_TRUE(banner && banner->ActiveSelf());
        const ScreenRect strip = banner->GetComponent<engine::RectLayout>()->Rect();
        elements.push_back({"practice banner", strip, strip});
        for (const Control& c : Controls())
            if (c.name.rfind("touch ", 0) == 0 || c.name == "move stick") elements.push_back(c);
        ASSERT_GE(elements.size(), 20u);
        ExpectOnScreenAndApart(elements, screen, "aspect " + std::to_string(aspect));
    }
}

TEST_F(InterfaceLayoutTest, TheSettingsPanelAndEveryComfortPageFitTheNarrowestScreen) {
    const Vector2 screen(kHeight * 4 / 3, kHeight);
    engine::UiScreen::SetSize(screen);
    engine::SceneObject* panel = ui_->FindChild("Settings Panel");
    ASSERT_NE(panel, nullptr);
    panel->SetActive(true);
    engine_->Run(1);
    const std::vector<Control> settings = ControlsUnder(*panel);
    EXPECT_GE(settings.size(), 7u);  // sensitivity, three qualities, restart, menu, comfort
    ExpectOnScreenAndApart(settings, screen, "settings");
    auto* comfortScreen = panel->FindChild("Comfort Screen")->GetComponent<comfort::ComfortScreen>();
    comfortScreen->Show();
    for (int page = 0; page < comfort::ComfortScreen::kPageCount; ++page) {
        comfortScreen->ShowPage(page);
        engine_->Run(1);
        const std::vector<Control> controls = ControlsUnder(*comfortScreen->Panel());
        EXPECT_GE(controls.size(), 9u) << page;  // six tabs, back, two rows at least
        ExpectOnScreenAndApart(controls, screen, "comfort page " + std::to_string(page));
    }
}

// An aim point marks the middle of the view, where the shot ray goes, while
// a gun is in hand, on every screen shape; it takes no pointer and keeps
// clear of the use indicator under it. There was none.
TEST_F(InterfaceLayoutTest, AnAimPointMarksTheViewsMiddleWhileAGunIsInHand) {
    engine::SceneObject* aimObject = ui_->FindChild("Aim Point");
    ASSERT_NE(aimObject, nullptr);
    auto* aim = aimObject->GetComponent<engine::UiImage>();
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->sprite, interface_pictures::kAimPoint);
    EXPECT_FALSE(aim->raycastTarget);
    EXPECT_FALSE(aim->Enabled()) << "no gun in hand yet";
    std::vector<WeaponBase*> guns;
    engine_->FindWithTag("Player")->GetComponentsInChildren(guns, true);
    ASSERT_FALSE(guns.empty());
    WeaponManager& weapons = *WeaponManager::_instance.Get();
    weapons.EquipWeapon(guns[0]);
    engine_->Run(1);
    EXPECT_TRUE(aim->Enabled());
    for (const Vector2 screen : {Vector2(960, kHeight), Vector2(1280, kHeight), Vector2(1560, kHeight)}) {
        engine::UiScreen::SetSize(screen);
        engine_->Run(1);
        const ScreenRect r = aimObject->GetComponent<engine::RectLayout>()->Rect();
        EXPECT_NEAR(r.Centre().x, screen.x / 2, 0.5f) << screen.x;
        EXPECT_NEAR(r.Centre().y, screen.y / 2, 0.5f) << screen.x;
        const ScreenRect use = ui_->FindChild("Use Indicator")->GetComponent<engine::RectLayout>()->Rect();
        EXPECT_FALSE(Overlap(r, use)) << screen.x;
    }
    // Not through the panels that stop play (pause, game over, the end).
    GameController::_instance.Get()->PauseGame();
    engine_->Run(1);
    EXPECT_FALSE(aim->Enabled()) << "shown while paused";
    GameController::_instance.Get()->UnPauseGame();
    engine_->Run(1);
    EXPECT_TRUE(aim->Enabled());
    weapons.currentWeapon = nullptr;
    engine_->Run(1);
    EXPECT_FALSE(aim->Enabled()) << "shown with no gun in hand";
}

TEST_F(InterfaceLayoutTest, TheGunsPictureFollowsTheGunInHand) {
    auto* picture = ui_->FindChild("Gun In Hand")->GetComponent<engine::UiImage>();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->Enabled()) << "no gun in hand yet";
    std::vector<WeaponBase*> guns;
    engine_->FindWithTag("Player")->GetComponentsInChildren(guns, true);
    ASSERT_EQ(guns.size(), 1u) << "The Lobby offers one gun";
    WeaponManager& weapons = *WeaponManager::_instance.Get();
    weapons.EquipWeapon(guns[0]);
    engine_->Run(1);
    EXPECT_TRUE(picture->Enabled());
    const std::string first = picture->sprite;
    EXPECT_EQ(first, weapon_models::GunNamed(guns[0]->Object().Name()).picture);
    // A second gun of another kind, as a pick-up adds it: its own picture.
    const weapon_models::GunKind& second =
        weapon_models::GunNamed(guns[0]->Object().Name() == "Shotgun" ? "Mp5" : "Shotgun");
    weapons.EquipWeapon(&weapon_models::BuildGun(weapons.Object(), second, nullptr));
    engine_->Run(1);
    EXPECT_EQ(picture->sprite, second.picture);
    EXPECT_NE(picture->sprite, first);
    weapons.SwitchWeapon();
    engine_->Run(1);
    EXPECT_EQ(picture->sprite, first);
}

}  // namespace
