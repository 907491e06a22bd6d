#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/noise.h"

namespace engine {
namespace {

// Four octaves, each twice as fine: 0 to 1.
float Fractal(float u, float v, int cells, std::uint32_t seed) {
    float sum = 0, weight = 0, amp = 1;
    for (int octave = 0; octave < 4; ++octave) {
        int period = cells << octave;
        sum += amp * PeriodicValueNoise(u, v, period, period, seed + std::uint32_t(octave) * 101u);
        weight += amp;
        amp *= 0.5f;
    }
    return sum / weight;
}

Colour Grey(float v) { return {v, v, v, 1}; }

int Positive(int v) { return std::max(v, 1); }

}  // namespace

std::shared_ptr<Texture> Texture::Solid(const Colour& colour, int size) {
    size = Positive(size);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.Set(x, y, colour);
    return std::make_shared<Texture>("solid", std::move(image));
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, const Colour& a, const Colour& b) {
    size = Positive(size);
    cells = Positive(cells);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int cx = x * cells / size, cy = y * cells / size;
            image.Set(x, y, ((cx + cy) & 1) ? b : a);
        }
    auto t = std::make_shared<Texture>("checker", std::move(image));
    return t;
}

std::shared_ptr<Texture> Texture::Noise(int size, int cells, float low, float high, std::uint32_t seed) {
    size = Positive(size);
    cells = Positive(cells);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = Fractal(float(x) / float(size), float(y) / float(size), cells, seed);
            image.Set(x, y, Grey(LerpUnclamped(low, high, n)));
        }
    return std::make_shared<Texture>("noise", std::move(image));
}

std::shared_ptr<Texture> Texture::Grime(int size, std::uint32_t seed) {
    size = Positive(size);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            float base = 0.82f + 0.14f * Fractal(u, v, 8, seed);
            // Blotches: where a coarse noise rises above a threshold, darken.
            float blotch = Fractal(u, v, 3, seed + 7u);
            float dirt = Clamp01((blotch - 0.55f) * 4.0f);
            // Streaks: noise stretched along v (things run down walls).
            float streak = PeriodicValueNoise(u, v, 32, 4, seed + 13u);
            float run = Clamp01((streak - 0.6f) * 3.0f);
            float value = base * (1 - 0.45f * dirt) * (1 - 0.25f * run);
            image.Set(x, y, {value, value * 0.98f, value * 0.93f, 1});
        }
    return std::make_shared<Texture>("grime", std::move(image));
}

std::shared_ptr<Texture> Texture::Stripes(int size, int count, float fill, const Colour& a, const Colour& b,
                                          bool vertical) {
    size = Positive(size);
    count = Positive(count);
    fill = Clamp01(fill);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int along = vertical ? x : y;
            float band = float(along) * float(count) / float(size);
            float frac = band - std::floor(band);
            image.Set(x, y, frac < fill ? a : b);
        }
    return std::make_shared<Texture>("stripes", std::move(image));
}

std::shared_ptr<Texture> Texture::Tiles(int size, int count, float grout, const Colour& tile, const Colour& line,
                                        float variation, std::uint32_t seed) {
    size = Positive(size);
    count = Positive(count);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float tx = float(x) * float(count) / float(size), ty = float(y) * float(count) / float(size);
            int cx = int(tx), cy = int(ty);
            float fx = tx - float(cx), fy = ty - float(cy);
            float half = grout * 0.5f;
            bool isLine = fx < half || fx > 1 - half || fy < half || fy > 1 - half;
            if (isLine) {
                image.Set(x, y, line);
                continue;
            }
            float shade = 1 - variation * XorHash01(std::uint32_t(cx), std::uint32_t(cy), seed);
            float speck = 0.96f + 0.04f * XorHash01(std::uint32_t(x), std::uint32_t(y), seed + 3u);
            Colour c = tile * (shade * speck);
            c.a = tile.a;
            image.Set(x, y, c);
        }
    return std::make_shared<Texture>("tiles", std::move(image));
}

std::vector<std::string_view> Texture::BuiltinNames() {
    return {"white", "checker", "noise", "grime", "stripes", "tiles", "panels"};
}

std::shared_ptr<Texture> Texture::Named(std::string_view name) {
    // Weak entries: a texture no material uses any more is freed, and made
    // again when a later scene names it.
    static std::unordered_map<std::string, std::weak_ptr<Texture>> cache;
    std::string key(name);
    if (auto it = cache.find(key); it != cache.end())
        if (auto alive = it->second.lock()) return alive;
    std::shared_ptr<Texture> t;
    if (name == "white") t = Solid({1, 1, 1, 1});
    else if (name == "checker") t = Checker(128, kChecker.count, Grey(kChecker.light), Grey(kChecker.dark));
    else if (name == "noise") t = Noise(128, 4, 0.7f, 1.0f, 11u);
    else if (name == "grime") t = Grime(256, 23u);
    else if (name == "stripes")
        t = Stripes(128, kStripes.count, kStripes.line, Grey(kStripes.light), Grey(kStripes.dark), true);
    else if (name == "tiles")
        t = Tiles(256, kTiles.count, kTiles.line, Grey(kTiles.light), Grey(kTiles.dark), 0.12f, 5u);
    else if (name == "panels")
        t = Tiles(128, kPanels.count, kPanels.line, Grey(kPanels.light), Grey(kPanels.dark), 0.05f, 9u);
    else return nullptr;
    t->name = key;
    cache[key] = t;
    return t;
}

}  // namespace engine
