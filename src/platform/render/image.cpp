/*
 * Converts between Image's RGBA bytes and PNG files through the stb libraries, and shrinks images
 * for mipmaps. Failures come back as false or nullopt rather than exceptions from the file calls,
 * with the reason logged on writing and handed to the caller on reading.
 */
#include "platform/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/log.h"

namespace engine {

void Image::Set(int x, int y, const Colour& c) {
    std::uint32_t packed = PackRgba8(c);
    std::memcpy(At(x, y), &packed, 4);
}

Image HalfSize(const Image& image) {
    if (image.Empty()) return {};
    const int w = std::max(1, image.width / 2), h = std::max(1, image.height / 2);
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        // The source rows and columns this pixel covers: [from, to).
        const int y0 = y * image.height / h, y1 = (y + 1) * image.height / h;
        for (int x = 0; x < w; ++x) {
            const int x0 = x * image.width / w, x1 = (x + 1) * image.width / w;
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = image.At(sx, sy);
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            const unsigned n = unsigned((y1 - y0) * (x1 - x0));
            std::uint8_t* q = out.At(x, y);
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3, not 2.
            for (int c = 0; c < 4; ++c) q[c] = std::uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

bool Image::WritePng(const std::string& path) const {
    if (Empty()) {
        LogWarning("cannot write ", path, ": the image is empty");
        return false;
    }
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(p.parent_path(), error);
        if (error) {
            LogWarning("cannot create the folder ", p.parent_path().string(), ": ", error.message());
            return false;
        }
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
        LogWarning("cannot write the PNG file ", path);
        return false;
    }
    return true;
}

std::optional<Image> Image::ReadPng(const std::string& path, std::string* error) {
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb_image expand the pixels to RGBA whatever the file holds; channels
    // receives the file's own count, so the copy below must not use it.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot read");
        return std::nullopt;
    }
    Image image(w, h);
    std::memcpy(image.pixels.data(), data, image.pixels.size());
    stbi_image_free(data);
    return image;
}

}  // namespace engine
