// The named input, the virtual-input layer and input scripts, driven frame by
// frame through the engine.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/input_manager.h"
#include "platform/input/input_script.h"
#include "platform/input/virtual_input.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class InputTest : public testing::Test {
protected:
    Engine engine;
    InputManager& input = InputManager::Of(engine);
    VirtualInput& layer = VirtualInput::Of(engine);

    // One source of a named button: how it is pressed (true) and let go.
    struct Source {
        const char* what;
        const char* button;
        std::function<void(bool)> press;
    };
    // A key, a mouse button, a gamepad button and a trigger used as one.
    std::vector<Source> DeviceSources() {
        return {
            {"key", "Jump", [this](bool d) { input.ReportKey(KeyCode::Space, d); }},
            {"mouse button", "Fire", [this](bool d) { input.ReportKey(KeyCode::Mouse0, d); }},
            {"gamepad button", "Interact", [this](bool d) { input.ReportGamepadButton(GamepadButton::LeftShoulder, d); }},
            {"gamepad trigger", "Fire",
             [this](bool d) { input.ReportGamepadAxis(GamepadAxis::RightTrigger, d ? 1.0f : 0.0f); }},
        };
    }
    void ExpectButton(const char* button, bool held, bool down, bool up) {
        EXPECT_EQ(layer.GetButton(button), held);
        EXPECT_EQ(layer.GetButtonDown(button), down);
        EXPECT_EQ(layer.GetButtonUp(button), up);
    }
};

TEST_F(InputTest, KeyCodesAndNames) {
    EXPECT_EQ(int(KeyCode::P), 112);
    EXPECT_EQ(int(KeyCode::O), 111);
    EXPECT_EQ(int(KeyCode::G), 103);
    EXPECT_EQ(KeyFromName("P"), KeyCode::P);
    EXPECT_EQ(KeyFromName("left shift"), KeyCode::LeftShift);
    EXPECT_EQ(KeyFromName("f12"), KeyCode::F12);
    EXPECT_EQ(KeyFromName("112"), KeyCode::P);
    EXPECT_EQ(KeyFromName("f13"), KeyCode::None);
    EXPECT_EQ(KeyFromName("banana"), KeyCode::None);
}

TEST_F(InputTest, KeyboardAxisRampsAtSensitivityAndFallsBackAtGravity) {
    input.ReportKey(KeyCode::W, true);
    engine.Run(10);  // sensitivity 3/s for 1/6 s
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 1.0f);
    engine.Run(20);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f);

    // Reversal snaps to 0 first, then ramps the other way.
    input.ReportKey(KeyCode::W, false);
    input.ReportKey(KeyCode::S, true);
    engine.Step(kFrame);
    EXPECT_NEAR(input.GetAxis("Vertical"), -0.05f, 1e-4f);
    input.ReportKey(KeyCode::S, false);
    engine.Step(kFrame);  // gravity 3/s back toward 0
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
}

TEST_F(InputTest, ButtonEdgesIncludingAPressAndReleaseBetweenFrames) {
    input.ReportKey(KeyCode::Space, true);
    engine.Step(kFrame);
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    engine.Step(kFrame);
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_FALSE(input.GetButtonDown("Jump"));
    input.ReportKey(KeyCode::Space, false);
    engine.Step(kFrame);
    EXPECT_FALSE(input.GetButton("Jump"));
    EXPECT_TRUE(input.GetButtonUp("Jump"));

    EXPECT_FALSE(input.GetButton("No Such Button"));
    EXPECT_FLOAT_EQ(input.GetAxis("No Such Axis"), 0.0f);
}

// A press and release both between two frames (a quick tap on a 30 Hz frame
// or after a stall), from every kind of source: read once as a press (held
// and down) in the frame that follows, its release in the next. Two taps in
// one frame are one press; a held button stays held.
TEST_F(InputTest, ATapShorterThanAFrameIsOnePressFromEverySource) {
    std::vector<Source> sources = DeviceSources();
    sources.push_back({"script", "Reload", [this](bool d) { input.ScriptButton("Reload", d); }});
    sources.push_back({"touch button", "Pause", [this](bool d) { layer.SetVirtualButton("Pause", d); }});
    constexpr float k30Hz = 1.0f / 30.0f;
    for (const Source& s : sources) {
        SCOPED_TRACE(s.what);
        auto expect = [&](bool held, bool down, bool up) { ExpectButton(s.button, held, down, up); };
        for (int taps : {1, 2}) {
            SCOPED_TRACE(taps);
            for (int t = 0; t < taps; ++t) s.press(true), s.press(false);
            engine.Step(k30Hz);
            expect(true, true, false);
            engine.Step(k30Hz);
            expect(false, false, true);
            engine.Step(k30Hz);
            expect(false, false, false);
        }
        // A tap, then pressed again and held before the next frame: the
        // first's release and the second's press in that frame.
        s.press(true), s.press(false);
        engine.Step(k30Hz);
        s.press(true);
        engine.Step(k30Hz);
        expect(true, true, true);
        engine.Step(k30Hz);
        expect(true, false, false);
        // Held, then let go and tapped again within one frame: released and
        // pressed now, the tap's release next.
        s.press(false), s.press(true), s.press(false);
        engine.Step(k30Hz);
        expect(true, true, true);
        engine.Step(k30Hz);
        expect(false, false, true);
        engine.Step(k30Hz);
        expect(false, false, false);
    }
}

// Play resuming from a panel: a button held then (the pad's B that closed
// it is also crouch) is neither held nor "down" until it is let go once;
// its release still reads as "up"; the next press is an ordinary one.
// Buttons not held at the call, and keys in axes, keep working.
TEST_F(InputTest, AButtonHeldWhenPlayResumesIsIgnoredUntilReleased) {
    for (const Source& s : DeviceSources()) {
        SCOPED_TRACE(s.what);
        auto expect = [&](bool held, bool down, bool up) { ExpectButton(s.button, held, down, up); };
        // A report, then the next frame.
        const auto report = [&](bool down) {
            s.press(down);
            engine.Step(kFrame);
        };
        report(true);
        expect(true, true, false);
        input.IgnoreHeldUntilReleased();  // in the frame the press resumed play
        expect(false, false, false);
        engine.Run(5);
        expect(false, false, false);
        report(true);  // repeated reports of the same hold change nothing
        expect(false, false, false);
        report(false);
        expect(false, false, true);
        report(true);
        expect(true, true, false);
        report(false);
        expect(false, false, true);

        // Let go and pressed again between two frames while ignored: the
        // release frees it, the new press counts.
        report(true);
        input.IgnoreHeldUntilReleased();
        s.press(false);
        report(true);
        expect(true, true, true);
        report(false);

        // A tap shorter than a frame, seen in the frame that resumes: not
        // seen again in the next.
        s.press(true), s.press(false);
        engine.Step(kFrame);
        expect(true, true, false);
        input.IgnoreHeldUntilReleased();
        engine.Step(kFrame);
        EXPECT_FALSE(layer.GetButton(s.button));
        EXPECT_FALSE(layer.GetButtonDown(s.button));
        engine.Step(kFrame);
        expect(false, false, false);
    }

    // Nothing held: nothing hidden. A key held in an axis is hidden too.
    input.IgnoreHeldUntilReleased();
    input.ReportKey(KeyCode::Space, true);
    engine.Step(kFrame);
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    input.ReportKey(KeyCode::Space, false);
    input.ReportKey(KeyCode::W, true);
    engine.Run(30);
    ASSERT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 1.0f);
    input.IgnoreHeldUntilReleased();
    engine.Run(30);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0.0f);
}

TEST_F(InputTest, MouseAndStickAreAnalogue) {
    input.ReportMouseMotion(30, -10);
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1.0f);
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse X"), 0.0f);

    input.ReportGamepadAxis(GamepadAxis::LeftY, -1.0f);  // stick pushed forward
    input.ReportGamepadAxis(GamepadAxis::LeftX, 0.1f);   // inside the dead zone
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
    input.ReportGamepadAxis(GamepadAxis::RightTrigger, 0.9f);
    engine.Step(kFrame);
    EXPECT_TRUE(input.GetButton("Fire"));
}

TEST_F(InputTest, VirtualLayerMergesTouchControlsAndKeepsTheCursor) {
    layer.SetVirtualAxis("Horizontal", 0.7f);
    layer.SetVirtualButton("Jump", true);
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(layer.GetAxis("Horizontal"), 0.7f);
    EXPECT_FLOAT_EQ(layer.GetAxisRaw("Horizontal"), 0.7f);
    EXPECT_TRUE(layer.GetButtonDown("Jump"));
    engine.Step(kFrame);
    EXPECT_TRUE(layer.GetButton("Jump"));
    EXPECT_FALSE(layer.GetButtonDown("Jump"));
    layer.ClearVirtualAxis("Horizontal");
    input.ReportKey(KeyCode::D, true);
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(layer.GetAxisRaw("Horizontal"), 1.0f);  // back to the keyboard

    layer.SetCursorLocked(true);
    layer.SetCursorVisible(false);
    EXPECT_TRUE(layer.CursorLocked());
    EXPECT_FALSE(layer.CursorVisible());
}

TEST_F(InputTest, ScriptAppliesEventsInTheFrameTheirTimeIsReached) {
    std::string error;
    auto script = InputScript::Parse(
        "# walk, then crouch-toggle\n"
        "0      axis   Vertical       1\n"
        "0.5    button Crouch Toggle  down\n"
        "0.51   button Crouch Toggle  up\n"
        "1.0    axis   Mouse X        4.5\n"
        "1.0    axis   Vertical       0\n"
        "1.0    key    p              1\n",
        "walk.txt", &error);
    ASSERT_TRUE(script) << error;
    input.PlayScript(std::make_shared<InputScript>(*script));
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 1.0f);
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.05f, 1e-4f);  // smoothed like keys
    engine.Run(29);  // game time 0.5
    EXPECT_TRUE(input.GetButtonDown("Crouch Toggle"));
    engine.Run(1);
    EXPECT_TRUE(input.GetButtonUp("Crouch Toggle"));
    engine.Run(29);  // game time 1.0
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse X"), 4.5f);  // motion passes through
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::P));
}

TEST(InputScriptTest, BadLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"0 axis Vertical", "s.txt:1: expected: time kind name value"},
        {"\nx axis Vertical 1", "s.txt:2: bad time 'x'"},
        {"-1 axis Vertical 1", "bad time '-1'"},
        {"0 axis Vertical fast", "bad axis value 'fast'"},
        {"0 button Jump maybe", "a button value is 1 or 0, not 'maybe'"},
        {"0 key banana 1", "unknown key 'banana'"},
        {"0 wiggle Jump 1", "unknown kind 'wiggle'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, "s.txt", &error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave " << error;
    }
}

TEST_F(InputTest, BadBindingsAreRefusedWithoutLosingTheOldOnes) {
    LogCapture log;
    EXPECT_FALSE(input.LoadBindings(R"({"axes": [{"name": "Horizontal"}], "buttons": [{"name": "Jump", "keys": ["banana"]}]})",
                                    "input.json"));
    EXPECT_EQ(log.Count("input.json: button 'Jump': unknown key 'banana'"), 1);
    EXPECT_FALSE(input.LoadBindings("{", "input.json"));
    const std::pair<const char*, const char*> unplayable[] = {
        {"[]", "input.json: the bindings are an object"},
        {"{}", "input.json: the bindings are an object"},
        {R"({"buttons": [{"name": "Jump", "keys": ["space"]}]})", "input.json: the bindings are an object"},
        {R"({"axes": [], "buttons": [{"name": "Jump", "keys": ["space"]}]})", "input.json: the bindings are an object"},
        {R"({"axes": [{"name": "Horizontal"}, {"name": "Vertical"}, {"name": "Mouse X"}],
             "buttons": [{"name": "Jump", "keys": ["space"]}]})",
         "input.json: no axis 'Mouse Y', which moving and looking need"},
    };
    log.Clear();
    for (const auto& [text, message] : unplayable) {
        EXPECT_FALSE(input.LoadBindings(text, "input.json")) << text;
        EXPECT_EQ(log.Count(message), 1) << text;
        log.Clear();
    }
    std::string deep = R"({"axes": [{"name": "Horizontal", "x": )";
    for (int i = 0; i < 200000; ++i) deep += "{\"k\": ";
    deep += "1" + std::string(200000, '}') + "}]}";
    EXPECT_FALSE(input.LoadBindings(deep, "input.json"));
    EXPECT_EQ(log.Count("input.json: line 1, column "), 1);
    EXPECT_EQ(log.Count("nesting deeper than 512"), 1);
    EXPECT_FALSE(input.Buttons().empty());
    EXPECT_FALSE(input.Axes().empty());
}

// A value of the wrong kind refuses the whole file: falling back to the
// default would leave a control quietly different from what was written.
TEST_F(InputTest, BindingFieldsOfTheWrongKindAreRefused) {
    const auto bindings = [](const std::string& horizontal, const std::string& jump) {
        return R"({"axes": [)" + horizontal + R"(, {"name": "Vertical"}, {"name": "Mouse X"}, {"name": "Mouse Y"}],
                   "buttons": [)" + jump + "]}";
    };
    const std::string jump = R"({"name": "Jump", "keys": ["space"]})";
    const std::pair<std::string, const char*> cases[] = {
        {bindings(R"({"name": "Horizontal", "invert": "yes"})", jump), "axis 'Horizontal': 'invert' is true or false"},
        {bindings(R"({"name": "Horizontal", "snap": 1})", jump), "axis 'Horizontal': 'snap' is true or false"},
        {bindings(R"({"name": "Horizontal", "sensitivity": "fast"})", jump), "axis 'Horizontal': 'sensitivity' is a number"},
        {bindings(R"({"name": "Horizontal", "mouse": 1})", jump), "axis 'Horizontal': 'mouse' is a text"},
        {bindings(R"({"name": 7})", jump), "axis '#0': 'name' is a text"},
        {bindings(R"({"name": "Horizontal"})", R"({"name": "Jump", "keys": [true]})"),
         "button 'Jump': a key is a name such as"},
    };
    LogCapture log;
    for (const auto& [text, message] : cases) {
        EXPECT_FALSE(input.LoadBindings(text, "input.json")) << text;
        EXPECT_EQ(log.Count(message), 1) << text;
        log.Clear();
    }
    // One key or gamepad button alone needs no list.
    ASSERT_TRUE(input.LoadBindings(bindings(R"({"name": "Horizontal", "sensitivity": 2, "invert": true})",
                                            R"({"name": "Jump", "keys": "space", "gamepad": "a"})"),
                                   "input.json"));
    ASSERT_EQ(input.Buttons().size(), 1u);
    EXPECT_EQ(input.Buttons()[0].keys, std::vector<KeyCode>{KeyCode::Space});
    EXPECT_EQ(input.Buttons()[0].gamepadButtons, std::vector<GamepadButton>{GamepadButton(0)});
    EXPECT_FLOAT_EQ(input.Axes()[0].sensitivity, 2.0f);
    EXPECT_TRUE(input.Axes()[0].invert);
}

}  // namespace
}  // namespace engine
