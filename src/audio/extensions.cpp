/*
 * Answers layer-mask and blank-text questions and draws a capsule outline, holding no state
 * between calls. The blank-text test decodes UTF-8 one code point at a time and stops at the first
 * that is not white space; a broken sequence decodes to a value outside the white-space set, so
 * damaged text counts as not blank.
 */
#include "audio/extensions.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/debug_lines.h"

namespace Kestrum {

namespace {

bool IsSpace(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point starting at text[i], advancing i; 0xFFFFFFFF for a broken
// sequence (never white space).
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return std::uint32_t(static_cast<unsigned char>(text[k])); };
    const std::uint32_t b0 = byte(i);
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    // This bound makes the continuation reads below stay inside the text.
    if (extra < 0 || i + std::size_t(extra) >= text.size()) {  // not a lead byte, or cut short
        ++i;
        return 0xFFFFFFFFu;
    }
    // Keeps the payload bits of the lead byte: E3 80 80 gives 3, then 0xC0, then 0x3000, the wide
    // space.
    std::uint32_t c = extra == 0 ? b0 : b0 & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        const std::uint32_t b = byte(i + std::size_t(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFFFFFFu;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += std::size_t(extra) + 1;
    return c;
}

}  // namespace

bool Extensions::Contains(unsigned mask, int layer) {
    // The masking keeps the shift below 32, since a larger one is undefined.
    const unsigned bit = 1u << (unsigned(layer) & 31u);
    return mask == (mask | bit);
}

bool Extensions::IsNullOrWhitespace(std::optional<std::string_view> text) {
    if (!text) return true;
    for (std::size_t i = 0; i < text->size();)
        if (!IsSpace(NextCodePoint(*text, i))) return false;
    return true;
}

}  // namespace Kestrum

void Kestrum::Extensions::GizmosDrawCapsule(engine::Vector3 centre, float height, float radius, float visualRadius) {
    if (!engine::DebugLines::Enabled()) return;
    // Height 2 and radius 0.5 put the sphere centres 0.5 from the middle; a height under two radii
    // puts both at the centre.
    const float half = std::max(height - 2.0f * radius, 0.0f) / 2.0f;
    const engine::Vector3 top = centre + engine::Vector3(0, half, 0);
    const engine::Vector3 bottom = centre - engine::Vector3(0, half, 0);
    engine::DebugLines::WireSphere(top, visualRadius);
    engine::DebugLines::WireSphere(bottom, visualRadius);
    const engine::Vector3 sides[] = {{-visualRadius, 0, 0}, {0, 0, visualRadius}, {visualRadius, 0, 0}, {0, 0, -visualRadius}};
    for (const engine::Vector3& s : sides) engine::DebugLines::Add(top + s, bottom + s);
}
