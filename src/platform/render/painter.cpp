/*
 * Turns 2D draw calls into one flat list of triangles and a list of batches, both in call order.
 * Each draw method first leaves out what cannot show, then has BatchFor choose the batch, and then
 * adds corners through Quad or Append. BatchFor must come before Append, which counts its vertices
 * into the last batch.
 */
#include "platform/render/painter.h"

#include <algorithm>

#include "platform/render/texture.h"

namespace engine {

// A rectangle, image A, a rectangle and image B make two batches: the first takes image A and the
// vertices 0 to 17, the second starts at vertex 18. Batches are split only by a different image,
// so call order survives.
PainterBatch& Painter::BatchFor(const std::shared_ptr<Texture>* image) {
    if (batches_.empty()) batches_.push_back({nullptr, vertices_.size(), 0});
    PainterBatch* last = &batches_.back();
    if (image && *image != last->image) {
        if (!last->image) {
            last->image = *image;  // its earlier triangles do not sample an image
        } else {
            batches_.push_back({*image, vertices_.size(), 0});
            last = &batches_.back();
        }
    }
    return *last;
}

void Painter::Append(std::initializer_list<PainterVertex> vertices) {
    vertices_.insert(vertices_.end(), vertices);
    batches_.back().count += vertices.size();
}

void Painter::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   std::uint32_t colour, PaintMode mode, const Vector4& shape) {
    // Two triangles, clockwise on screen (y grows downward here).
    const float m = float(mode);
    PainterVertex a{{x0, y0}, {u0, v0}, colour, m, shape}, b{{x1, y0}, {u1, v0}, colour, m, shape};
    PainterVertex c{{x1, y1}, {u1, v1}, colour, m, shape}, d{{x0, y1}, {u0, v1}, colour, m, shape};
    Append({a, b, c, a, c, d});
}

void Painter::DrawRect(float x, float y, float width, float height, const Colour& colour) {
    if (width <= 0 || height <= 0 || colour.a <= 0) return;
    BatchFor(nullptr);
    // The middle of the atlas's solid block reads as "inside" everywhere.
    float mid = float(Font::kSolidBlock) * 0.5f;
    Quad(x, y, x + width, y + height, mid, mid, mid, mid, PackRgba8(colour));
}

void Painter::DrawRoundedRect(float x, float y, float width, float height, float radius, const Colour& colour,
                              float ring) {
    if (width <= 0 || height <= 0 || colour.a <= 0) return;
    BatchFor(nullptr);
    const float hw = width * 0.5f, hh = height * 0.5f;
    // A 40 x 20 rectangle with radius 15 gets half sizes 20 and 10 and a radius cut to 10; a
    // negative ring counts as filled.
    const Vector4 shape(hw, hh, Clamp(radius, 0.0f, std::min(hw, hh)), std::max(ring, 0.0f));
    // One pixel of margin all round, for the smoothed edge.
    const float e = 1;
    // The uv range grows by the same margin as the corners, so one uv unit stays one pixel: 40 px
    // wide gives uv -21 to 21 over 42 px.
    Quad(x - e, y - e, x + width + e, y + height + e, -hw - e, -hh - e, hw + e, hh + e, PackRgba8(colour),
         PaintMode::Rounded, shape);
}

void Painter::DrawImage(float x, float y, float width, float height, const std::shared_ptr<Texture>& image,
                        const Colour& tint, Vector2 uvMax) {
    if (width <= 0 || height <= 0 || tint.a <= 0 || !image || image->image.Empty()) return;
    // With uvMax (0.5, 1) u runs from 0 to 0.5 and v from 1 to 0, so the left half of the picture
    // fills the whole rectangle.
    BatchFor(&image);
    // v = 1 is the image's top row (textures are uploaded bottom row first).
    Quad(x, y, x + width, y + height, 0, 1, Clamp01(uvMax.x), 1 - Clamp01(uvMax.y), PackRgba8(tint),
         PaintMode::Image);
}

void Painter::DrawTriangle(Vector2 a, Vector2 b, Vector2 c, const Colour& colour) {
    if (colour.a <= 0) return;
    BatchFor(nullptr);
    const float mid = float(Font::kSolidBlock) * 0.5f;
    const std::uint32_t packed = PackRgba8(colour);
    Append({{a, {mid, mid}, packed}, {b, {mid, mid}, packed}, {c, {mid, mid}, packed}});
}

float Painter::DrawText(std::string_view text, float x, float y, float size, const Colour& colour) {
    if (!font_ || size <= 0) return 0;
    BatchFor(nullptr);
    Font& font = *font_;
    const float k = size / Font::kBaseSize;
    const std::uint32_t packed = PackRgba8(colour);
    float penX = x, baseline = y + font.Ascent(size), widest = 0;
    char32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = NextCodepoint(text, i);
        if (c == '\n') {
            widest = std::max(widest, penX - x);
            penX = x;
            baseline += font.LineAdvance(size);
            previous = 0;
            continue;
        }
        // Kerning belongs to a pair on one line; `previous` is 0 at the start of the text and
        // after a line break.
        if (previous) penX += font.Kerning(previous, c) * k;
        const Glyph& g = font.GlyphFor(c);
        // A glyph without a picture, or fully transparent text, draws nothing but still moves the
        // pen, so the returned width stays right.
        if (g.width > 0 && colour.a > 0) {
            float x0 = penX + g.offsetX * k, y0 = baseline + g.offsetY * k;
            Quad(x0, y0, x0 + float(g.width) * k, y0 + float(g.height) * k, float(g.atlasX), float(g.atlasY),
                 float(g.atlasX + g.width), float(g.atlasY + g.height), packed);
        }
        penX += g.advance * k;
        previous = c;
    }
    return std::max(widest, penX - x);
}

}  // namespace engine
