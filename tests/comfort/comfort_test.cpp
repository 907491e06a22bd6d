// The comfort options through the game's own set-up: bindings that survive a
// restart and name their conflicts, look preferences reaching the player's
// look step, volumes on the mixer groups, captions of the creature's roar,
// the view settings on the player, and losing focus pausing the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "allocation_counter.h"
#include "comfort/captions.h"
#include "../support/device_events.h"
#include "comfort/comfort_options.h"
#include "comfort/comfort_rig.h"
#include "comfort/comfort_screen.h"
#include "comfort_fixture.h"
#include "../platform/render/gl_test_support.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_sounds.h"
#include "life/player_life_controller.h"
#include "localization/localization_controller.h"
#include "platform/app/application.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/render/camera.h"
#include "platform/render/display_settings.h"
#include "platform/render/input_devices.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_text.h"
#include "player/modules/bob_module.h"
#include "player/player.h"

namespace {

using comfort::ComfortOptions;
using comfort::ComfortSettings;
using engine::BindingDevice;
using engine::BindingSlot;
using engine::GamepadButton;
using engine::KeyCode;

class ComfortTest : public ComfortFixture {
protected:
    ComfortOptions& Options() { return ComfortOptions::Of(Game()); }
    engine::InputManager& Input() { return engine::InputManager::Of(Game()); }
    Kestrum::Player& Player() { return *Game().FindWithTag("Player")->GetComponent<Kestrum::Player>(); }
    void Change(void (*edit)(ComfortSettings&)) {
        ComfortSettings s = Options().Settings();
        edit(s);
        Options().Set(s);
    }
    // A level with captions on and the creature's own decisions off, so that
    // only the sounds the test plays are heard.
    GorvaneAI* CaptionedLevel() {
        LoadLevel();
        Change([](ComfortSettings& s) { s.captions = true; });
        GorvaneAI* creature = GorvaneAI::_instance.Get();
        if (creature) creature->SetEnabled(false);
        return creature;
    }
    // The gameplay settings' comfort screen, opened.
    comfort::ComfortScreen& OpenScreen() {
        engine::SceneObject* panel = Interface("Settings Panel");
        EXPECT_NE(panel, nullptr);
        panel->SetActive(true);
        auto* screen = panel->FindChild("Comfort Screen")->GetComponent<comfort::ComfortScreen>();
        screen->Show();
        return *screen;
    }
    // A press and a release of a pad button, a frame each.
    void Pad(GamepadButton b) {
        Input().ReportGamepadButton(b, true);
        Frames(1);
        Input().ReportGamepadButton(b, false);
        Frames(1);
    }
    int SlotIndex(const BindingSlot& wanted) {
        const auto slots = Options().Slots();
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].action == wanted.action && slots[i].side == wanted.side && slots[i].device == wanted.device)
                return int(i);
        ADD_FAILURE() << "no slot " << wanted.action;
        return -1;
    }
};

const BindingSlot kJumpKey{"Jump", 0, BindingDevice::Keyboard};
const BindingSlot kJumpPad{"Jump", 0, BindingDevice::Gamepad};
const BindingSlot kLeftKey{"Horizontal", -1, BindingDevice::Keyboard};

TEST_F(ComfortTest, BindingsAreStoredAndAppliedAfterARestart) {
    Options().Rebind(kJumpKey, int(KeyCode::K));
    Options().Rebind(kJumpPad, int(GamepadButton::X));
    Options().Rebind(kLeftKey, int(KeyCode::J));
    Restart();

    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::K));
    EXPECT_EQ(Input().BoundTo(kJumpPad), int(GamepadButton::X));
    EXPECT_EQ(Input().BoundTo(kLeftKey), int(KeyCode::J));
    // The new key jumps, the old one no longer does; the moved key steers.
    Input().ReportKey(KeyCode::Space, true);
    Frames(1);
    EXPECT_FALSE(Input().GetButton("Jump"));
    Input().ReportKey(KeyCode::K, true);
    Input().ReportKey(KeyCode::J, true);
    Frames(1);
    EXPECT_TRUE(Input().GetButton("Jump"));
    EXPECT_LT(Input().GetAxisRaw("Horizontal"), 0);
}

TEST_F(ComfortTest, DamagedStoredBindingsAreSkippedLineByLine) {
    engine::PreferenceStore::Shared().SetString(
        "Comfort.Bindings",
        "Jump\t0\tkey\t107\nNo Such Action\t0\tkey\t5\nJump\t0\tpad\tlots\nReload\t0\tkey\t99999\nFire\t0\tkey\n");
    Restart();
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::K));
    EXPECT_EQ(Input().BoundTo(kJumpPad), int(GamepadButton::A));
    EXPECT_EQ(Input().BoundTo({"Reload", 0, BindingDevice::Keyboard}), int(KeyCode::R));
    EXPECT_EQ(Input().BoundTo({"Fire", 0, BindingDevice::Keyboard}), int(KeyCode::Mouse0));
}

TEST_F(ComfortTest, PressToBindTakesTheNextPressAndNamesTheOtherControlUsingIt) {
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    struct Case {
        BindingSlot slot;
        bool pad;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {kJumpKey, false, int(KeyCode::R), "Also used by: Reload"},
        {kJumpKey, false, int(KeyCode::W), "Also used by: Move forward"},
        {kJumpPad, true, int(GamepadButton::Y), "Also used by: Pick up"},
        {kJumpKey, false, int(KeyCode::Z), ""},
    };
    for (const Case& c : cases) {
        screen.BeginRebind(SlotIndex(c.slot));
        EXPECT_TRUE(screen.Waiting());
        Frames(1);  // nothing pressed yet: still waiting
        EXPECT_TRUE(screen.Waiting());
        if (c.pad) Input().ReportGamepadButton(GamepadButton(c.code), true);
        else Input().ReportKey(KeyCode(c.code), true);
        Frames(1);
        EXPECT_FALSE(screen.Waiting());
        EXPECT_EQ(Input().BoundTo(c.slot), c.code);
        EXPECT_EQ(screen.ConflictText(), c.message) << c.code;
        if (c.pad) Input().ReportGamepadButton(GamepadButton(c.code), false);
        else Input().ReportKey(KeyCode(c.code), false);
        Frames(1);
    }
    // A quick click on the slot (press and release before the next frame,
    // as a touchpad's tap comes) chose it: it is not taken as the answer.
    Input().ReportKey(KeyCode::Mouse0, true);
    Input().ReportKey(KeyCode::Mouse0, false);
    screen.BeginRebind(SlotIndex(kJumpKey));
    Frames(2);
    EXPECT_TRUE(screen.Waiting()) << "the click that chose the slot was taken as its key";
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::Z));
    Input().ReportKey(KeyCode::Mouse0, true);  // a click later is an answer
    Frames(1);
    Input().ReportKey(KeyCode::Mouse0, false);
    EXPECT_FALSE(screen.Waiting());
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::Mouse0));
    screen.BeginRebind(SlotIndex(kJumpKey));
    Frames(1);
    Input().ReportKey(KeyCode::Z, true);
    Frames(1);
    Input().ReportKey(KeyCode::Z, false);
    Frames(1);

    // Escape gives up and keeps the binding.
    screen.BeginRebind(SlotIndex(kJumpKey));
    Frames(1);
    Input().ReportKey(KeyCode::Escape, true);
    Frames(1);
    EXPECT_FALSE(screen.Waiting());
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::Z));
}

TEST_F(ComfortTest, InvertedLookAndTheThreeSensitivitiesReachTheLookStep) {
    LoadLevel();
    auto* touch = Interface("Touch Controls")->GetComponent<engine::TouchControls>();
    ASSERT_NE(touch, nullptr);
    // One frame of each device's look input: the change of the player's
    // target angles (yaw, pitch) it makes.
    auto turn = [&](int device) {
        const engine::Vector2 before = Player().TargetLookAngles();
        if (device == 0) Input().ReportMouseMotion(10, 10);
        if (device == 1) {
            Input().ReportGamepadAxis(engine::GamepadAxis::RightX, 0.6f);
            Input().ReportGamepadAxis(engine::GamepadAxis::RightY, -0.6f);  // stick up
        }
        if (device == 2) {
            engine::TouchControls::SetTouchInUse(true);  // as the window's devices report a touch
            // The look area, above the thumb's buttons.
            const engine::Vector2 at = engine::UiScreen::Size() * engine::Vector2(0.75f, 0.7f);
            EXPECT_TRUE(touch->FingerDown(7, at));
            touch->FingerMove(7, at + engine::Vector2(30, 30));
        }
        Frames(1);
        Input().ReportGamepadAxis(engine::GamepadAxis::RightX, 0);
        Input().ReportGamepadAxis(engine::GamepadAxis::RightY, 0);
        if (device == 2) touch->FingerUp(7);
        engine::TouchControls::SetTouchInUse(false);
        // The on-screen controls write their drag after the player's step:
        // it turns the view in the next frame.
        Frames(3);
        return Player().TargetLookAngles() - before;
    };
    engine::Vector2 plain[3];
    for (int d = 0; d < 3; ++d) {
        plain[d] = turn(d);
        EXPECT_GT(plain[d].x, 0.1f) << d;
        EXPECT_GT(plain[d].y, 0.1f) << d;  // up looks up
    }

    Options().SetMouseSensitivity(0.5f);
    Change([](ComfortSettings& s) {
        s.invertY = true;
        s.gamepadLook = 2;
        s.touchLook = 3;
    });
    Frames(1);
    EXPECT_FLOAT_EQ(Player().Controls().MouseSensitivity(), 0.5f);
    EXPECT_FLOAT_EQ(engine::PreferenceStore::Shared().GetFloat("Sensitivity"), 0.5f);
    // The player's own sensitivity scales every device; the gamepad's and
    // the touch gains scale their own source; pitch is turned round.
    const float gain[3] = {0.5f, 0.5f * 2, 0.5f * 3};
    for (int d = 0; d < 3; ++d) {
        const engine::Vector2 now = turn(d);
        EXPECT_NEAR(now.x, plain[d].x * gain[d], 1e-3f) << d;
        EXPECT_NEAR(now.y, -plain[d].y * gain[d], 1e-3f) << d;
    }
}

TEST_F(ComfortTest, VolumesScaleTheMixerGroupsAndComeBackAfterARestart) {
    Change([](ComfortSettings& s) {
        s.masterVolume = 0.5f;
        s.effectsVolume = 0.4f;
        s.musicVolume = 0.8f;
        s.interfaceVolume = 0.25f;
    });
    auto gains = [&] {
        engine::AudioSystem& audio = engine::AudioSystem::Of(Game());
        return std::array<float, 4>{audio.Master().Gain(), audio.FindGroup("Effects")->Gain(),
                                    audio.FindGroup("Music")->Gain(), audio.FindGroup("Interface")->Gain()};
    };
    const std::array<float, 4> expected{0.5f, 0.2f, 0.4f, 0.125f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gains()[i], expected[i]) << i;

    // A source that names no group plays as an effect.
    engine::SceneObject& o = Game().CreateObject("Source");
    auto& source = o.AddComponent<engine::AudioSource>();
    source.volume = 0.5f;
    EXPECT_FLOAT_EQ(engine::AudioSystem::Of(Game()).ParamsFor(source).gain, 0.5f * 0.2f);

    Change([](ComfortSettings& s) { s.mute = true; });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gains()[i], 0.0f) << i;

    Restart();
    EXPECT_EQ(gains()[0], 0.0f);  // still muted
    Change([](ComfortSettings& s) { s.mute = false; });
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(gains()[i], expected[i]) << i;
}

// The sound page's "Headphones (3D)" row steps Automatic, Off, On; the audio
// output follows at once and the choice comes back after a restart.
TEST_F(ComfortTest, TheHeadphonesChoiceReachesTheAudioAndComesBackAfterARestart) {
    auto& audio = engine::AudioSystem::Of(Game());
    EXPECT_EQ(audio.GetHeadphoneMode(), engine::HeadphoneMode::Automatic) << "by default";
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    engine::SceneObject* page = nullptr;  // the page, not its tab of the same name
    for (const auto& child : screen.Panel()->Children())
        if (child->Name() == "Sound" && !child->GetComponent<engine::Button>()) page = child.get();
    ASSERT_NE(page, nullptr);
    engine::SceneObject* row = nullptr;
    for (const auto& child : page->Children())
        if (child->Name() == "Name" && child->GetComponent<engine::UiText>()->Text() == "Headphones (3D)")
            row = child.get();
    ASSERT_NE(row, nullptr) << "no Headphones (3D) row";
    std::vector<engine::Button*> choices;
    page->GetComponentsInChildren<engine::Button>(choices);
    engine::Button* headphones = choices.back();  // the last row
    auto shown = [&] { return headphones->Object().FindChild("Label")->GetComponent<engine::UiText>()->Text(); };
    EXPECT_EQ(shown(), "Automatic");
    headphones->Click();
    EXPECT_EQ(shown(), "Off");
    EXPECT_EQ(audio.GetHeadphoneMode(), engine::HeadphoneMode::Off);
    headphones->Click();
    EXPECT_EQ(shown(), "On");
    EXPECT_EQ(audio.GetHeadphoneMode(), engine::HeadphoneMode::On);
    EXPECT_EQ(engine::PreferenceStore::Shared().GetFloat("Comfort.Headphones"), 2.0f);

    Restart();
    EXPECT_EQ(engine::AudioSystem::Of(Game()).GetHeadphoneMode(), engine::HeadphoneMode::On);
}

// Each row of the sound, view, controls and captions pages changes its own
// setting and nothing else, and shows the new value: a slider moved to
// `value`, a choice or a switch clicked once (the display page has its own
// test below).
TEST_F(ComfortTest, EveryRowChangesItsOwnSettingAndShowsIt) {
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    struct Row {
        int page;
        float value;  // a slider's; ignored for a choice
        void (*edit)(ComfortSettings&);
        const char* shown;
    };
    const Row rows[] = {
        {0, 0.5f, [](ComfortSettings& s) { s.masterVolume = 0.5f; }, "50%"},
        {0, 0.25f, [](ComfortSettings& s) { s.effectsVolume = 0.25f; }, "25%"},
        {0, 0.75f, [](ComfortSettings& s) { s.musicVolume = 0.75f; }, "75%"},
        {0, 0.4f, [](ComfortSettings& s) { s.interfaceVolume = 0.4f; }, "40%"},
        {0, 0, [](ComfortSettings& s) { s.mute = true; }, "On"},
        {0, 0, [](ComfortSettings& s) { s.headphones = 1; }, "Off"},
        {1, 90, [](ComfortSettings& s) { s.fieldOfView = 90; }, "90°"},
        {1, 0, [](ComfortSettings& s) { s.headBob = false; }, "Off"},
        {1, 1.5f, [](ComfortSettings& s) { s.brightness = 1.5f; }, "1.5"},
        {2, 2.5f, nullptr, "2.5"},  // the mouse's: the game's own stored sensitivity
        {2, 3.5f, [](ComfortSettings& s) { s.gamepadLook = 3.5f; }, "3.5"},
        {2, 0.5f, [](ComfortSettings& s) { s.touchLook = 0.5f; }, "0.5"},
        {2, 0, [](ComfortSettings& s) { s.invertY = true; }, "On"},
        {2, 0, [](ComfortSettings& s) { s.sprintToggle = true; }, "Toggle"},
        {2, 0, [](ComfortSettings& s) { s.crouchMode = 0; }, "Hold"},
        {4, 0, [](ComfortSettings& s) { s.captions = true; }, "On"},
        {4, 0, [](ComfortSettings& s) { s.captionSize = 2; }, "Large"},
        {4, 0, [](ComfortSettings& s) { s.captionBackground = false; }, "Off"},
    };
    const char* const pageNames[] = {"Sound", "View", "Controls", "Keys", "Captions"};
    std::vector<int> nextRow(std::size(pageNames), 0);
    for (const Row& row : rows) {
        screen.ShowPage(row.page);
        engine::SceneObject* page = nullptr;  // the page, not its tab of the same name
        for (const auto& child : screen.Panel()->Children())
            if (child->Name() == pageNames[row.page] && !child->GetComponent<engine::Button>()) page = child.get();
        ASSERT_NE(page, nullptr) << pageNames[row.page];
        // The page's controls in their rows' order; a slider's value is the
        // text just after it.
        std::vector<engine::SceneObject*> controls;
        const auto& children = page->Children();
        for (const auto& child : children)
            if (child->Name() == "Slider" || child->Name() == "Choice") controls.push_back(child.get());
        const int index = nextRow[std::size_t(row.page)]++;
        ASSERT_LT(index, int(controls.size())) << pageNames[row.page];
        engine::SceneObject& control = *controls[std::size_t(index)];
        const std::string where = std::string(pageNames[row.page]) + " row " + std::to_string(index);

        const ComfortSettings before = Options().Settings();
        const float mouseBefore = ComfortOptions::MouseSensitivity();
        const engine::UiText* text = nullptr;
        if (auto* slider = control.GetComponent<engine::Slider>()) {
            slider->SetValue(row.value);
            for (std::size_t i = 0; i + 1 < children.size(); ++i)
                if (children[i].get() == &control) text = children[i + 1]->GetComponent<engine::UiText>();
        } else {
            control.GetComponent<engine::Button>()->Click();
            text = control.FindChild("Label")->GetComponent<engine::UiText>();
        }
        ComfortSettings expected = before;
        if (row.edit) {
            row.edit(expected);
            EXPECT_EQ(ComfortOptions::MouseSensitivity(), mouseBefore) << where;
        } else {
            EXPECT_FLOAT_EQ(ComfortOptions::MouseSensitivity(), row.value) << where;
        }
        EXPECT_TRUE(Options().Settings() == expected) << where << " changed another setting or not its own";
        ASSERT_NE(text, nullptr) << where;
        EXPECT_EQ(text->Text(), row.shown) << where;
    }
    // Every row of those pages is in the table.
    for (int p : {0, 1, 2, 4}) {
        screen.ShowPage(p);
        std::vector<engine::Selectable*> all;
        for (const auto& child : screen.Panel()->Children())
            if (child->Name() == pageNames[p] && !child->GetComponent<engine::Button>())
                child->GetComponentsInChildren<engine::Selectable>(all);
        EXPECT_EQ(int(all.size()), nextRow[std::size_t(p)]) << pageNames[p];
    }
}

// The display page opens from the main menu's comfort screen and from the
// settings panel's, with the keyboard, the gamepad, the mouse and a finger
// (each through the window's input devices, as in a window).
TEST_F(ComfortTest, TheDisplayPageOpensFromTheMenuAndTheSettingsWithEveryDevice) {
    using T = engine::DeviceEvent::Type;
    DeviceEvents events(Game());
    const engine::Vector2 screen = events.Screen();
    const auto send = [&](T type, int code = 0, engine::Vector2 at = {}) { events.Send(type, code, at); };
    // Where an element's centre is in window units (top-left origin); a
    // finger's units are 0..1 of the window.
    const auto windowPoint = [&](const engine::SceneObject& o) { return events.WindowPoint(o); };
    auto page = [](comfort::ComfortScreen& s, const char* name) -> engine::SceneObject* {
        for (const auto& child : s.Panel()->Children())
            if (child->Name() == name && !child->GetComponent<engine::Button>()) return child.get();
        return nullptr;
    };
    constexpr int kDown = 0x40000000 | 81, kRight = 0x40000000 | 79, kReturn = 13;  // SDL keycodes
    constexpr int kPadA = 0, kPadDown = 12, kPadRight = 14;                          // SDL pad buttons
    // Moves the focus down to the top row (the tabs), along it to the Display
    // tab, and uses it.
    auto byFocus = [&](comfort::ComfortScreen& s, T press, T release, int down, int right, int use) {
        auto* tab = s.Panel()->FindChild("Display")->GetComponent<engine::Button>();
        send(press, down);
        send(release, down);
        for (int i = 0; i < 10 && !tab->Focused(); ++i) {
            send(press, right);
            send(release, right);
        }
        EXPECT_TRUE(tab->Focused());
        send(press, use);
        send(release, use);
    };
    struct Way {
        const char* device;
        std::function<void(comfort::ComfortScreen&)> open;
    };
    const Way ways[] = {
        {"keyboard", [&](comfort::ComfortScreen& s) { byFocus(s, T::KeyDown, T::KeyUp, kDown, kRight, kReturn); }},
        {"gamepad", [&](comfort::ComfortScreen& s) { byFocus(s, T::PadDown, T::PadUp, kPadDown, kPadRight, kPadA); }},
        {"mouse",
         [&](comfort::ComfortScreen& s) {
             const engine::Vector2 at = windowPoint(*s.Panel()->FindChild("Display"));
             send(T::MouseMotion, 0, at);
             send(T::MouseDown, 1, at);
             send(T::MouseUp, 1, at);
         }},
        {"touch",
         [&](comfort::ComfortScreen& s) {
             const engine::Vector2 at = windowPoint(*s.Panel()->FindChild("Display")) / screen;
             send(T::FingerDown, 0, at);
             send(T::FingerUp, 0, at);
         }},
    };
    auto check = [&](comfort::ComfortScreen& s, const std::string& where) {
        for (const Way& way : ways) {
            SCOPED_TRACE(where + ", " + way.device);
            s.Hide();
            s.Show();
            s.ShowPage(0);
            ASSERT_FALSE(page(s, "Display")->ActiveSelf());
            way.open(s);
            EXPECT_TRUE(page(s, "Display")->ActiveSelf());
            EXPECT_FALSE(page(s, "Sound")->ActiveSelf());
        }
    };

    ASSERT_TRUE(Game().Scenes().Load("MainMenu"));
    Frames(2);
    Game().Find("Menu/Main Panel/Options")->GetComponent<engine::Button>()->Click();
    Game().Find("Menu/Options Panel/Comfort")->GetComponent<engine::Button>()->Click();
    Frames(1);
    check(*Game().Find("Menu/Options Panel/Comfort Screen")->GetComponent<comfort::ComfortScreen>(), "main menu");
    LoadLevel();
    send(T::KeyDown, 27);  // Escape pauses: the settings panel, the cursor free
    send(T::KeyUp, 27);
    ASSERT_TRUE(Interface("Settings Panel")->ActiveSelf());
    check(OpenScreen(), "settings panel");
}

// The display page's rows store their values and hand them to the renderer
// at once; a restart applies them again; the window's place and size are
// kept as stored.
TEST_F(ComfortTest, TheDisplaySettingsAreStoredAppliedAndComeBackAfterARestart) {
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    screen.ShowPage(5);
    engine::SceneObject* display = nullptr;
    for (const auto& child : screen.Panel()->Children())
        if (child->Name() == "Display" && !child->GetComponent<engine::Button>()) display = child.get();
    ASSERT_NE(display, nullptr);
    std::vector<engine::Button*> rows;  // mode, resolution, vsync, cap, counter
    display->GetComponentsInChildren<engine::Button>(rows);
    ASSERT_EQ(rows.size(), 5u);
    auto shown = [](engine::Button* b) { return b->Object().FindChild("Label")->GetComponent<engine::UiText>()->Text(); };
    EXPECT_EQ(shown(rows[0]), "Windowed");
    EXPECT_EQ(shown(rows[1]), "—") << "no window, no modes";
    EXPECT_EQ(shown(rows[2]), "On");
    EXPECT_EQ(shown(rows[3]), "Unlimited");
    EXPECT_EQ(shown(rows[4]), "Off");

    rows[0]->Click();  // fullscreen
    rows[0]->Click();  // borderless
    rows[2]->Click();  // vsync off
    rows[3]->Click();  // 30
    rows[3]->Click();  // 60
    rows[4]->Click();  // the counter on
    auto* scale = display->GetComponentInChildren<engine::Slider>();
    ASSERT_NE(scale, nullptr);
    scale->SetValue(0.75f);
    EXPECT_EQ(shown(rows[0]), "Borderless fullscreen");
    EXPECT_EQ(shown(rows[3]), "60");
    auto expectChosen = [](const engine::DisplaySettings& d) {
        EXPECT_EQ(d.mode, engine::WindowMode::Borderless);
        EXPECT_FALSE(d.vsync);
        EXPECT_EQ(d.frameCap, 60);
        EXPECT_TRUE(d.frameCounter);
        EXPECT_FLOAT_EQ(d.renderScale, 0.75f);
    };
    expectChosen(engine::Renderer::Display());

    engine::PreferenceStore::Shared().SetFloat("Display.WindowX", 40);
    engine::PreferenceStore::Shared().SetFloat("Display.WindowY", 30);
    engine::PreferenceStore::Shared().SetFloat("Display.Width", 1024);
    engine::PreferenceStore::Shared().SetFloat("Display.Height", 600);
    engine::Renderer::SetDisplay({});
    Restart();
    const engine::DisplaySettings& again = engine::Renderer::Display();
    expectChosen(again);
    EXPECT_EQ(again.x, 40);
    EXPECT_EQ(again.y, 30);
    EXPECT_EQ(again.width, 1024);
    EXPECT_EQ(again.height, 600);

    // Damaged stored values fall back: a cap that is not offered, a size
    // too small to play in, a scale past its range.
    engine::PreferenceStore::Shared().SetFloat("Display.FrameCap", 75);
    engine::PreferenceStore::Shared().SetFloat("Display.Width", 20);
    engine::PreferenceStore::Shared().SetFloat("Display.RenderScale", 3);
    const ComfortSettings damaged = ComfortSettings::Load(engine::PreferenceStore::Shared());
    EXPECT_EQ(damaged.frameCap, 0);
    EXPECT_EQ(damaged.resolutionWidth, 0);
    EXPECT_EQ(damaged.resolutionHeight, 0);
    EXPECT_EQ(damaged.renderScale, 1.0f);
    engine::Renderer::SetDisplay({});
}

// F11 in a real (offscreen) window goes through the display setting: the
// window switches, the mode is stored, the display page shows it, and it
// comes back at the next start. From either fullscreen it goes to a window.
TEST_F(ComfortTest, F11SwitchesTheStoredWindowModeThatTheDisplayPageShows) {
    std::string error;
    auto window = engine::testing_support::OpenOffscreenWindow(engine::GraphicsApi::DesktopGl, 160, 120, &error);
    if (!window) GTEST_SKIP() << "no GL context can be created here: " << error;
    Game().AddService(std::make_unique<engine::Renderer>(Game(), *window));
    LoadLevel();
    auto stored = [] { return int(engine::PreferenceStore::Shared().GetFloat("Display.WindowMode")); };
    ASSERT_EQ(window->Mode(), engine::WindowMode::Windowed);

    window->PressFullscreenKey();
    EXPECT_EQ(window->Mode(), engine::WindowMode::Borderless);
    EXPECT_EQ(Options().Settings().windowMode, int(engine::WindowMode::Borderless));
    EXPECT_EQ(stored(), int(engine::WindowMode::Borderless));
    EXPECT_EQ(engine::Renderer::Display().mode, engine::WindowMode::Borderless);
    comfort::ComfortScreen& screen = OpenScreen();
    screen.ShowPage(5);
    engine::Button* modeRow = nullptr;
    for (const auto& child : screen.Panel()->Children())
        if (child->Name() == "Display" && !child->GetComponent<engine::Button>())
            modeRow = child->GetComponentInChildren<engine::Button>();
    ASSERT_NE(modeRow, nullptr);
    auto shown = [&] { return modeRow->Object().FindChild("Label")->GetComponent<engine::UiText>()->Text(); };
    EXPECT_EQ(shown(), "Borderless fullscreen");

    window->PressFullscreenKey();  // with the page open: it follows
    Frames(1);
    EXPECT_EQ(shown(), "Windowed");
    EXPECT_EQ(window->Mode(), engine::WindowMode::Windowed);
    EXPECT_EQ(stored(), int(engine::WindowMode::Windowed));
    Change([](ComfortSettings& s) { s.windowMode = int(engine::WindowMode::Fullscreen); });
    window->PressFullscreenKey();
    EXPECT_EQ(window->Mode(), engine::WindowMode::Windowed) << "out of exclusive fullscreen";

    window->PressFullscreenKey();
    Restart();  // the window outlives the first engine, as in the game
    EXPECT_EQ(ComfortOptions::Of(Game()).Settings().windowMode, int(engine::WindowMode::Borderless));
    EXPECT_EQ(engine::Renderer::Display().mode, engine::WindowMode::Borderless);
    engine::Renderer::SetDisplay({});
}

// A window opened at a size given for the run (--width, --height) keeps
// that size for the run (F11 and back too) and leaves the stored size
// alone; once the player sizes it, that size is kept.
TEST_F(ComfortTest, TheWindowsOpeningSizeHoldsForTheRunAndOnlyThePlayersSizeIsStored) {
    engine::PreferenceStore::Shared().SetFloat("Display.Width", 1024);
    engine::PreferenceStore::Shared().SetFloat("Display.Height", 600);
    Restart();  // a start with that stored (a store of its own)
    auto stored = [](const char* key) { return engine::PreferenceStore::Shared().GetFloat(key); };
    std::string error;
    auto window = engine::testing_support::OpenOffscreenWindow(engine::GraphicsApi::DesktopGl, 400, 300, &error);
    if (!window) GTEST_SKIP() << "no GL context can be created here: " << error;
    Game().AddService(std::make_unique<engine::Renderer>(Game(), *window));
    engine::DisplaySettings given = engine::Renderer::Display();  // as main applies --width and --height
    given.width = 400;
    given.height = 300;
    engine::Renderer::SetDisplay(given, &Game());
    LoadLevel();
    Frames(90);  // three looks at the window
    EXPECT_EQ(stored("Display.Width"), 1024);
    EXPECT_EQ(stored("Display.Height"), 600);

    window->PressFullscreenKey();
    Frames(2);
    window->PressFullscreenKey();  // back to a window: the run's size
    Frames(90);
    EXPECT_EQ(window->Width(), 400);
    EXPECT_EQ(window->Height(), 300);
    EXPECT_EQ(stored("Display.Width"), 1024);
    EXPECT_EQ(stored("Display.Height"), 600);

    engine::DisplaySettings sized = engine::Renderer::Display();  // as the player drags its edge
    sized.width = 640;
    sized.height = 400;
    engine::Renderer::SetDisplay(sized, &Game());
    Frames(90);
    EXPECT_EQ(stored("Display.Width"), 640);
    EXPECT_EQ(stored("Display.Height"), 400);
    Restart();  // the renderer goes while its window is there
    engine::Renderer::SetDisplay({});
}

TEST_F(ComfortTest, StoredValuesOutsideTheirRangesAreClampedOrIgnored) {
    engine::PreferenceStore& store = engine::PreferenceStore::Shared();
    store.SetFloat("Comfort.FieldOfView", 500);
    store.SetFloat("Comfort.MasterVolume", -3);
    store.SetFloat("Comfort.Brightness", INFINITY);
    store.SetFloat("Comfort.CaptionSize", 7);
    store.SetString("Comfort.TouchLook", "fast");  // a text reads as 0: the minimum
    const ComfortSettings s = ComfortSettings::Load(store);
    EXPECT_EQ(s.fieldOfView, ComfortSettings::kMaxFieldOfView);
    EXPECT_EQ(s.masterVolume, 0.0f);
    EXPECT_EQ(s.brightness, 1.0f);
    EXPECT_EQ(s.captionSize, 2);
    EXPECT_EQ(s.touchLook, ComfortSettings::kMinLook);
    EXPECT_EQ(ComfortSettings::Load(store), s);  // loading again changes nothing
}

TEST_F(ComfortTest, ViewCrouchAndSprintSettingsReachThePlayer) {
    LoadLevel();
    auto* camera = Player().Main().Camera()->GetComponent<engine::Camera>();
    auto* bob = Player().Object().GetComponent<Kestrum::Modules::BobModule>();
    EXPECT_EQ(camera->fieldOfView, 75.0f);  // the default
    EXPECT_TRUE(bob->Enabled());
    Change([](ComfortSettings& s) {
        s.fieldOfView = 100;
        s.headBob = false;
        s.crouchMode = 1;
        s.sprintToggle = true;
    });
    EXPECT_EQ(camera->fieldOfView, 100.0f);
    EXPECT_FALSE(bob->Enabled());
    EXPECT_EQ(Player().Movement().Crouch().CrouchToggle(),
              Kestrum::Player::MovementSettings::CrouchSettings::CrouchToggleOption::CrouchToggleOnly);

    // Sprint toggled: one press holds it after the key is let go, the next
    // lets go.
    engine::VirtualInput& virtualInput = engine::VirtualInput::Of(Game());
    for (bool expected : {true, false}) {
        Input().ReportKey(KeyCode::LeftShift, true);
        Frames(1);
        Input().ReportKey(KeyCode::LeftShift, false);
        Frames(2);
        EXPECT_EQ(virtualInput.GetButton("Sprint"), expected);
    }
}

TEST_F(ComfortTest, ACreatureRoarIsCaptionedWithItsDirectionWhileItIsHeard) {
    LoadLevel();
    GorvaneAI* creature = GorvaneAI::_instance.Get();
    ASSERT_NE(creature, nullptr);
    creature->SetEnabled(false);  // no calls of its own meanwhile
    auto* captions = Interface("Captions")->GetComponent<comfort::Captions>();
    ASSERT_NE(captions, nullptr);
    engine::AudioSource* roar = creature->audioS_Shout.Get();
    ASSERT_NE(roar, nullptr);
    roar->clip = engine::AudioSystem::Of(Game()).FindClip(gorvane_sounds::kShout[0]);
    ASSERT_NE(roar->clip, nullptr);

    // Off by default: nothing shows.
    roar->Play();
    Frames(1);
    EXPECT_TRUE(captions->Current().empty());
    roar->Stop();

    Change([](ComfortSettings& s) { s.captions = true; });
    const engine::Transform& eye = Player().Main().Camera()->GetTransform();
    engine::Transform& body = creature->Object().GetTransform();
    body.SetPosition(eye.Position() + eye.Right() * 6.0f);
    Frames(1);
    roar->Play();
    Frames(1);
    ASSERT_EQ(captions->Current().size(), 1u);
    EXPECT_EQ(captions->Current()[0].key, "CreatureRoar");
    EXPECT_EQ(captions->Current()[0].direction, comfort::SoundDirection::Right);
    EXPECT_EQ(captions->LineText(0), "▶ The Gorvane roars (right)");

    // It follows the creature while the roar lasts.
    body.SetPosition(eye.Position() - eye.Forward() * 6.0f);
    Frames(1);
    ASSERT_EQ(captions->Current().size(), 1u);
    EXPECT_EQ(captions->Current()[0].direction, comfort::SoundDirection::Behind);

    // The roar ends (1.7 s), the line goes a moment later.
    const int roarFrames = int(std::ceil(roar->clip->Length() * 60));
    Frames(roarFrames - 10);
    EXPECT_EQ(captions->Current().size(), 1u);
    Frames(10 + int(comfort::Captions::kLinger * 60) + 2);
    EXPECT_TRUE(captions->Current().empty());
    EXPECT_EQ(captions->LineText(0), "");
}

TEST_F(ComfortTest, TheChaseMusicIsCaptionedWhileItPlaysAndWhenItStops) {
    GorvaneAI* creature = CaptionedLevel();
    ASSERT_NE(creature, nullptr);
    auto* captions = Interface("Captions")->GetComponent<comfort::Captions>();
    engine::AudioSource* chase = creature->attackClimateMusic.Get();
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->outputAudioMixerGroup.Get(), engine::AudioSystem::Of(Game()).FindGroup("Music"));
    chase->Play();
    Frames(30);
    ASSERT_EQ(captions->Current().size(), 1u);
    EXPECT_EQ(captions->Current()[0].key, "ChaseMusicStarts");
    EXPECT_EQ(captions->Current()[0].direction, comfort::SoundDirection::None);  // music has no place
    chase->Stop();
    Frames(1);
    ASSERT_EQ(captions->Current().size(), 1u);
    EXPECT_EQ(captions->Current()[0].key, "ChaseMusicStops");
    Frames(int(comfort::Captions::kStopLine * 60) + 2);
    EXPECT_TRUE(captions->Current().empty());
}

// The captions with their late step at hand, so that a test counts what
// they alone allocate in a frame.
class CaptionsProbe : public comfort::Captions {
public:
    void LateStep() { OnLateUpdate(); }
};

TEST_F(ComfortTest, HeldCaptionsAllocateNothingAndAreBuiltAgainWhenWhatTheyShowChanges) {
    GorvaneAI* creature = CaptionedLevel();
    ASSERT_NE(creature, nullptr);
    engine::SceneObject* holder = Interface("Captions");
    holder->GetComponent<comfort::Captions>()->SetEnabled(false);  // the probe stands in for it
    auto& captions = holder->CreateChild("Probe").AddComponent<CaptionsProbe>();

    // Two lines held: the chase music (no place) and a call from the right.
    const engine::Transform& eye = Player().Main().Camera()->GetTransform();
    engine::Transform& body = creature->Object().GetTransform();
    body.SetPosition(eye.Position() + eye.Right() * 6.0f);
    engine::AudioSource* call = creature->audioS_Idle.Get();
    engine::AudioSource* chase = creature->attackClimateMusic.Get();
    ASSERT_TRUE(call && chase);
    call->clip = engine::AudioSystem::Of(Game()).FindClip(gorvane_sounds::kIdle[0]);
    ASSERT_NE(call->clip, nullptr);
    call->loop = true;
    Frames(1);
    chase->Play();
    call->Play();
    Frames(1);
    ASSERT_EQ(captions.Current().size(), 2u);
    const std::string callLine = captions.LineText(0);
    EXPECT_NE(callLine.find("(right)"), std::string::npos) << callLine;

    long long allocations = 0;
    for (int f = 0; f < 60; ++f) {
        Frames(1);
        const long long before = AllocationCount();
        captions.LateStep();
        allocations += AllocationCount() - before;
    }
    EXPECT_EQ(allocations, 0) << "over 60 frames";
    EXPECT_EQ(captions.LineText(0), callLine);

    // Each thing a line shows builds it again: its side, the caption size,
    // the language.
    body.SetPosition(eye.Position() - eye.Right() * 6.0f);
    Frames(1);
    EXPECT_NE(captions.LineText(0).find("(left)"), std::string::npos) << captions.LineText(0);
    auto* text = holder->FindChild("Probe/Caption")->GetComponent<engine::UiText>();
    const float size = text->fontSize;
    Change([](ComfortSettings& s) { s.captionSize = s.captionSize == 2 ? 0 : 2; });
    Frames(1);
    EXPECT_NE(text->fontSize, size);
    const std::string english = captions.LineText(1);
    LocalizationController::SetLanguage("Spanish");
    Frames(1);
    EXPECT_NE(captions.LineText(1), english);
    EXPECT_FALSE(captions.LineText(1).empty());
    LocalizationController::SetLanguage("English");
}

TEST(SoundDirection, FromTheListenersFacing) {
    using comfort::DirectionOf;
    using comfort::SoundDirection;
    const engine::Vector3 at(1, 0, 1), forward(0, 0, 1), right(1, 0, 0);
    struct Case {
        engine::Vector3 source;
        SoundDirection expected;
    };
    const Case cases[] = {
        {{1, 5, 6}, SoundDirection::Ahead},  {{1, 0, -4}, SoundDirection::Behind},
        {{6, 0, 2}, SoundDirection::Right},  {{-4, 0, 0}, SoundDirection::Left},
        {{1.2f, 3, 1.2f}, SoundDirection::None},  // above the listener's head
    };
    for (const Case& c : cases) EXPECT_EQ(DirectionOf(at, forward, right, c.source), c.expected);
}

TEST_F(ComfortTest, LosingFocusInPlayPausesAndOpensTheSettings) {
    LoadLevel();
    engine::SceneObject* panel = Interface("Settings Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Player().Controls().ControlsEnabled());
    engine::Application::ReportFocus(false);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(Player().Controls().ControlsEnabled());
    EXPECT_FALSE(GorvaneAI::_instance.Get()->Object().ActiveSelf());
    // Coming back leaves the game paused behind the open panel.
    engine::Application::ReportFocus(true);
    Frames(2);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(Player().Controls().ControlsEnabled());

    // Not over game over: the panel stays shut.
    panel->SetActive(false);
    PlayerLifeController::_instance.Get()->SetDamage(1000);
    Frames(1);
    engine::Application::ReportFocus(false);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(ComfortTest, TheGamepadReachesTheComfortScreenFromTheSettingsPanel) {
    LoadLevel();
    engine::SceneObject* panel = Interface("Settings Panel");
    Input().ReportGamepadButton(GamepadButton::Start, true);  // pause
    Frames(1);
    Input().ReportGamepadButton(GamepadButton::Start, false);
    Frames(1);
    ASSERT_TRUE(panel->ActiveSelf());
    auto press = [&](GamepadButton b) { Pad(b); };
    // Up from nothing: the bottom row (Restart, Main menu), then the way to
    // the comfort screen above it.
    press(GamepadButton::DpadUp);
    press(GamepadButton::DpadUp);
    auto* open = panel->FindChild("Comfort")->GetComponent<engine::Button>();
    EXPECT_TRUE(open->Focused());
    press(GamepadButton::A);
    auto* screen = panel->FindChild("Comfort Screen")->GetComponent<comfort::ComfortScreen>();
    EXPECT_TRUE(screen->IsShown());
    // One focus on screen at a time: the screen's, not the panel's under it.
    auto focusedNames = [&] {
        std::vector<engine::Selectable*> controls;
        Game().Find("Gameplay Interface")->GetComponentsInChildren<engine::Selectable>(controls);
        std::string names;
        for (engine::Selectable* c : controls)
            if (c->Focused()) names += c->Object().Name() + " ";
        return names;
    };
    EXPECT_EQ(focusedNames(), "") << "the panel's focus shows under the screen";
    // The screen has the focus now: its first tab; right walks the row of
    // tabs (not into the open page's sliders), A opens the one reached.
    press(GamepadButton::DpadDown);
    auto tab = [&](const char* name) { return screen->Panel()->FindChild(name)->GetComponent<engine::Button>(); };
    EXPECT_TRUE(tab("Sound")->Focused());
    for (const char* next : {"View", "Controls", "Keys"}) {
        press(GamepadButton::DpadRight);
        EXPECT_TRUE(tab(next)->Focused()) << "right to " << next << "; focused: " << focusedNames();
    }
    EXPECT_EQ(focusedNames(), "Keys ");
    press(GamepadButton::A);
    engine::SceneObject* keys = nullptr;
    for (const auto& child : screen->Panel()->Children())
        if (child->Name() == "Keys" && !child->GetComponent<engine::Button>()) keys = child.get();
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->ActiveSelf()) << "A on the Keys tab opens its page";
    press(GamepadButton::DpadLeft);
    EXPECT_TRUE(tab("Controls")->Focused()) << "left walks back";
    // B goes back; the panel's focus shows again where it was.
    press(GamepadButton::B);
    EXPECT_FALSE(screen->IsShown());
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(focusedNames(), "Comfort ");
}

TEST_F(ComfortTest, TheLifeBarShowsItsNumber) {
    LoadLevel();
    PlayerLifeController::_instance.Get()->SetDamage(25.5f);
    Frames(1);
    EXPECT_EQ(Interface("Life Number")->GetComponent<engine::UiText>()->Text(), "75");
}

TEST_F(ComfortTest, TheMainMenusOptionsOpenTheComfortScreen) {
    ASSERT_TRUE(Game().Scenes().Load("MainMenu"));
    Frames(2);
    Game().Find("Menu/Main Panel/Options")->GetComponent<engine::Button>()->Click();
    Frames(1);
    Game().Find("Menu/Options Panel/Comfort")->GetComponent<engine::Button>()->Click();
    Frames(1);
    auto* screen = Game().Find("Menu/Options Panel/Comfort Screen")->GetComponent<comfort::ComfortScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsShown());
    EXPECT_EQ(Game().Find("Menu/Options Panel/Comfort/Label")->GetComponent<engine::UiText>()->Text(), "Comfort");
    // Its back button closes it again, and so does Escape.
    screen->Panel()->FindChild("Back")->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(screen->IsShown());
    screen->Show();
    Input().ReportKey(KeyCode::Escape, true);
    Frames(1);
    Input().ReportKey(KeyCode::Escape, false);
    EXPECT_FALSE(screen->IsShown());
    EXPECT_TRUE(Game().Find("Menu/Options Panel")->ActiveSelf()) << "back on the options";
}

TEST_F(ComfortTest, ThePressThatEndsARebindingLeavesTheSettingsPanelOpen) {
    LoadLevel();
    engine::SceneObject* panel = Interface("Settings Panel");
    auto key = [&](KeyCode k) {
        Input().ReportKey(k, true);
        Frames(1);
        Input().ReportKey(k, false);
        Frames(1);
    };
    key(KeyCode::Escape);  // pause
    ASSERT_TRUE(panel->ActiveSelf());
    auto* screen = panel->FindChild("Comfort Screen")->GetComponent<comfort::ComfortScreen>();
    screen->Show();
    screen->ShowPage(3);
    // Escape gives up a key's rebinding; Start, the gamepad's pause, is
    // taken as a pad button's new binding. Neither closes the panel.
    screen->BeginRebind(SlotIndex(kJumpKey));
    Frames(1);
    key(KeyCode::Escape);
    EXPECT_FALSE(screen->Waiting());
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::Space));
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(screen->IsShown());
    screen->BeginRebind(SlotIndex(kJumpPad));
    Frames(1);
    Input().ReportGamepadButton(GamepadButton::Start, true);
    Frames(1);
    Input().ReportGamepadButton(GamepadButton::Start, false);
    Frames(1);
    EXPECT_EQ(Input().BoundTo(kJumpPad), int(GamepadButton::Start));
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(Player().Controls().ControlsEnabled()) << "still paused";
    // Out of a rebinding, Escape goes back to the panel, and from there
    // resumes as before.
    key(KeyCode::Escape);
    EXPECT_FALSE(screen->IsShown());
    EXPECT_TRUE(panel->ActiveSelf());
    key(KeyCode::Escape);
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(Player().Controls().ControlsEnabled());
}

TEST_F(ComfortTest, ThePauseKeyOnTheComfortScreenGoesBackOnePage) {
    LoadLevel();
    engine::SceneObject* panel = Interface("Settings Panel");
    auto* screen = panel->FindChild("Comfort Screen")->GetComponent<comfort::ComfortScreen>();
    struct Way {
        const char* name;
        std::function<void(bool)> report;
    };
    const Way ways[] = {
        {"Escape", [&](bool down) { Input().ReportKey(KeyCode::Escape, down); }},
        {"Start", [&](bool down) { Input().ReportGamepadButton(GamepadButton::Start, down); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto press = [&] {
            way.report(true);
            Frames(1);
            way.report(false);
            Frames(1);
        };
        press();  // pause: the settings panel opens
        ASSERT_TRUE(panel->ActiveSelf());
        panel->FindChild("Comfort")->GetComponent<engine::Button>()->Click();
        Frames(1);
        ASSERT_TRUE(screen->IsShown());
        press();
        EXPECT_FALSE(screen->IsShown());
        EXPECT_TRUE(panel->ActiveSelf()) << "back on the settings panel";
        EXPECT_FALSE(Player().Controls().ControlsEnabled()) << "still paused";
        press();
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_TRUE(Player().Controls().ControlsEnabled());
    }
}

TEST_F(ComfortTest, InALevelLeftCtrlHoldsACrouchAndCToggles) {
    LoadLevel();
    auto key = [&](KeyCode k, bool down) {
        Input().ReportKey(k, down);
        Frames(2);
    };
    ASSERT_FALSE(Player().IsCrouching());
    key(KeyCode::LeftControl, true);
    EXPECT_TRUE(Player().IsCrouching()) << "held";
    key(KeyCode::LeftControl, false);
    EXPECT_FALSE(Player().IsCrouching()) << "let go";
    for (bool crouched : {true, false}) {
        key(KeyCode::C, true);
        key(KeyCode::C, false);
        Frames(30);
        EXPECT_EQ(Player().IsCrouching(), crouched) << "after a press of C";
    }
}

TEST_F(ComfortTest, AGamepadGoesFromTheMainMenuThroughTheLevelSelectionIntoALevel) {
    ASSERT_TRUE(Game().Scenes().Load("MainMenu"));
    Frames(2);
    auto press = [&](GamepadButton b) { Pad(b); };
    engine::SceneObject* menu = Game().Find("Menu");
    ASSERT_NE(menu, nullptr);
    auto focused = [&](const char* path) { return menu->FindChild(path)->GetComponent<engine::Button>()->Focused(); };
    engine::SceneObject* main = menu->FindChild("Main Panel");
    engine::SceneObject* levels = menu->FindChild("Level Selection Panel");
    // The first panel: Play, Options, Rate us, Quit in turn, wrapping round.
    press(GamepadButton::DpadDown);
    EXPECT_TRUE(focused("Main Panel/Play"));
    press(GamepadButton::DpadDown);
    EXPECT_TRUE(focused("Main Panel/Options"));
    press(GamepadButton::DpadDown);
    EXPECT_TRUE(focused("Main Panel/Rate Us"));
    press(GamepadButton::DpadDown);
    EXPECT_TRUE(focused("Main Panel/Quit"));
    press(GamepadButton::DpadDown);
    ASSERT_TRUE(focused("Main Panel/Play"));
    press(GamepadButton::A);
    ASSERT_TRUE(levels->ActiveSelf());
    EXPECT_FALSE(main->ActiveSelf());
    // B goes back, and A on Play comes in again.
    press(GamepadButton::B);
    EXPECT_TRUE(main->ActiveSelf());
    EXPECT_FALSE(levels->ActiveSelf());
    press(GamepadButton::DpadDown);
    press(GamepadButton::A);
    ASSERT_TRUE(levels->ActiveSelf());

    // The level selection: the first level's picture, then, wrapping up from
    // the top row to the bottom one, Back under it and Start beside Back.
    press(GamepadButton::DpadDown);
    ASSERT_TRUE(focused("Level Selection Panel/The Lobby"));
    press(GamepadButton::A);
    EXPECT_EQ(engine::PreferenceStore::Shared().GetString("LevelToLoad"), "The Lobby");
    press(GamepadButton::DpadUp);
    EXPECT_TRUE(focused("Level Selection Panel/Back"));
    press(GamepadButton::DpadRight);
    ASSERT_TRUE(focused("Level Selection Panel/Start"));
    press(GamepadButton::A);
    for (int i = 0; i < 600 && Game().Scenes().ActiveSceneName() != "The Lobby"; ++i) Frames(1);
    EXPECT_EQ(Game().Scenes().ActiveSceneName(), "The Lobby");
}

// Escape goes back one panel in the menu, as B does: from the level
// selection and the options to the main panel, and from the options'
// comfort screen to the options. A press that answers a rebinding (Escape
// giving up a key's, B taken as a pad button's) leaves both open.
TEST_F(ComfortTest, EscapeGoesBackOnePanelInTheMenuAndNotOutOfARebinding) {
    ASSERT_TRUE(Game().Scenes().Load("MainMenu"));
    Frames(2);
    engine::SceneObject* menu = Game().Find("Menu");
    ASSERT_NE(menu, nullptr);
    auto shown = [&](const char* path) { return menu->FindChild(path)->ActiveInHierarchy(); };
    auto click = [&](const char* path) {
        menu->FindChild(path)->GetComponent<engine::Button>()->Click();
        Frames(1);
    };
    auto tap = [&](auto report) {
        report(true);
        Frames(1);
        report(false);
        Frames(1);
    };
    auto escape = [&] { tap([&](bool down) { Input().ReportKey(KeyCode::Escape, down); }); };
    for (const char* opener : {"Main Panel/Play", "Main Panel/Options"}) {
        SCOPED_TRACE(opener);
        click(opener);
        ASSERT_FALSE(shown("Main Panel"));
        escape();
        EXPECT_TRUE(shown("Main Panel"));
        EXPECT_FALSE(shown("Level Selection Panel"));
        EXPECT_FALSE(shown("Options Panel"));
    }
    click("Main Panel/Options");
    click("Options Panel/Comfort");
    auto* screen = menu->FindChild("Options Panel/Comfort Screen")->GetComponent<comfort::ComfortScreen>();
    ASSERT_TRUE(screen->IsShown());
    screen->ShowPage(3);
    screen->BeginRebind(SlotIndex(kJumpKey));
    Frames(1);
    escape();
    EXPECT_FALSE(screen->Waiting());
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::Space));
    EXPECT_TRUE(screen->IsShown());
    EXPECT_TRUE(shown("Options Panel")) << "giving up a rebinding closed the options";
    screen->BeginRebind(SlotIndex(kJumpPad));
    Frames(1);
    tap([&](bool down) { Input().ReportGamepadButton(GamepadButton::B, down); });
    EXPECT_EQ(Input().BoundTo(kJumpPad), int(GamepadButton::B));
    EXPECT_TRUE(screen->IsShown());
    EXPECT_TRUE(shown("Options Panel")) << "B bound to Jump closed the options";
    // Then one page at a time.
    escape();
    EXPECT_FALSE(screen->IsShown());
    EXPECT_TRUE(shown("Options Panel"));
    escape();
    EXPECT_FALSE(shown("Options Panel"));
    EXPECT_TRUE(shown("Main Panel"));
}

// Pause never takes a press that uses the interface: the left mouse button,
// Return or the pad's A. Bound there, every click on a control paused the
// game and closed the comfort screen that could undo it (a stray click while
// Pause waited for its key did it). Such a press gives the rebinding up, as
// Escape does; other actions take them as ever, and a store that holds Pause
// there (an older run's) comes back with Pause's own keys.
TEST_F(ComfortTest, PauseNeverTakesTheClickOrTheConfirmButtons) {
    const BindingSlot pauseKey{"Pause", 0, BindingDevice::Keyboard};
    const BindingSlot pausePad{"Pause", 0, BindingDevice::Gamepad};
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    screen.ShowPage(3);
    struct Case {
        BindingSlot slot;
        bool pad;
        int code;
    };
    const Case refused[] = {
        {pauseKey, false, int(KeyCode::Mouse0)},
        {pauseKey, false, int(KeyCode::Return)},
        {pausePad, true, int(GamepadButton::A)},
    };
    auto press = [&](const Case& c, bool down) {
        if (c.pad) Input().ReportGamepadButton(GamepadButton(c.code), down);
        else Input().ReportKey(KeyCode(c.code), down);
        Frames(1);
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.code);
        screen.BeginRebind(SlotIndex(c.slot));
        Frames(1);
        press(c, true);
        press(c, false);
        EXPECT_FALSE(screen.Waiting());
        EXPECT_EQ(Input().BoundTo(c.slot), c.pad ? int(GamepadButton::Start) : int(KeyCode::Escape));
        EXPECT_TRUE(screen.IsShown());
        // And the same press once more: the screen stays (it is not Pause).
        press(c, true);
        press(c, false);
        EXPECT_TRUE(screen.IsShown()) << "the press closed the comfort screen";
    }
    EXPECT_EQ(Options().Rebind(pauseKey, int(KeyCode::Mouse0)), "");
    EXPECT_EQ(Input().BoundTo(pauseKey), int(KeyCode::Escape));
    Options().Rebind(kJumpKey, int(KeyCode::Return));
    Options().Rebind(pauseKey, int(KeyCode::Tab));
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::Return));
    EXPECT_EQ(Input().BoundTo(pauseKey), int(KeyCode::Tab));

    engine::PreferenceStore::Shared().SetString("Comfort.Bindings",
                                                "Pause\t0\tkey\t323\nPause\t0\tpad\t0\nJump\t0\tkey\t107\n");
    Restart();
    EXPECT_EQ(Input().BoundTo(pauseKey), int(KeyCode::Escape));
    EXPECT_EQ(Input().BoundTo(pausePad), int(GamepadButton::Start));
    EXPECT_EQ(Input().BoundTo(kJumpKey), int(KeyCode::K));
}

// The keys page names a mouse button by its place in the current language,
// as the fire button's and a rebound jump's keys show, never "Mouse 0".
TEST_F(ComfortTest, TheKeysPageNamesMouseButtonsInEveryLanguage) {
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    // The label of an action's keyboard slot: the "Key" after its "Action"
    // on the page (which shares its name with its tab).
    auto keyLabel = [&](const std::string& action) -> std::string {
        bool row = false;
        for (const auto& page : screen.Panel()->Children()) {
            if (page->Name() != "Keys") continue;
            for (const auto& child : page->Children()) {
                if (child->Name() == "Action") row = child->GetComponent<engine::UiText>()->Text() == action;
                else if (row && child->Name() == "Key")
                    return child->FindChild("Label")->GetComponent<engine::UiText>()->Text();
            }
        }
        return "no slot for " + action;
    };
    Options().Rebind(kJumpKey, int(KeyCode::Mouse1));
    for (const char* language : {"English", "Spanish", "Portuguese", "Russian"}) {
        SCOPED_TRACE(language);
        LocalizationController::SetLanguage(language);
        screen.Show();  // built again in the new language
        screen.ShowPage(3);
        const auto text = [](const char* group, const char* key) {
            return LocalizationController::Text({"Comfort", group, key});
        };
        const std::string left = text("Keys", "MouseLeft"), right = text("Keys", "MouseRight");
        EXPECT_FALSE(left.empty());
        EXPECT_NE(left, right);
        EXPECT_EQ(keyLabel(text("Actions", "Fire")), left);
        EXPECT_EQ(keyLabel(text("Actions", "Jump")), right);
    }
    EXPECT_EQ(keyLabel(LocalizationController::Text({"Comfort", "Actions", "Fire"})), "Левая кнопка мыши");
}

// Every slot of the keys page is a touch target of at least 48 px at 720p,
// none overlaps another, and each is on screen on one sheet of the page: the
// sheet button (a click, or the pad's d-pad and A) turns them round. The 20
// lines were squeezed onto one sheet in slots of 42 px before.
TEST_F(ComfortTest, TheKeysPagesSlotsAreFullTouchTargetsOnSheetsThePadTurns) {
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    screen.ShowPage(3);
    Frames(1);
    ASSERT_EQ(engine::UiScreen::Size().y, 720);
    engine::SceneObject* keys = nullptr;
    for (const auto& child : screen.Panel()->Children())
        if (child->Name() == "Keys" && !child->GetComponent<engine::Button>()) keys = child.get();
    ASSERT_NE(keys, nullptr);
    engine::SceneObject* sheet = keys->FindChild("Sheet");
    ASSERT_NE(sheet, nullptr) << "20 lines and no sheet button";
    const std::size_t slots = Options().Slots().size();
    std::vector<int> shown(slots, 0);
    const auto seeSheet = [&] {
        std::vector<engine::ScreenRect> rects;
        // A shown "Gamepad" head stands over a shown pad slot.
        int padHeads = 0, padHeadsOverSlots = 0;
        std::vector<float> padColumns;
        for (const auto& child : keys->Children())
            if (child->ActiveSelf() && child->Name() == "Pad")
                padColumns.push_back(child->GetComponent<engine::RectLayout>()->Rect().Centre().x);
        for (const auto& child : keys->Children())
            if (child->ActiveSelf() && child->Name() == "Gamepad") {
                ++padHeads;
                const float x = child->GetComponent<engine::RectLayout>()->Rect().Centre().x;
                padHeadsOverSlots += std::count_if(padColumns.begin(), padColumns.end(),
                                                   [x](float c) { return std::fabs(c - x) < 1; }) > 0;
            }
        EXPECT_EQ(padHeads, padHeadsOverSlots) << "a Gamepad head over a column without pad slots";
        std::size_t i = 0;
        for (const auto& child : keys->Children()) {
            if (child->Name() != "Key" && child->Name() != "Pad") continue;
            if (child->ActiveSelf()) {
                const engine::ScreenRect r = child->GetComponent<engine::RectLayout>()->Rect();
                EXPECT_GE(r.height, 48) << "slot " << i;
                for (const engine::ScreenRect& o : rects)
                    EXPECT_FALSE(r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height)
                        << "slot " << i << " overlaps another";
                rects.push_back(r);
                ++shown[i];
            }
            ++i;
        }
        EXPECT_EQ(i, slots);
    };
    seeSheet();
    sheet->GetComponent<engine::Button>()->Click();
    seeSheet();
    for (std::size_t i = 0; i < slots; ++i) EXPECT_EQ(shown[i], 1) << "slot " << i << " shown on " << shown[i] << " sheets";
    // The pad, on the last sheet: up from nothing to the bottom row (the
    // sheet button, Back beside it), A turns round to the first sheet.
    auto press = [&](GamepadButton b) { Pad(b); };
    press(GamepadButton::DpadUp);
    EXPECT_TRUE(sheet->GetComponent<engine::Button>()->Focused());
    const std::string before = sheet->FindChild("Label")->GetComponent<engine::UiText>()->Text();
    press(GamepadButton::A);
    EXPECT_NE(sheet->FindChild("Label")->GetComponent<engine::UiText>()->Text(), before);
    EXPECT_TRUE(keys->FindChild("Key")->ActiveSelf()) << "the first sheet's first slot";
}

// The power-ups' keys and pad buttons are on the keys page, each under its
// power-up's own name in every language (an untranslated row would show the
// input map's English name), with the key and the pad button it answers.
TEST_F(ComfortTest, TheKeysPageListsThePowerUpsKeysInEveryLanguage) {
    LoadLevel();
    comfort::ComfortScreen& screen = OpenScreen();
    // The texts of the page in order: each action's name, then its slots.
    auto pageTexts = [&] {
        std::vector<std::string> texts;
        for (const auto& page : screen.Panel()->Children()) {
            if (page->Name() != "Keys" || page->GetComponent<engine::Button>()) continue;
            for (const auto& child : page->Children()) {
                if (child->Name() == "Action") texts.push_back(child->GetComponent<engine::UiText>()->Text());
                else if (child->Name() == "Key" || child->Name() == "Pad")
                    texts.push_back(child->FindChild("Label")->GetComponent<engine::UiText>()->Text());
            }
        }
        return texts;
    };
    const struct {
        const char* action;  // in the input map
        const char* key;     // its name in the language files
        const char* keyLabel;
        const char* padLabel;
    } powerUps[] = {
        {"Tracker", "Tracker", "1", "D←"},        {"Double Stamina", "DoubleStamina", "2", "D↓"},
        {"Flashlight", "Flashlight", "3", "D→"},  {"Full Heal", "FullHeal", "4", "Back"},
        {"Full Magazine", "FullMagazine", "5", "LT"},
    };
    for (const char* language : {"English", "Spanish", "Portuguese", "Russian"}) {
        SCOPED_TRACE(language);
        LocalizationController::SetLanguage(language);
        screen.Show();
        screen.ShowPage(3);
        const std::vector<std::string> texts = pageTexts();
        for (const auto& p : powerUps) {
            const std::string name = LocalizationController::Text({"Comfort", "Actions", p.key});
            EXPECT_FALSE(name.empty()) << p.key;
            if (std::string_view(language) != "English") EXPECT_NE(name, p.action) << "not translated";
            const auto row = std::find(texts.begin(), texts.end(), name);
            ASSERT_GE(std::distance(row, texts.end()), 3) << "no row for " << p.action;
            EXPECT_EQ(row[1], p.keyLabel) << p.action;
            EXPECT_EQ(row[2], p.padLabel) << p.action;
        }
    }
}

}  // namespace
