// Interface widgets: layout, toggles in exclusive groups and their report
// order, sliders, buttons, pointer routing, fades and scene binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input_manager.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/focus_navigator.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/toggle_group.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_pointer.h"

namespace engine {
namespace {

class UiTest : public testing::Test {
protected:
    void SetUp() override { UiScreen::SetSize({1280, 720}); }
    void TearDown() override { UiScreen::SetSize({1280, 720}); }

    SceneObject& Element(SceneObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                         Vector2 size) {
        SceneObject& o = parent.CreateChild(name);
        RectLayout& r = o.AddComponent<RectLayout>();
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.anchoredPosition = pos;
        r.sizeDelta = size;
        return o;
    }
    Engine engine;
    SceneObject& canvas = [this]() -> SceneObject& {
        SceneObject& c = engine.CreateObject("Canvas");
        c.AddComponent<Canvas>();
        c.AddComponent<RectLayout>();
        return c;
    }();
};

TEST_F(UiTest, LayoutFollowsAnchorsPivotAndCanvasScale) {
    SceneObject& corner = Element(canvas, "Corner", {1, 1}, {1, 1}, {-60, -40}, {100, 50});
    SceneObject& bar = Element(canvas, "Bar", {0, 0}, {1, 0}, {0, 20}, {-40, 10});
    ScreenRect r = corner.GetComponent<RectLayout>()->Rect();
    EXPECT_FLOAT_EQ(r.x, 1280 - 60 - 50);
    EXPECT_FLOAT_EQ(r.y, 720 - 40 - 25);
    EXPECT_FLOAT_EQ(r.width, 100);
    ScreenRect b = bar.GetComponent<RectLayout>()->Rect();
    EXPECT_FLOAT_EQ(b.x, 20);  // stretched across, 20 px in at each end
    EXPECT_FLOAT_EQ(b.width, 1240);

    // A 1080p screen scales offsets and sizes by 1.5; a child nests in its parent.
    UiScreen::SetSize({1920, 1080});
    SceneObject& inner = Element(corner, "Inner", {0, 0}, {0, 0}, {10, 10}, {20, 20});
    r = corner.GetComponent<RectLayout>()->Rect();
    EXPECT_FLOAT_EQ(r.width, 150);
    EXPECT_FLOAT_EQ(r.x, 1920 - 90 - 75);
    ScreenRect in = inner.GetComponent<RectLayout>()->Rect();
    EXPECT_FLOAT_EQ(in.x, r.x + 15 - 15);
    EXPECT_FLOAT_EQ(in.width, 30);
}

TEST_F(UiTest, ExclusiveGroupReportsTheOldToggleFirstAndTheChosenOneLast) {
    ToggleGroup& group = canvas.AddComponent<ToggleGroup>();
    std::vector<std::string> reports;
    std::vector<Toggle*> toggles;
    for (const char* name : {"Practice", "Easy", "Normal"}) {
        Toggle& t = Element(canvas, name, {0, 0}, {0, 0}, {0, 0}, {10, 10}).AddComponent<Toggle>();
        t.SetGroup(&group);
        t.OnValueChanged.Subscribe([&reports, name](bool on) { reports.push_back(std::string(name) + (on ? "+" : "-")); });
        toggles.push_back(&t);
    }
    toggles[2]->SetIsOn(true);
    EXPECT_EQ(reports, (std::vector<std::string>{"Normal+"}));
    reports.clear();
    toggles[1]->SetIsOn(true);  // Normal to Easy
    EXPECT_EQ(reports, (std::vector<std::string>{"Normal-", "Easy+"}));
    EXPECT_FALSE(toggles[2]->IsOn());

    reports.clear();
    toggles[1]->SetIsOn(false);  // the last one on stays on
    EXPECT_TRUE(toggles[1]->IsOn());
    EXPECT_TRUE(reports.empty());
    group.allowSwitchOff = true;
    toggles[1]->SetIsOn(false);
    EXPECT_EQ(reports, (std::vector<std::string>{"Easy-"}));
    EXPECT_FALSE(group.AnyTogglesOn());

    reports.clear();
    toggles[0]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(reports.empty());
}

TEST_F(UiTest, SliderClampsRoundsAndReportsOnlyChanges) {
    SceneObject& o = Element(canvas, "Slider", {0, 0}, {0, 0}, {200, 100}, {200, 20});
    SceneObject& fill = Element(o, "Fill", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Slider& s = o.AddComponent<Slider>();
    s.fillRect = fill.GetComponent<RectLayout>();
    s.SetRange(0.1f, 10);
    std::vector<float> reports;
    s.OnValueChanged.Subscribe([&](float v) { reports.push_back(v); });
    s.SetValue(25);
    s.SetValue(25);
    s.SetValue(-3);
    EXPECT_EQ(reports, (std::vector<float>{10, 0.1f}));
    s.SetValue(5.05f);
    EXPECT_NEAR(fill.GetComponent<RectLayout>()->anchorMax.x, 0.5f, 1e-6f);
    s.wholeNumbers = true;
    s.SetValue(3.6f);
    EXPECT_FLOAT_EQ(s.Value(), 4);

    // Dragging across it with the pointer: the left end is the minimum.
    s.SetRange(1, 10);
    engine.Step(1.0f / 60.0f);
    UiPointer& pointer = UiPointer::Of(engine);
    ScreenRect r = o.GetComponent<RectLayout>()->Rect();
    pointer.Down({r.x + r.width * 0.25f, r.y + 5});
    pointer.Move({r.x - 50, r.y + 5});
    EXPECT_FLOAT_EQ(s.Value(), 1.0f);  // clamped to the minimum
    pointer.Up({r.x - 50, r.y + 5});
}

TEST_F(UiTest, PointerClicksTheTopmostUsableControlOnly) {
    int clicks = 0;
    SceneObject& b = Element(canvas, "Button", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    b.AddComponent<UiImage>();
    Button& button = b.AddComponent<Button>();
    button.OnClick.Subscribe([&] { ++clicks; });
    engine.Step(1.0f / 60.0f);
    UiPointer& pointer = UiPointer::Of(engine);
    const Vector2 centre(640, 360);

    pointer.Down(centre);
    pointer.Up(centre);
    EXPECT_EQ(clicks, 1);
    pointer.Down(centre);
    pointer.Up({10, 10});  // released outside: no click
    EXPECT_EQ(clicks, 1);

    button.SetInteractable(false);
    pointer.Down(centre);
    pointer.Up(centre);
    button.Click();
    EXPECT_EQ(clicks, 1);
    button.SetInteractable(true);

    // An overlay image drawn later catches the pointer; moved behind, it does not.
    SceneObject& overlay = Element(canvas, "Overlay", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    overlay.AddComponent<UiImage>();
    EXPECT_EQ(pointer.HitTest(centre), &overlay);
    pointer.Down(centre);
    pointer.Up(centre);
    EXPECT_EQ(clicks, 1);
    b.SetAsLastSibling();
    EXPECT_EQ(pointer.HitTest(centre), &b);
    pointer.Down(centre);
    pointer.Up(centre);
    EXPECT_EQ(clicks, 2);
    overlay.GetComponent<UiImage>()->raycastTarget = false;
    overlay.SetAsLastSibling();
    EXPECT_EQ(pointer.HitTest(centre), &b);

    button.SetEnabled(false);
    button.Click();
    EXPECT_EQ(clicks, 2);
}

// Gamepad focus through panels: a pad button held for one frame.
class NavigatorTest : public UiTest {
protected:
    void Press(GamepadButton b) {
        InputManager::Of(engine).ReportGamepadButton(b, true);
        engine.Step(1.0f / 60.0f);
        InputManager::Of(engine).ReportGamepadButton(b, false);
        engine.Step(1.0f / 60.0f);
    }
    Button& AddButton(SceneObject& parent, const char* name, Vector2 at) {
        return Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, at, {100, 40}).AddComponent<Button>();
    }
};

// The navigator on the canvas drawn on top has the gamepad, even when one
// below was enabled after it; only its focus shows, and the focus below is
// shown again where it was when the top one goes. The B that closes the top
// screen does not also press the back button of the panel it uncovers.
TEST_F(NavigatorTest, TheScreenOnTopHasTheGamepadAndItsClosingPressGoesNoFurther) {
    // The screen on top is updated first in a frame (made first), so the
    // panel below would still see the press that closed it.
    canvas.GetComponent<Canvas>()->sortingOrder = 10;
    SceneObject& top = Element(canvas, "Top", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Button& topControl = AddButton(top, "Top Control", {0, 0});
    Button& topBack = AddButton(top, "Top Back", {0, -100});
    topBack.OnClick.Subscribe([&top] { top.SetActive(false); });
    top.AddComponent<FocusNavigator>().backButton = &topBack;

    SceneObject& game = engine.CreateObject("Game");
    game.AddComponent<Canvas>();
    game.AddComponent<RectLayout>();
    SceneObject& panel = Element(game, "Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Button& first = AddButton(panel, "First", {0, 100});
    AddButton(panel, "Second", {0, 0});
    int backs = 0;
    Button& back = AddButton(panel, "Back", {0, -100});
    back.OnClick.Subscribe([&backs] { ++backs; });
    panel.AddComponent<FocusNavigator>().backButton = &back;
    engine.Step(1.0f / 60.0f);

    Press(GamepadButton::DpadDown);
    EXPECT_TRUE(topControl.Focused());
    EXPECT_FALSE(first.Focused()) << "the panel below, enabled last, took the gamepad";
    Press(GamepadButton::B);
    EXPECT_FALSE(top.ActiveSelf());
    EXPECT_EQ(backs, 0) << "the press that closed the top screen went on to the panel";
    Press(GamepadButton::DpadDown);
    EXPECT_TRUE(first.Focused());

    top.SetActive(true);
    EXPECT_FALSE(first.Focused()) << "two focuses shown";
    Press(GamepadButton::DpadDown);
    EXPECT_TRUE(topControl.Focused());
    EXPECT_FALSE(first.Focused());
    top.SetActive(false);
    EXPECT_TRUE(first.Focused()) << "the focus below did not come back";
    Press(GamepadButton::B);
    EXPECT_EQ(backs, 1);
}

// Left and right walk the focused control's row (tabs, choices side by
// side) to the nearest control beside it; past the row's end they go on
// through the controls in order, as down and up do.
TEST_F(NavigatorTest, LeftAndRightWalkTheFocusedControlsRow) {
    SceneObject& panel = Element(canvas, "Panel", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Button& a = AddButton(panel, "A", {-200, 100});
    Button& below = AddButton(panel, "Below a", {-200, 0});  // drawn before the rest of the row
    Button& c = AddButton(panel, "C", {200, 100});
    Button& b = AddButton(panel, "B", {0, 110});  // a little off the line: the same row
    FocusNavigator& navigator = panel.AddComponent<FocusNavigator>();
    engine.Step(1.0f / 60.0f);
    Press(GamepadButton::DpadDown);
    ASSERT_EQ(navigator.Focused(), &a);
    Press(GamepadButton::DpadRight);
    EXPECT_EQ(navigator.Focused(), &b);
    Press(GamepadButton::DpadRight);
    EXPECT_EQ(navigator.Focused(), &c);
    Press(GamepadButton::DpadLeft);
    EXPECT_EQ(navigator.Focused(), &b);
    Press(GamepadButton::DpadLeft);
    EXPECT_EQ(navigator.Focused(), &a);
    Press(GamepadButton::DpadLeft);  // none on the left: the one before in order, round to the last
    EXPECT_EQ(navigator.Focused(), &b);
    navigator.Move(-1);
    navigator.Move(-1);
    ASSERT_EQ(navigator.Focused(), &below);
    Press(GamepadButton::DpadRight);  // alone on its row: the next in order
    EXPECT_EQ(navigator.Focused(), &c);
}

TEST_F(UiTest, CrossFadeCanIgnoreTheTimeScale) {
    UiImage& blood = Element(canvas, "Blood", {0, 0}, {1, 1}, {0, 0}, {0, 0}).AddComponent<UiImage>();
    UiImage& other = Element(canvas, "Other", {0, 0}, {1, 1}, {0, 0}, {0, 0}).AddComponent<UiImage>();
    blood.CrossFadeAlpha(0, 0, true);
    EXPECT_FLOAT_EQ(blood.FadeAlpha(), 0);
    blood.CrossFadeAlpha(1, 1, true);
    other.CrossFadeAlpha(0, 1, false);
    engine.MutableTime().timeScale = 0;
    engine.Run(30);
    EXPECT_NEAR(blood.FadeAlpha(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(other.FadeAlpha(), 1);
    engine.Run(40);
    EXPECT_FLOAT_EQ(blood.FadeAlpha(), 1);
}

class QualityTarget : public Component {
public:
    std::vector<std::string> calls;
    void Low(bool) { calls.push_back("LOW"); }
    void High(bool on) { calls.push_back(on ? "HIGH+" : "HIGH-"); }
    template <class V> void describe(V& v) {
        v.action("Low", &QualityTarget::Low);
        v.action("High", &QualityTarget::High);
    }
};

TEST_F(UiTest, SceneBoundToggleActionsReceiveTheNewState) {
    RegisterUiComponents(engine.Registry());
    engine.Registry().Add<QualityTarget>("QualityTarget");
    const char* scene = R"J({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectLayout"}, {"type": "ToggleGroup"},
                                        {"type": "QualityTarget"}],
       "children": [
         {"name": "Low", "components": [{"type": "RectLayout"},
            {"type": "Toggle", "isOn": true, "group": "Canvas", "onValueChanged": ["QualityTarget.Low"]}]},
         {"name": "High", "components": [{"type": "RectLayout"},
            {"type": "Toggle", "group": "Canvas", "onValueChanged": ["QualityTarget.High"]}]}]}]})J";
    ASSERT_TRUE(engine.Scenes().LoadFromText("Menu", scene, "menu.json"));
    auto* target = engine.Find("Canvas")->GetComponent<QualityTarget>();
    auto* high = engine.Find("Canvas/High")->GetComponent<Toggle>();
    high->SetIsOn(true);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"LOW", "HIGH+"}));
    EXPECT_FALSE(engine.Find("Canvas/Low")->GetComponent<Toggle>()->IsOn());
}

}  // namespace
}  // namespace engine
