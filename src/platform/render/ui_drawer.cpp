/*
 * Turns the active interface of a scene into painter calls, once per frame. Draw stores the
 * painter, the screen size and the sprite library as shared state, paints the touch controls, then
 * has VisitInterface hand each element to Visit. Visit flips the element's rect into painter
 * space, works out its pressed and disabled state, and passes both to the helpers for images,
 * default controls, texts and marker arrows. Slider knobs wait on a stack until the slider's
 * descendants are painted. The helpers read the stored painter and screen size, so they work only
 * inside Draw.
 */
#include "platform/render/ui_drawer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/painter.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_tree.h"
#include "platform/ui/waypoint_marker.h"

namespace engine {
namespace {

// Scales the alpha the colour already has rather than replacing it: a panel of alpha 0.72 with a =
// 0.6 ends at 0.432.
Colour WithAlpha(Colour c, float a) {
    c.a *= a;
    return c;
}

Colour Shade(Colour c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Colour Mix(const Colour& a, const Colour& b, float t) { return a + (b - a) * t; }

// The walk starts at the parent, so an object does not count as its own ancestor.
bool IsAncestor(const SceneObject* ancestor, const SceneObject& o) {
    for (const SceneObject* p = o.Parent(); p; p = p->Parent())
        if (p == ancestor) return true;
    return false;
}

// The markers' projection when a renderer draws: the main camera's own, so
// that its field of view and aspect match the picture. Captures nothing, so
// setting it each frame costs no allocation.
Vector3 ProjectWithMainCamera(const Vector3& world) {
    const Vector2 size = UiScreen::Size();
    const Camera* camera = Camera::Main();
    if (!camera || !camera->IsActiveAndEnabled()) return {size.x * 0.5f, size.y * 0.5f, -1.0f};
    const Vector3 p = camera->WorldToScreenPoint(world, size.x, size.y);
    return {p.x, size.y - p.y, p.z};  // top-left to bottom-left
}

}  // namespace

UiDrawer::UiDrawer() {
    // Built once, so Draw passes the same function each frame. It holds this pointer, so the
    // drawer must stay at one address.
    visit_ = [this](SceneObject& o) { Visit(o); };
}

float UiDrawer::Radius(const Box& b, float scale) const {
    // A picture that covers the whole screen keeps square corners.
    if (b.x <= 0 && b.y <= 0 && b.w >= screen_.x && b.h >= screen_.y) return 0;
    // Half of each side is the ceiling, beyond which corners would overlap: a radius of 10 at
    // scale 2 asks for 20, but a 100 by 30 box gets 15.
    return std::min({style.cornerRadius * scale, b.w * 0.5f, b.h * 0.5f});
}

Colour UiDrawer::Disabled(Colour c) const {
    // The weights add up to 1, so a grey keeps its brightness. Pure red has grey 0.3 and, mixed by
    // 0.6, becomes (0.58, 0.18, 0.18). The grey carries the colour's own alpha, which leaves the
    // dimming to disabledAlpha alone.
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    Colour drained = Mix(c, Colour(grey, grey, grey, c.a), 0.6f);
    drained.a *= style.disabledAlpha;
    return drained;
}

void UiDrawer::Draw(Engine& engine, Painter& painter, Vector2 screen) {
    painter_ = &painter;
    screen_ = screen;
    sprites_ = engine.GetService<SpriteLibrary>();
    // Under the interface: its controls take a finger first, so they show
    // on top of the touch controls too.
    if (TouchControls::TouchInUse())
        for (const TouchControls* t : TouchControls::Enabled()) DrawTouchControls(*t);
    knobs_.clear();
    VisitInterface(engine, canvases_, visit_);
    // No element follows the last one to trigger its flush, so null empties the stack here, while
    // painter_ is still set.
    FlushKnobs(nullptr);
    painter_ = nullptr;
}

// The innermost open slider is on top. The loop can stop at the first owner that is an ancestor of
// the next element, because the owners below it are ancestors too.
void UiDrawer::FlushKnobs(const SceneObject* next) {
    // Visiting is depth first: a slider's children are done once the next
    // element is not one of its descendants.
    while (!knobs_.empty() && (!next || !IsAncestor(knobs_.back().owner, *next))) {
        DrawKnob(knobs_.back());
        knobs_.pop_back();
    }
}

void UiDrawer::Visit(SceneObject& o) {
    // Must come before the early return and before this element paints: a finished slider's knob
    // belongs under the elements that follow it.
    FlushKnobs(&o);
    const RectLayout* layout = o.GetComponent<RectLayout>();
    if (!layout || !layout->IsActiveAndEnabled()) return;
    // On a screen 720 px high, a rect with y = 100 and height 50 gets its top edge at 720 - 100 -
    // 50 = 570.
    const Box b = ToPainter(layout->Rect());
    const float scale = layout->CanvasScale();
    const Selectable* own = o.GetComponent<Selectable>();
    // The nearest control at or above this element decides the disabled
    // look; only its own image shows it pressed. A slider that cannot be
    // dragged is a gauge (loading, life), not a disabled control: it keeps
    // its colours and loses only its knob.
    const Selectable* control = own ? own : o.GetComponentInParent<Selectable>();
    const bool disabled = control && !control->Usable() && !dynamic_cast<const Slider*>(control);
    const bool pressed = own && own->Pressed() && !disabled;

    // An inactive image counts as none, so a control that has one falls back to its default look.
    // A plain element without an active image paints nothing at this step.
    const UiImage* image = o.GetComponent<UiImage>();
    if (image && image->IsActiveAndEnabled()) DrawImage(*image, b, scale, own != nullptr, pressed, disabled);
    else if (own) DrawDefaultControl(*own, b, scale, pressed, disabled);
    // Sliders are left out because DrawKnob shows their press with a ring around the knob.
    if (pressed && !dynamic_cast<const Slider*>(own))
        painter_->DrawRoundedRect(b.x, b.y, b.w, b.h, Radius(b, scale), style.accent, 2 * scale);
    if (own && own->Focused() && !disabled)  // the gamepad's focus: a wider ring, outside the rect
        painter_->DrawRoundedRect(b.x - 4 * scale, b.y - 4 * scale, b.w + 8 * scale, b.h + 8 * scale,
                                  Radius(b, scale) + 4 * scale, style.accent, 3 * scale);
    // Pushed after the flush above, so whatever remains below on the stack is an ancestor of this
    // slider. That order is what FlushKnobs relies on.
    if (const auto* slider = dynamic_cast<const Slider*>(own); slider && slider->Usable())
        knobs_.push_back({&o, slider, b, scale});
    if (const UiText* text = o.GetComponent<UiText>(); text && text->IsActiveAndEnabled())
        DrawText(*text, b, scale, disabled);
    if (WaypointMarker* marker = o.GetComponent<WaypointMarker>()) {
        marker->SetProjection(&ProjectWithMainCamera);
        if (marker->IsActiveAndEnabled() && marker->target.Get() && !marker->TargetOnScreen())
            DrawMarkerArrow(b, scale);
    }
}

void UiDrawer::DrawImage(const UiImage& image, const Box& b, float scale, bool ownImage, bool pressed,
                         bool disabled) {
    Colour c = image.colour;
    // DrawnAlpha replaces the colour's alpha, so it has to come before Disabled, which multiplies
    // it; the other way round the dimming would be lost.
    c.a = image.DrawnAlpha();
    if (ownImage && pressed) c = Shade(c, style.pressedShade);
    if (disabled) c = Disabled(c);
    if (c.a <= 0.002f) return;
    // Cuts the width from the right: 0.25 on a 200 px box paints the leftmost 50 px.
    const float fill = Clamp01(image.fillAmount);
    static const std::shared_ptr<Texture> none;
    const std::shared_ptr<Texture>& picture = sprites_ ? sprites_->Find(image.sprite) : none;
    if (picture) painter_->DrawImage(b.x, b.y, b.w * fill, b.h, picture, c, {fill, 1});
    else painter_->DrawRoundedRect(b.x, b.y, b.w * fill, b.h, Radius(b, scale), c);
}

void UiDrawer::DrawDefaultControl(const Selectable& control, const Box& b, float scale, bool pressed,
                                  bool disabled) {
    auto state = [&](Colour c) { return disabled ? Disabled(c) : c; };
    if (const auto* toggle = dynamic_cast<const Toggle*>(&control)) {
        // A box at the left of the element, the height of it.
        const float side = std::min(b.h, b.w);
        // The smaller side makes the square, centred vertically: a 200 by 40 element gets a 40 px
        // box, a 30 by 50 one a 30 px box set 10 px down.
        const Box box{b.x, b.y + (b.h - side) * 0.5f, side, side};
        painter_->DrawRoundedRect(box.x, box.y, side, side, Radius(box, scale) * 0.6f,
                                  state(pressed ? Mix(style.track, style.accent, 0.3f) : style.track));
        painter_->DrawRoundedRect(box.x, box.y, side, side, Radius(box, scale) * 0.6f,
                                  state(WithAlpha(style.accent, 0.6f)), 1.5f * scale);
        // A toggle with a graphic gets no mark here. The inset of a quarter on each side leaves a
        // mark half as wide as the box: 20 px in 40.
        if (toggle->IsOn() && !toggle->graphic.Get()) {
            const float inset = side * 0.25f;
            painter_->DrawRoundedRect(box.x + inset, box.y + inset, side - 2 * inset, side - 2 * inset,
                                      3 * scale, state(style.accent));
        }
        return;
    }
    if (const auto* slider = dynamic_cast<const Slider*>(&control)) {
        // The outer min lets the element's height win over the 6 px minimum. At scale 1, heights
        // of 40, 10 and 4 give tracks of 12, 6 and 4.
        const float h = std::min(b.h, std::max(6 * scale, b.h * 0.3f));
        const float y = b.y + (b.h - h) * 0.5f;
        painter_->DrawRoundedRect(b.x, y, b.w, h, h * 0.5f, state(style.track));
        if (!slider->fillRect.Get())
            painter_->DrawRoundedRect(b.x, y, b.w * Clamp01(slider->NormalizedValue()), h, h * 0.5f,
                                      state(style.accent));
        return;
    }
    // Buttons (and any other control): a panel.
    Colour panel = pressed ? Mix(style.panel, style.accent, 0.3f) : style.panel;
    painter_->DrawRoundedRect(b.x, b.y, b.w, b.h, Radius(b, scale), state(panel));
}

void UiDrawer::DrawKnob(const Knob& k) {
    const Box& b = k.box;
    const float r = Clamp(b.h * 0.5f, 6 * k.scale, 22 * k.scale);
    // The centre travels the full width, so at 0 and 1 half of the knob hangs over the end of the
    // track.
    const Vector2 at(b.x + b.w * Clamp01(k.slider->NormalizedValue()), b.y + b.h * 0.5f);
    painter_->DrawCircle(at, r, k.slider->Pressed() ? style.accent : Shade(style.accent, 0.85f));
    painter_->DrawCircle(at, r, style.track, 1.5f * k.scale);
    if (k.slider->Pressed()) painter_->DrawCircle(at, r * 1.5f, WithAlpha(style.accent, 0.5f), 2 * k.scale);
}

// Leaves its result in lines_, replacing the last one. The entries are views into text, so the
// caller's string must stay alive and unchanged while they are used. A maxWidth of 0 or less turns
// wrapping off, and without a font there are no lines.
void UiDrawer::WrapLines(std::string_view text, float size, float maxWidth) {
    lines_.clear();
    Font* font = painter_->GetFont();
    if (!font) return;
    const float space = font->Measure(" ", size).x;
    std::size_t start = 0;
    // The equality lets a final '\n' produce an empty last line: "a\n" gives "a" and "". Empty
    // text gives one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view paragraph = text.substr(start, end - start);
        // Greedy: add words while they fit; a word wider than the line keeps
        // a line of its own.
        std::size_t lineStart = 0, lineEnd = 0;
        float lineWidth = 0;
        bool lineEmpty = true;
        for (std::size_t i = 0; i < paragraph.size();) {
            const std::size_t wordStart = paragraph.find_first_not_of(' ', i);
            if (wordStart == std::string_view::npos) break;
            std::size_t wordEnd = paragraph.find(' ', wordStart);
            if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
            const float word = font->Measure(paragraph.substr(wordStart, wordEnd - wordStart), size).x;
            // With a space of 5 and a limit of 100, words of 40 and 50 share a line of 95; a next
            // word of 10 would make 110, so it starts a new line.
            if (!lineEmpty && maxWidth > 0 && lineWidth + space + word > maxWidth) {
                lines_.emplace_back(paragraph.substr(lineStart, lineEnd - lineStart), lineWidth);
                lineEmpty = true;
            }
            if (lineEmpty) {
                lineStart = wordStart;
                lineWidth = word;
                lineEmpty = false;
            } else {
                lineWidth += space + word;
            }
            // Ending at the word keeps the spaces before a break out of the stored line.
            lineEnd = wordEnd;
            i = wordEnd;
        }
        // Runs for an empty paragraph too, so a blank line keeps its height.
        lines_.emplace_back(paragraph.substr(lineStart, lineEnd - lineStart), lineWidth);
        start = end + 1;
    }
}

void UiDrawer::DrawText(const UiText& text, const Box& b, float scale, bool disabled) {
    Font* font = painter_->GetFont();
    if (text.text.empty() || !font) return;
    Colour c = disabled ? Disabled(text.colour) : text.colour;
    if (c.a <= 0.002f) return;
    const float size = text.fontSize * scale;
    if (size <= 0) return;
    WrapLines(text.text, size, b.w);
    const float advance = font->LineAdvance(size);
    // The checks above guarantee at least one line; with none, the unsigned subtraction would
    // wrap. Three lines of size 20 and advance 24 take 20 + 48 = 68.
    const float height = size + advance * float(lines_.size() - 1);
    float y = b.y + (b.h - height) * 0.5f;  // centred in the element
    for (const auto& [line, width] : lines_) {
        float x = b.x;
        // Each line shifts by its own width. A word wider than the element gives a negative shift
        // and sticks out on both sides when centred, on the left when right-aligned.
        if (text.align == TextAlign::Centre) x += (b.w - width) * 0.5f;
        if (text.align == TextAlign::Right) x += b.w - width;
        painter_->DrawText(line, x, y, size, c);
        y += advance;
    }
}

void UiDrawer::DrawTouchControls(const TouchControls& t) {
    const float scale = t.Scale();
    const float r = t.StickRadiusPx();
    const Vector2 base = ToPainter(t.StickBase());
    const Vector2 value = t.StickValue();
    const float alpha = t.StickHeld() ? 1.0f : 0.6f;
    painter_->DrawCircle(base, r, WithAlpha(style.panel, 0.6f * alpha));
    painter_->DrawCircle(base, r, WithAlpha(style.accent, 0.35f * alpha), 2 * scale);
    // The base is already flipped, but the value is a direction with y up, so only its sign
    // changes: (0, 1) puts the knob a full radius above the base.
    const Vector2 knob = base + Vector2(value.x, -value.y) * r;
    painter_->DrawCircle(knob, r * 0.42f, WithAlpha(style.accent, 0.55f * alpha));
    Font* font = painter_->GetFont();
    for (std::size_t i = 0; i < t.buttons.size(); ++i) {
        const Vector2 at = ToPainter(t.ButtonCentre(i));
        const float br = t.ButtonRadiusPx(i);
        const bool held = t.ButtonHeld(i);
        painter_->DrawCircle(at, br, held ? WithAlpha(style.accent, 0.5f) : WithAlpha(style.panel, 0.6f));
        painter_->DrawCircle(at, br, WithAlpha(style.accent, held ? 0.9f : 0.45f), 2 * scale);
        const Colour mark = WithAlpha(style.accent, held ? 1.0f : 0.8f);
        static const std::shared_ptr<Texture> none;
        const std::shared_ptr<Texture>& picture = sprites_ ? sprites_->Find(t.buttons[i].sprite) : none;
        const std::string& label = t.buttons[i].label;
        if (picture) {
            // A mark: a light shape, tinted like a label, in the circle.
            const float side = br * 1.3f;
            // For a radius of 50 the square is 65 px wide; its corners lie about 46 px from the
            // centre, within the circle.
            painter_->DrawImage(at.x - side * 0.5f, at.y - side * 0.5f, side, side, picture, mark, {1, 1});
        } else if (font && !label.empty()) {
            const float size = br * 0.8f;
            const Vector2 extent = font->Measure(label, size);
            painter_->DrawText(label, at.x - extent.x * 0.5f, at.y - extent.y * 0.5f, size, mark);
        }
    }
}

void UiDrawer::DrawMarkerArrow(const Box& b, float scale) {
    // Pinned to the edge: a small arrow beyond the marker, pointing the way
    // out of the screen toward the target.
    const Vector2 centre(b.x + b.w * 0.5f, b.y + b.h * 0.5f);
    Vector2 d = centre - screen_ * 0.5f;
    const float length = Length(d);
    // A marker at the screen's middle has no outward direction, and dividing by its length would
    // fail.
    if (length < 1e-3f) return;
    d /= length;
    const Vector2 side(-d.y, d.x);
    // From just inside the marker's edge outward: it fits in the marker's
    // margin from the screen's edge.
    const float size = 10 * scale;
    // A 40 by 30 marker at scale 1 puts the arrow's base 15 - 2 = 13 px from its centre and the
    // tip at 23. The max keeps a tiny marker's arrow from starting behind the centre.
    const Vector2 back = centre + d * std::max(0.0f, 0.5f * std::min(b.w, b.h) - 2 * scale);
    const Vector2 tip = back + d * size;
    painter_->DrawTriangle(tip, back + side * size * 0.8f, back - side * size * 0.8f, style.accent);
}

}  // namespace engine
