// Image: a block of 8-bit RGBA pixels in memory, rows top to bottom; what
// textures are made of and what a screenshot captures. Plain data, owned by
// whoever made it. PNG files are read and written here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/colour.h"

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes: R, G, B, A

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 4, 0) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* At(int x, int y) { return &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
    const std::uint8_t* At(int x, int y) const {
        return &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    }
    void Set(int x, int y, const Colour& c);

    // Writes a PNG file, creating missing parent folders. False (and one
    // warning) when it cannot.
    bool WritePng(const std::string& path) const;
    // Reads a PNG (or any format stb_image knows) as RGBA; nullopt with a
    // reason in `error` when the file is missing or not an image.
    static std::optional<Image> ReadPng(const std::string& path, std::string* error = nullptr);
};

// The next smaller level of a mipmap chain: half the size in each
// dimension (rounded down, at least 1), each pixel the plain average of the
// pixels it covers (2 x 2, or 3 where an odd size leaves one over, so no
// row or column is dropped). Made on the CPU because software GL drivers
// build mipmaps with a draw of their own, whose first use compiles shaders
// for a tenth of a second.
Image HalfSize(const Image& image);

}  // namespace engine
