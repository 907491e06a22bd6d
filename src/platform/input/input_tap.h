// InputTap: the listening point at each entry of the input layers (device
// reports, script and virtual input, interface pointer, touch fingers, the
// application's focus). A
// recorder installs itself as the sink; each entry point constructs one tap
// for the length of the call, and the sink hears only the outermost call:
// whatever an entry does inside (a click that presses a virtual button, a
// finger on the stick writing the move axes) is re-created when the outer
// call is played back, and must not be heard twice. Nothing is heard while
// no sink is installed, which costs one test per call.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

enum class InputOp : std::uint8_t {
    Key,            // index: KeyCode; x: 1 down, 0 up
    MouseMotion,    // x, y: px (y up)
    MouseWheel,     // y: notches
    PadAxis,        // index: GamepadAxis; x: value
    PadButton,      // index: GamepadButton; x: 1 down, 0 up
    ScriptAxis,     // name; x: value
    ScriptButton,   // name; x: 1 held, 0 released
    ReleaseAll,
    VirtualAxis,    // name; x: value
    ClearVirtualAxis,  // name
    VirtualButton,  // name; x: 1 held, 0 released
    PointerDown,    // x, y: interface px (bottom-left origin)
    PointerMove,
    PointerUp,
    TouchDown,      // index: the touch controls' place in their enabled list; finger; x, y
    TouchMove,      // as TouchDown
    TouchUp,        // index; finger
    TouchRelease,   // index
    TouchInUse,     // x: 1 when the last input came from touch
    Focus,          // x: 1 when the game has the window's (or the system's) attention
    Count
};

struct InputCall {
    InputCall() = default;
    InputCall(InputOp o, int i = 0, float vx = 0, float vy = 0, std::string_view n = {}, std::int64_t f = 0)
        : op(o), index(i), x(vx), y(vy), name(n), finger(f) {}
    InputOp op = InputOp::Key;
    int index = 0;
    float x = 0, y = 0;
    std::string_view name;
    std::int64_t finger = 0;
};

class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void Heard(const InputCall& call) = 0;
};

class InputTap {
public:
    explicit InputTap(const InputCall& call) {
        if (!sink_) return;
        if (depth_++ == 0) sink_->Heard(call);
        counted_ = true;
    }
    ~InputTap() {
        if (counted_) --depth_;
    }
    InputTap(const InputTap&) = delete;
    InputTap& operator=(const InputTap&) = delete;

    // nullptr stops listening.
    static void SetSink(InputSink* sink) { sink_ = sink; }
    static InputSink* Sink() { return sink_; }

private:
    bool counted_ = false;
    static inline InputSink* sink_ = nullptr;
    static inline int depth_ = 0;
};

}  // namespace engine
