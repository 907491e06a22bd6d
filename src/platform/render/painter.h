// Painter: the 2D drawing of one frame, in window pixels from the top-left
// corner: rectangles and texts, drawn in the order given over the 3D view.
// Plain data (a list of textured, coloured triangles over one font atlas);
// the Renderer owns the frame's painter, fills it in its 2D pass and draws it
// in one call. Code that draws an overlay each frame subscribes to
// Renderer::OverlayPass().
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/colour.h"
#include "platform/render/font.h"

namespace engine {

// One corner of a triangle. uv is in atlas texels (not 0 to 1): the atlas
// may grow while a frame is being drawn.
struct PainterVertex {
    Vector2 position;
    Vector2 uv;
    std::uint32_t colour;  // PackRgba8
};

class Painter {
public:
    explicit Painter(std::shared_ptr<Font> font = Font::Default()) : font_(std::move(font)) {}

    void DrawRect(float x, float y, float width, float height, const Colour& colour);
    // Draws UTF-8 text with the top-left of its first line at (x, y); `size`
    // is the line height in pixels; '\n' starts a new line at x. Returns the
    // width of the widest line. Nothing is drawn without a font.
    float DrawText(std::string_view text, float x, float y, float size, const Colour& colour);

    void Clear() { vertices_.clear(); }
    bool Empty() const { return vertices_.empty(); }
    const std::vector<PainterVertex>& Vertices() const { return vertices_; }
    Font* GetFont() const { return font_.get(); }
    const std::shared_ptr<Font>& SharedFont() const { return font_; }

private:
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, std::uint32_t colour);

    std::shared_ptr<Font> font_;
    std::vector<PainterVertex> vertices_;
};

}  // namespace engine
