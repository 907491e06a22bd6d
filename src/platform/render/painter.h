// Painter: the 2D drawing of one frame, in window pixels from the top-left
// corner: rectangles (square or rounded), images, triangles and texts, drawn
// in the order given over the 3D view. Plain data (a list of coloured
// triangles over one font atlas, cut into batches where the image changes);
// the Renderer owns the frame's painter, fills it in its 2D pass and draws
// each batch in one call. Code that draws an overlay each frame subscribes
// to Renderer::OverlayPass().
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/colour.h"
#include "platform/render/font.h"

namespace engine {

class Texture;

// How a triangle's pixels are coloured (PainterVertex::mode).
enum class PaintMode : std::uint8_t {
    Atlas = 0,    // the font atlas's distance field: glyphs, and rectangles through its solid block
    Rounded = 1,  // a rounded rectangle's own distance: uv is px from its centre
    Image = 2,    // the batch's image (RGBA) times the colour: uv 0..1, v = 1 at the top
};

// One corner of a triangle.
struct PainterVertex {
    Vector2 position;
    // Atlas: atlas texels (not 0 to 1: the atlas may grow while a frame is
    // drawn). Rounded: px from the shape's centre. Image: 0 to 1.
    Vector2 uv;
    std::uint32_t colour;  // PackRgba8
    float mode = 0;        // PaintMode as a number (a vertex attribute)
    // Rounded only: half width, half height, corner radius (px) and the
    // width of the ring drawn (0: filled).
    Vector4 shape{0.0f};
};

// A run of vertices drawn in one call, with the image (if any) its Image
// triangles sample.
struct PainterBatch {
    std::shared_ptr<Texture> image;
    std::size_t first = 0, count = 0;
};

class Painter {
public:
    explicit Painter(std::shared_ptr<Font> font = Font::Default()) : font_(std::move(font)) {}

    void DrawRect(float x, float y, float width, float height, const Colour& colour);
    // A rectangle with round corners (radius clamped to half the shorter
    // side), edges smoothed over one pixel. With ring > 0 only a band that
    // wide inside the outline is drawn (an outline).
    void DrawRoundedRect(float x, float y, float width, float height, float radius, const Colour& colour,
                         float ring = 0);
    void DrawCircle(Vector2 centre, float radius, const Colour& colour, float ring = 0) {
        DrawRoundedRect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius, radius, colour, ring);
    }
    // An image stretched over the rectangle, tinted by `tint`; `uvMax`
    // (0..1) shows only the left / top part of it (fill bars). Nothing for a
    // null or empty image.
    void DrawImage(float x, float y, float width, float height, const std::shared_ptr<Texture>& image,
                   const Colour& tint, Vector2 uvMax = {1, 1});
    void DrawTriangle(Vector2 a, Vector2 b, Vector2 c, const Colour& colour);
    // Draws UTF-8 text with the top-left of its first line at (x, y); `size`
    // is the line height in pixels; '\n' starts a new line at x. Returns the
    // width of the widest line. Nothing is drawn without a font.
    float DrawText(std::string_view text, float x, float y, float size, const Colour& colour);

    void Clear() {
        vertices_.clear();
        batches_.clear();
    }
    bool Empty() const { return vertices_.empty(); }
    const std::vector<PainterVertex>& Vertices() const { return vertices_; }
    // The batches in drawing order; together they cover every vertex.
    const std::vector<PainterBatch>& Batches() const { return batches_; }
    Font* GetFont() const { return font_.get(); }
    const std::shared_ptr<Font>& SharedFont() const { return font_; }

private:
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, std::uint32_t colour,
              PaintMode mode = PaintMode::Atlas, const Vector4& shape = Vector4(0.0f));
    // The batch that the next vertices join (a new one when `image` differs
    // from the current batch's image; nullptr joins any batch).
    PainterBatch& BatchFor(const std::shared_ptr<Texture>* image);
    void Append(std::initializer_list<PainterVertex> vertices);

    std::shared_ptr<Font> font_;
    std::vector<PainterVertex> vertices_;
    std::vector<PainterBatch> batches_;
};

}  // namespace engine
