#include "platform/render/painter.h"

#include <algorithm>

namespace engine {

void Painter::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  std::uint32_t colour) {
    // Two triangles, clockwise on screen (y grows downward here).
    PainterVertex a{{x0, y0}, {u0, v0}, colour}, b{{x1, y0}, {u1, v0}, colour};
    PainterVertex c{{x1, y1}, {u1, v1}, colour}, d{{x0, y1}, {u0, v1}, colour};
    vertices_.insert(vertices_.end(), {a, b, c, a, c, d});
}

void Painter::DrawRect(float x, float y, float width, float height, const Colour& colour) {
    if (width <= 0 || height <= 0 || colour.a <= 0) return;
    // The middle of the atlas's solid block reads as "inside" everywhere.
    float mid = float(Font::kSolidBlock) * 0.5f;
    Quad(x, y, x + width, y + height, mid, mid, mid, mid, PackRgba8(colour));
}

float Painter::DrawText(std::string_view text, float x, float y, float size, const Colour& colour) {
    if (!font_ || size <= 0) return 0;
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
        if (previous) penX += font.Kerning(previous, c) * k;
        const Glyph& g = font.GlyphFor(c);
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
