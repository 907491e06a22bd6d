/*
 * Loads TrueType data, turns glyphs into distance fields on demand, packs them into one growing
 * atlas and measures text from the same cached metrics. Rasterise, Kerning and Measure all reach
 * glyphs through GlyphFor, so even measuring a text can add glyphs and move the atlas version.
 * Metrics are stored in pixels at the base size and scaled to the size asked.
 */
#include "platform/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/storage/assets.h"

namespace engine {

// info points into data once the font is initialised, so data must stay unchanged for as long as
// the font lives.
struct Font::Impl {
    std::vector<std::uint8_t> data;  // stb_truetype reads the file in place
    stbtt_fontinfo info{};
    float scale = 1;  // font units to pixels at the base size
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::FromMemory(std::vector<std::uint8_t> data, std::string* error) {
    std::shared_ptr<Font> font(new Font());
    Impl& impl = *font->impl_;
    impl.data = std::move(data);
    // stb_truetype is given no length, so data shorter than the 12-byte font header is turned away
    // before it is read.
    int offset = impl.data.size() >= 12 ? stbtt_GetFontOffsetForIndex(impl.data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&impl.info, impl.data.data(), offset)) {
        if (error) *error = "not a TrueType font";
        return nullptr;
    }
    impl.scale = stbtt_ScaleForPixelHeight(&impl.info, kBaseSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl.info, &ascent, &descent, &gap);
    font->ascent_ = float(ascent) * impl.scale;
    // descent is negative in TrueType (below the baseline), so subtracting it adds its depth to
    // the line.
    font->lineAdvance_ = float(ascent - descent + gap) * impl.scale;

    font->atlasHeight_ = 256;
    font->atlas_.assign(std::size_t(kAtlasWidth) * std::size_t(font->atlasHeight_), 0);
    for (int y = 0; y < kSolidBlock; ++y)
        std::memset(&font->atlas_[std::size_t(y) * kAtlasWidth], 255, kSolidBlock);
    // The first glyph starts one texel right of the solid block, at x 5, and shares its shelf; the
    // gap keeps filtered sampling from mixing the two.
    font->shelfX_ = kSolidBlock + 1;
    font->shelfHeight_ = kSolidBlock;
    return font;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open";
        return nullptr;
    }
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    auto font = FromMemory(std::move(data), &reason);
    if (!font && error) *error = path + ": " + reason;
    return font;
}

std::shared_ptr<Font> Font::Default() {
    // Runs once, on the first call, and a failure is kept too: a font installed later is not found
    // until the program restarts.
    static std::shared_ptr<Font> font = [] {
        // An installed game's own fonts folder (beside its content) first,
        // then where distributions keep DejaVu Sans.
        const std::string candidates[] = {
            (std::filesystem::path(Assets::ContentRoot()).parent_path() / "fonts" / "DejaVuSans.ttf").string(),
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
            "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
        std::string error;
        for (const std::string& path : candidates)
            if (auto f = FromFile(path, &error)) return f;
        LogWarning("no DejaVu Sans font (install fonts-dejavu-core): texts are not drawn; ", error);
        return std::shared_ptr<Font>();
    }();
    return font;
}

void Font::Rasterise(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) GlyphFor(NextCodepoint(text, i));
}

bool Font::HasGlyph(char32_t codepoint) const { return stbtt_FindGlyphIndex(&impl_->info, int(codepoint)) != 0; }

// Fills the atlas in shelves: cells go left to right, and a full shelf starts the next one below
// its tallest cell, with one empty texel between neighbours. False when the cell is too wide or
// the atlas may grow no further.
bool Font::Pack(int w, int h, int& x, int& y) {
    if (w > kAtlasWidth) return false;
    if (shelfX_ + w > kAtlasWidth) {
        shelfY_ += shelfHeight_ + 1;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    // Doubles until the cell fits: a cell 30 high on a shelf at 240 ends at 270, so a height of
    // 256 becomes 512.
    while (shelfY_ + h > atlasHeight_) {
        if (atlasHeight_ >= 8192) return false;
        atlasHeight_ *= 2;  // rows keep their place: only new rows are added
        atlas_.resize(std::size_t(kAtlasWidth) * std::size_t(atlasHeight_), 0);
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

// A glyph that finds no room is cached as well, with zero size: it keeps its advance in the text
// and warns only once. References stay valid as more glyphs are added, because unordered_map does
// not move its elements.
const Glyph& Font::GlyphFor(char32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
    Impl& impl = *impl_;
    Glyph g;
    g.index = stbtt_FindGlyphIndex(&impl.info, int(codepoint));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl.info, g.index, &advance, &bearing);
    g.advance = float(advance) * impl.scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // One pixel of distance is 128 / 5 = 25.6 steps, so the field falls from 128 on the outline to
    // 0 five pixels outside it. A glyph without an outline, such as a space, gives null.
    unsigned char* field = stbtt_GetGlyphSDF(&impl.info, impl.scale, g.index, kFieldSpread, 128,
                                             128.0f / float(kFieldSpread), &w, &h, &xoff, &yoff);
    if (field && w > 0 && h > 0) {
        int x = 0, y = 0;
        if (Pack(w, h, x, y)) {
            for (int row = 0; row < h; ++row)
                std::memcpy(&atlas_[std::size_t(y + row) * kAtlasWidth + std::size_t(x)], field + row * w,
                            std::size_t(w));
            g.atlasX = x;
            g.atlasY = y;
            g.width = w;
            g.height = h;
            g.offsetX = float(xoff);
            g.offsetY = float(yoff);
            ++atlasVersion_;
        } else {
            LogWarning("the glyph atlas is full: U+", std::hex, std::uint32_t(codepoint), " is not drawn");
        }
    }
    if (field) stbtt_FreeSDF(field, nullptr);
    return glyphs_.emplace(codepoint, g).first->second;
}

float Font::Kerning(char32_t left, char32_t right) {
    // The left code point fills the high half, so "AV" and "VA" have separate entries.
    std::uint64_t key = (std::uint64_t(left) << 32) | std::uint64_t(right);
    if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
    int a = GlyphFor(left).index, b = GlyphFor(right).index;
    float k = float(stbtt_GetGlyphKernAdvance(&impl_->info, a, b)) * impl_->scale;
    kerning_.emplace(key, k);
    return k;
}

float Font::Ascent(float size) const { return ascent_ * size / kBaseSize; }
float Font::LineAdvance(float size) const { return lineAdvance_ * size / kBaseSize; }

Vector2 Font::Measure(std::string_view text, float size) {
    float k = size / kBaseSize;
    float widest = 0, width = 0;
    int lines = text.empty() ? 0 : 1;
    char32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = NextCodepoint(text, i);
        if (c == '\n') {
            widest = std::max(widest, width);
            width = 0;
            previous = 0;
            ++lines;
            continue;
        }
        if (previous) width += Kerning(previous, c) * k;
        width += GlyphFor(c).advance * k;
        previous = c;
    }
    widest = std::max(widest, width);
    // The last line counts as size rather than a full advance: three lines are two advances plus
    // size. A trailing newline adds an empty line.
    float height = lines > 0 ? float(lines - 1) * LineAdvance(size) + size : 0.0f;
    return {widest, height};
}

// Needs i < text.size(). For the bytes C3 A9, the lead announces one more byte and carries the
// bits 3; (3 << 6) | 0x29 gives U+00E9, and i moves on by 2.
char32_t NextCodepoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = (b0 & 0xe0) == 0xc0 ? 1 : (b0 & 0xf0) == 0xe0 ? 2 : (b0 & 0xf8) == 0xf0 ? 3 : -1;
    // A stray continuation byte gives -1, and a sequence cut off by the end of the text has too
    // few bytes left; both cost one byte.
    if (extra < 0 || text.size() - i <= std::size_t(extra)) {
        ++i;
        return 0xfffd;
    }
    char32_t cp = b0 & (0x7f >> (extra + 1));
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + std::size_t(k));
        if ((b & 0xc0) != 0x80) {
            // Steps over the lead byte alone, so a good character that follows a broken sequence
            // is still decoded.
            ++i;
            return 0xfffd;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) {
        ++i;
        return 0xfffd;
    }
    i += std::size_t(extra) + 1;
    return cp;
}

}  // namespace engine
