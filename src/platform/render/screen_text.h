// ScreenText: a line (or lines) of text drawn over the 3D view at a pixel
// position: a debug overlay for scenes until the interface widgets arrive.
// A component; the Renderer draws every enabled one in its 2D pass, in the
// order they were enabled. In a scene file:
//   {"type": "ScreenText", "text": "Сцена: Sandbox", "position": [24, 24],
//    "size": 28, "colour": "#f0ead8", "background": [0, 0, 0, 0.5]}
#pragma once

#include <string>
#include <vector>

#include "platform/render/colour.h"
#include "platform/scene/component.h"

namespace engine {

class ScreenText : public Component {
public:
    std::string text;  // UTF-8; '\n' starts a new line
    // Top-left corner of the text, in pixels from the top-left of the
    // window; a negative coordinate counts from the right or bottom edge.
    Vector2 position{16, 16};
    float size = 24;  // line height in pixels
    Colour colour{1, 1, 1, 1};
    // A rectangle behind the text, with a margin of size / 4; alpha 0 for none.
    Colour background{0, 0, 0, 0};

    template <class V> void describe(V& v) {
        v.field("text", text);
        v.field("position", position);
        v.field("size", size);
        v.field("colour", colour);
        v.field("background", background);
    }

    static const std::vector<ScreenText*>& Enabled();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
