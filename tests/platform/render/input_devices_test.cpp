// The window's input devices without a window: device events (in SDL's own
// numbers) into the named input of content/input.json, the mouse and fingers
// into the interface with y flipped, and the touch controls writing the
// virtual axes and buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/render/input_devices.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_pointer.h"

namespace engine {
namespace {

using T = DeviceEvent::Type;

// SDL's numbers for the keys and buttons below (SDL_keycode.h and friends).
constexpr std::int32_t kSdlUp = 0x40000052, kSdlLeft = 0x40000050, kSdlLShift = 0x400000E1,
                       kSdlLCtrl = 0x400000E0, kSdlF12 = 0x40000045, kSdlKp5 = 0x4000005D;
constexpr std::int32_t kScanW = 26, kScanA = 4, kScan0 = 39;
constexpr std::int32_t kPadA = 0, kPadLeftY = 1, kPadRightX = 2, kPadRightY = 3, kPadRightTrigger = 5;

DeviceEvent Key(std::int32_t code, bool down, std::int32_t scancode = 0) {
    DeviceEvent e;
    e.type = down ? T::KeyDown : T::KeyUp;
    e.code = code;
    e.scancode = scancode;
    return e;
}
DeviceEvent Of(T type, std::int32_t code = 0, std::int32_t value = 0) {
    DeviceEvent e;
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}
DeviceEvent Mouse(T type, float x, float y, std::int32_t button = 1) {
    DeviceEvent e = Of(type, button);
    e.x = x;
    e.y = y;
    return e;
}
DeviceEvent Motion(float dx, float dy) {
    DeviceEvent e = Of(T::MouseMotion);
    e.dx = dx;
    e.dy = dy;
    return e;
}
// Motion with the pointer's place (window units) as SDL reports it.
DeviceEvent MotionAt(float x, float y, float dx, float dy) {
    DeviceEvent e = Motion(dx, dy);
    e.x = x;
    e.y = y;
    return e;
}
DeviceEvent Captured(bool on, float x, float y) {
    DeviceEvent e = Mouse(T::Captured, x, y);
    e.value = on ? 1 : 0;
    return e;
}
DeviceEvent Finger(T type, std::int64_t id, float x, float y) {
    DeviceEvent e = Of(type);
    e.finger = id;
    e.x = x;
    e.y = y;
    return e;
}

class InputDevicesTest : public testing::Test {
protected:
    void SetUp() override {
        TouchControls::SetTouchInUse(false);
        UiScreen::SetSize({1280, 720});
        // A high-density screen: events in 640 x 360 window units, 1280 x 720 px.
        devices.SetScreen({640, 360}, {1280, 720});
    }
    void TearDown() override { TouchControls::SetTouchInUse(false); }

    void Feed(std::initializer_list<DeviceEvent> events) {
        for (const DeviceEvent& e : events) devices.Handle(e);
        engine.Step(1.0f / 60.0f);
    }

    Engine engine;
    InputDevices& devices = InputDevices::Of(engine);
    InputManager& input = InputManager::Get();
    VirtualInput& layer = VirtualInput::Get();
};

TEST(InputDeviceKeys, SdlKeysMapOntoOurCodes) {
    struct Case {
        std::int32_t keycode, scancode;
        KeyCode want;
    } cases[] = {
        {'w', kScanW, KeyCode::W},
        {' ', 44, KeyCode::Space},
        {27, 41, KeyCode::Escape},
        {'0', kScan0, KeyCode::Alpha0},
        {kSdlUp, 82, KeyCode::UpArrow},
        {kSdlLeft, 80, KeyCode::LeftArrow},
        {kSdlLShift, 225, KeyCode::LeftShift},
        {kSdlLCtrl, 224, KeyCode::LeftControl},
        {kSdlF12, 69, KeyCode::F12},
        {kSdlKp5, 93, KeyCode(261)},
        // A Cyrillic layout: the W key types 'ц' (U+0446), A types 'ф'.
        {0x446, kScanW, KeyCode::W},
        {0x444, kScanA, KeyCode::A},
        {0x4000007F, 127, KeyCode::None},  // SDLK_MUTE: no code of ours
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputDevices::KeyFromSdl(c.keycode, c.scancode), c.want) << "keycode 0x" << std::hex << c.keycode;
}

TEST(InputDeviceEvents, ReachTheNamedInput) {
    struct Case {
        const char* what;
        std::vector<DeviceEvent> events;
        std::function<bool(const InputManager&)> holds;
        InputDeviceKind device;
    };
    const std::vector<Case> cases = {
        {"W moves forward", {Key('w', true, kScanW)}, [](auto& i) { return i.GetAxisRaw("Vertical") == 1; },
         InputDeviceKind::Keyboard},
        {"a Cyrillic W moves forward too", {Key(0x446, true, kScanW)},
         [](auto& i) { return i.GetAxisRaw("Vertical") == 1; }, InputDeviceKind::Keyboard},
        {"left arrow strafes left", {Key(kSdlLeft, true, 80)}, [](auto& i) { return i.GetAxisRaw("Horizontal") == -1; },
         InputDeviceKind::Keyboard},
        {"left shift sprints", {Key(kSdlLShift, true, 225)}, [](auto& i) { return i.GetButton("Sprint"); },
         InputDeviceKind::Keyboard},
        {"left button is Mouse0 and fires", {Mouse(T::MouseDown, 5, 5, 1)},
         [](auto& i) { return i.GetKeyDown(KeyCode::Mouse0) && i.GetButton("Fire"); }, InputDeviceKind::Mouse},
        {"SDL's button 3 is the right button, Mouse1", {Mouse(T::MouseDown, 5, 5, 3)},
         [](auto& i) { return i.GetKey(KeyCode::Mouse1) && !i.GetKey(KeyCode::Mouse2); }, InputDeviceKind::Mouse},
        {"motion right and up turns right and up (SDL's y grows down)", {Motion(10, -5)},
         [](auto& i) {
             return std::abs(i.GetAxisRaw("Mouse X") - 1.0f) < 1e-5f && std::abs(i.GetAxisRaw("Mouse Y") - 0.5f) < 1e-5f;
         },
         InputDeviceKind::Mouse},
        {"pad A jumps", {Of(T::PadDown, kPadA)}, [](auto& i) { return i.GetButtonDown("Jump"); },
         InputDeviceKind::Gamepad},
        {"left stick pushed away (SDL: negative y) walks forward", {Of(T::PadAxis, kPadLeftY, -32768)},
         [](auto& i) { return i.GetAxisRaw("Vertical") == 1; }, InputDeviceKind::Gamepad},
        {"right stick right looks right", {Of(T::PadAxis, kPadRightX, 32767)},
         [](auto& i) { return i.GetAxisRaw("Mouse X") == 1; }, InputDeviceKind::Gamepad},
        {"right stick up looks up", {Of(T::PadAxis, kPadRightY, -32767)},
         [](auto& i) { return i.GetAxisRaw("Mouse Y") == 1; }, InputDeviceKind::Gamepad},
        {"a resting stick looks nowhere", {Of(T::PadAxis, kPadRightX, 3000)},
         [](auto& i) { return i.GetAxisRaw("Mouse X") == 0; }, InputDeviceKind::None},
        {"right trigger fires", {Of(T::PadAxis, kPadRightTrigger, 32767)}, [](auto& i) { return i.GetButton("Fire"); },
         InputDeviceKind::Gamepad},
        {"paddles beyond the standard layout are ignored", {Of(T::PadDown, 16)},
         [](auto& i) { return !i.GetButton("Jump"); }, InputDeviceKind::None},
    };
    for (const Case& c : cases) {
        Engine fresh;
        InputDevices& d = InputDevices::Of(fresh);
        for (const DeviceEvent& e : c.events) d.Handle(e);
        fresh.Step(1.0f / 60.0f);
        EXPECT_TRUE(c.holds(InputManager::Get())) << c.what;
        EXPECT_EQ(d.LastDevice(), c.device) << c.what;
    }
}

TEST_F(InputDevicesTest, LosingFocusLetsGoOfHeldKeysButNotOfScripts) {
    input.ScriptAxis("Horizontal", 1);
    Feed({Key('w', true, kScanW), Of(T::PadDown, kPadA), Of(T::PadAxis, kPadRightX, 32767)});
    ASSERT_TRUE(input.GetKey(KeyCode::W));
    Feed({Of(T::FocusLost)});
    EXPECT_FALSE(input.GetKey(KeyCode::W));
    EXPECT_TRUE(input.GetKeyUp(KeyCode::W));
    EXPECT_TRUE(input.GetButtonUp("Jump"));
    EXPECT_EQ(input.GetAxisRaw("Mouse X"), 0);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1) << "a script's input is not a device's";
}

// SDL centres the pointer it captures, and keeps a captured one at the
// centre of a window whose size changes; where it reports that jump as
// motion, the view must not turn. Real motion in the same frame still turns
// it, and each jump is dropped once only (0.1 of Mouse X per px).
TEST_F(InputDevicesTest, ThePointersJumpOnACaptureOrAResizeIsNoLook) {
    const auto look = [&] { return Vector2(input.GetAxisRaw("Mouse X"), input.GetAxisRaw("Mouse Y")); };
    const auto expectLook = [&](Vector2 want, const char* what) {
        EXPECT_NEAR(look().x, want.x, 1e-4f) << what;
        EXPECT_NEAR(look().y, want.y, 1e-4f) << what;
    };
    Feed({MotionAt(160, 89, 5, 0)});  // the free pointer
    expectLook({0.5f, 0}, "free pointer");
    // Captured in a window SDL thinks is 960 x 540 (a stale size): the
    // pointer goes from (160, 89) to (480, 270).
    Feed({Captured(true, 480, 270), MotionAt(480, 270, 320, 181), MotionAt(483, 270, 3, 0)});
    expectLook({0.3f, 0}, "capture");
    // The window is made 960 x 540 (from 640 x 360): the centre moves by
    // (160, 90), reported either way.
    for (float sign : {1.0f, -1.0f}) {
        Feed({Mouse(T::Resized, sign > 0 ? 960 : 640, sign > 0 ? 540 : 360),
              MotionAt(480, 270, sign * 160, sign * 90), MotionAt(484, 270, 4, 0)});
        expectLook({0.4f, 0}, "resize");
        Feed({MotionAt(480, 270, sign * 160, sign * 90)});
        expectLook({sign * 16, -sign * 9}, "a second motion like the jump is the player's");
    }
    // Not captured: a resize moves no pointer of ours.
    Feed({Captured(false, 0, 0), Mouse(T::Resized, 960, 540), MotionAt(300, 200, 160, 90)});
    expectLook({16, -9}, "free pointer after a resize");
    // A jump not reported within a few frames is not waited for.
    Feed({Captured(true, 480, 270)});
    engine.Run(5);
    Feed({MotionAt(480, 270, 180, 70)});
    expectLook({18, -7}, "a late motion like the jump");
}

class PointerTest : public InputDevicesTest {
protected:
    void SetUp() override {
        InputDevicesTest::SetUp();
        SceneObject& canvas = engine.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectLayout>();
        // 200 x 100 px in the top-left corner of the 1280 x 720 screen.
        SceneObject& o = canvas.CreateChild("Pause");
        RectLayout& r = o.AddComponent<RectLayout>();
        r.anchorMin = r.anchorMax = r.pivot = {0, 1};
        r.sizeDelta = {200, 100};
        button = &o.AddComponent<Button>();
        button->OnClick.Subscribe([this] { ++clicks; });
    }
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(PointerTest, MouseAndFingersHitTheInterfaceWithYFlipped) {
    // Window point (40, 20) of 640 x 360 is px (80, 680) from the bottom-left.
    EXPECT_EQ(devices.ToInterface({40, 20}), Vector2(80, 680));
    Feed({Mouse(T::MouseDown, 40, 20), Mouse(T::MouseUp, 40, 20)});
    EXPECT_EQ(clicks, 1);
    // The same point mirrored to the bottom-left corner misses.
    Feed({Mouse(T::MouseDown, 40, 340), Mouse(T::MouseUp, 40, 340)});
    EXPECT_EQ(clicks, 1);
    // The right button does not click.
    Feed({Mouse(T::MouseDown, 40, 20, 3), Mouse(T::MouseUp, 40, 20, 3)});
    EXPECT_EQ(clicks, 1);
    // A locked cursor has no place on screen.
    layer.SetCursorLocked(true);
    Feed({Mouse(T::MouseDown, 40, 20), Mouse(T::MouseUp, 40, 20)});
    EXPECT_EQ(clicks, 1);
    layer.SetCursorLocked(false);
    // A finger: 0..1 of the window from its top-left.
    Feed({Finger(T::FingerDown, 7, 0.05f, 0.05f), Finger(T::FingerUp, 7, 0.05f, 0.05f)});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(devices.LastDevice(), InputDeviceKind::Touch);
    // Dragged off the button before lifting: no click.
    Feed({Finger(T::FingerDown, 8, 0.05f, 0.05f), Finger(T::FingerMotion, 8, 0.5f, 0.5f),
          Finger(T::FingerUp, 8, 0.5f, 0.5f)});
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, TouchControlsTakeTheFingersTheInterfaceLeaves) {
    TouchControls& touch = engine.CreateObject("Mobile Input").AddComponent<TouchControls>();
    const float scale = touch.Scale();  // 1 on a 720 px screen
    ASSERT_FLOAT_EQ(scale, 1);
    auto window = [](Vector2 px) { return Vector2(px.x / 1280, 1 - px.y / 720); };  // px to 0..1, top-left

    // The left thumb lands at (300, 200) and pushes right and up, past the rim.
    Vector2 a = window({300, 200}), b = window({300 + 300, 200 + 300});
    Feed({Finger(T::FingerDown, 1, a.x, a.y), Finger(T::FingerMotion, 1, b.x, b.y)});
    EXPECT_TRUE(touch.StickHeld());
    EXPECT_NEAR(layer.GetAxis("Horizontal"), 0.7071f, 1e-3f);
    EXPECT_NEAR(layer.GetAxisRaw("Vertical"), 0.7071f, 1e-3f);

    // The right thumb drags 50 px right and 25 px down in the look area.
    Vector2 c = window({900, 400}), d = window({950, 375});
    // The drag is written once per frame, by the controls' frame step.
    Feed({Finger(T::FingerDown, 2, c.x, c.y), Finger(T::FingerMotion, 2, d.x, d.y)});
    EXPECT_NEAR(layer.GetAxisRaw("Mouse X"), 50 * touch.lookSensitivity, 1e-3f);
    EXPECT_NEAR(layer.GetAxisRaw("Mouse Y"), -25 * touch.lookSensitivity, 1e-3f);
    Feed({});
    EXPECT_EQ(layer.GetAxisRaw("Mouse X"), 0) << "a still finger looks nowhere";

    // A third finger on the jump button holds "Jump".
    Vector2 jump = window(touch.ButtonCentre(0));
    ASSERT_EQ(touch.buttons[0].name, "Jump");
    Feed({Finger(T::FingerDown, 3, jump.x, jump.y)});
    EXPECT_TRUE(layer.GetButtonDown("Jump"));
    Feed({Finger(T::FingerUp, 3, jump.x, jump.y)});
    EXPECT_TRUE(layer.GetButtonUp("Jump"));

    // A finger on an interface control goes to the control, not the stick.
    Feed({Finger(T::FingerUp, 1, b.x, b.y), Finger(T::FingerDown, 4, 0.05f, 0.05f), Finger(T::FingerUp, 4, 0.05f, 0.05f)});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(touch.StickHeld());
    EXPECT_EQ(layer.GetAxisRaw("Horizontal"), 0);

    // The keyboard takes over: the controls hide and let go of the look finger.
    EXPECT_TRUE(TouchControls::TouchInUse());
    Feed({Key('d', true, 7)});
    EXPECT_FALSE(TouchControls::TouchInUse());
    Feed({});
    EXPECT_EQ(layer.GetAxisRaw("Horizontal"), 1) << "the keys count again";
    Feed({Motion(20, 0)});
    EXPECT_NEAR(layer.GetAxisRaw("Mouse X"), 2, 1e-5f) << "and the mouse";
}

}  // namespace
}  // namespace engine
