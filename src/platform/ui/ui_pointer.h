// UiPointer: routes a pointer (mouse or one touch) to the interface: the
// topmost element under it that catches pointers (an image marked as a
// raycast target, or a control), and the control it belongs to, which gets
// the press, the drags and the release (a click when released over it). An
// EngineService; the window feeds it. Screen px, bottom-left origin.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/engine.h"

namespace engine {

class Canvas;
class Selectable;

class UiPointer final : public EngineService {
public:
    static UiPointer& Get();
    static UiPointer& Of(Engine& engine);

    // The topmost element under the point that catches pointers, or nullptr.
    SceneObject* HitTest(Vector2 at);
    // Whether a press here lands on the interface (and not in the world).
    bool OverInterface(Vector2 at) { return HitTest(at) != nullptr; }

    void Down(Vector2 at);
    void Move(Vector2 at);
    void Up(Vector2 at);
    Selectable* PressedControl() const { return pressed_.Get(); }

private:
    Selectable* ControlAt(Vector2 at);
    Ref<Selectable> pressed_;
    std::vector<Canvas*> canvases_;
};

}  // namespace engine
