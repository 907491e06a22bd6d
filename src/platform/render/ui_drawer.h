// UiDrawer: draws the interface into a frame's Painter: every element under
// the active canvases in the order of ui_tree.h (images, texts, and the
// default looks of buttons, toggles and sliders that bring no image of
// their own, with their pressed and disabled looks), the on-screen touch
// controls while touch is in use, and the edge arrows of waypoint markers.
// Owned by the Renderer, which calls Draw once per frame in its 2D pass.
//
// The look: dark translucent panels with rounded corners, one light
// typeface, the accent colour for highlights (pressed rings, check marks,
// slider fills and knobs). Interface rects are bottom-left based with y up;
// the painter's are top-left based with y down: Draw flips them.
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/colour.h"
#include "platform/ui/rect_layout.h"

namespace engine {

class Engine;
class Painter;
class SceneObject;
class Selectable;
class Slider;
class SpriteLibrary;
class TouchControls;
class UiImage;
class UiText;

struct UiStyle {
    // Behind a control that has no image of its own.
    Colour panel{0.06f, 0.065f, 0.075f, 0.72f};
    // Highlights; a level may set its own accent colour.
    Colour accent{0.95f, 0.92f, 0.80f, 1};
    // Slider tracks and toggle boxes.
    Colour track{0.02f, 0.02f, 0.025f, 0.8f};
    float cornerRadius = 10;  // reference px
    // A pressed control's own image: its rgb times this.
    float pressedShade = 0.7f;
    // A control that is not usable (and everything under it): alpha times
    // this, colours drained toward grey.
    float disabledAlpha = 0.45f;
};

class UiDrawer {
public:
    UiStyle style;

    UiDrawer();
    // Draws `engine`'s interface for a screen of `screen` px (the size the
    // interface was laid out for: UiScreen::Size()).
    void Draw(Engine& engine, Painter& painter, Vector2 screen);

private:
    // A rect in painter space: top-left corner and size, px.
    struct Box {
        float x, y, w, h;
    };
    struct Knob {  // a slider's knob, drawn once its children are
        const SceneObject* owner;
        const Slider* slider;
        Box box;
        float scale;
    };
    Box ToPainter(const ScreenRect& r) const { return {r.x, screen_.y - r.y - r.height, r.width, r.height}; }
    Vector2 ToPainter(Vector2 p) const { return {p.x, screen_.y - p.y}; }
    float Radius(const Box& b, float scale) const;

    void Visit(SceneObject& o);
    void FlushKnobs(const SceneObject* next);
    void DrawImage(const UiImage& image, const Box& b, float scale, bool ownImage, bool pressed, bool disabled);
    void DrawDefaultControl(const Selectable& control, const Box& b, float scale, bool pressed, bool disabled);
    void DrawText(const UiText& text, const Box& b, float scale, bool disabled);
    void DrawKnob(const Knob& k);
    void DrawTouchControls(const TouchControls& t);
    void DrawMarkerArrow(const Box& b, float scale);
    Colour Disabled(Colour c) const;
    // Breaks text into lines no wider than maxWidth (at spaces; '\n' always).
    void WrapLines(std::string_view text, float size, float maxWidth);

    Painter* painter_ = nullptr;
    const SpriteLibrary* sprites_ = nullptr;
    Vector2 screen_{0.0f};
    std::function<void(SceneObject&)> visit_;
    std::vector<Canvas*> canvases_;
    std::vector<Knob> knobs_;
    std::vector<std::pair<std::string_view, float>> lines_;  // text, width (px)
};

}  // namespace engine
