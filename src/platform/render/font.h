// Font: a TrueType font and its glyph atlas, for drawing text at any size.
// Glyphs are rasterised on first use (stb_truetype) as signed distance fields
// at one base size into a single-channel atlas that grows as needed; the
// renderer scales them to the size asked, so one atlas serves every size.
// Plain data: the renderer uploads the atlas whenever AtlasVersion() moves.
// Shared through std::shared_ptr; Default() is DejaVu Sans, which covers
// Latin with accents, Greek and Cyrillic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace engine {

// One glyph in the atlas. Pixel units at the font's base size.
struct Glyph {
    int atlasX = 0, atlasY = 0;  // top-left of its cell in the atlas
    int width = 0, height = 0;   // 0 for glyphs with no ink (space)
    float offsetX = 0, offsetY = 0;  // cell's top-left from the pen on the baseline (y down)
    float advance = 0;
    int index = 0;  // the font's glyph index (kerning)
};

class Font {
public:
    // Size in pixels at which glyphs are rasterised, and the distance (pixels
    // at that size) that the field spans on either side of an outline.
    static constexpr float kBaseSize = 32;
    static constexpr int kFieldSpread = 5;
    // Width of the atlas; its height doubles from 256 as glyphs are added.
    static constexpr int kAtlasWidth = 1024;
    // A block of "fully inside" texels at the atlas's top-left corner:
    // rectangles sample its middle so that they share text's draw call.
    static constexpr int kSolidBlock = 4;

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // nullptr with a reason in `error` when the data is not a font.
    static std::shared_ptr<Font> FromMemory(std::vector<std::uint8_t> data, std::string* error = nullptr);
    static std::shared_ptr<Font> FromFile(const std::string& path, std::string* error = nullptr);
    // DejaVu Sans from the system's fonts (package fonts-dejavu-core); the
    // same object every time. nullptr (and one warning) when it is missing.
    static std::shared_ptr<Font> Default();

    // The glyph of a code point, rasterised now if it is new; the font's
    // "missing glyph" box when the font lacks it.
    const Glyph& GlyphFor(char32_t codepoint);
    bool HasGlyph(char32_t codepoint) const;
    // Rasterises the glyphs of every code point of the UTF-8 `text` now, so
    // that drawing it later has none to make. A worker may do this before
    // the renderer draws, as long as nothing else uses the font meanwhile.
    void Rasterise(std::string_view text);
    // Extra advance between two code points (negative brings them closer), at
    // the base size.
    float Kerning(char32_t left, char32_t right);

    // Vertical metrics for text whose line height is `size` pixels: the
    // baseline sits Ascent(size) below the top of a line; lines are
    // LineAdvance(size) apart.
    float Ascent(float size) const;
    float LineAdvance(float size) const;
    // Width of the widest line and the height of all lines of UTF-8 text.
    Vector2 Measure(std::string_view text, float size);

    // The atlas: one byte per texel, rows top to bottom; 128 is the outline.
    int AtlasWidth() const { return kAtlasWidth; }
    int AtlasHeight() const { return atlasHeight_; }
    const std::vector<std::uint8_t>& AtlasPixels() const { return atlas_; }
    std::uint64_t AtlasVersion() const { return atlasVersion_; }
    std::size_t GlyphCount() const { return glyphs_.size(); }

private:
    Font();
    bool Pack(int w, int h, int& x, int& y);

    struct Impl;  // the stb_truetype state
    std::unique_ptr<Impl> impl_;
    std::vector<std::uint8_t> atlas_;
    int atlasHeight_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::uint64_t atlasVersion_ = 1;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<std::uint64_t, float> kerning_;
    float ascent_ = 0, lineAdvance_ = 0;  // at the base size
};

// Decodes the UTF-8 code point at text[i] and moves i past it. Malformed
// bytes give U+FFFD and move one byte on, so decoding always ends.
char32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace engine
