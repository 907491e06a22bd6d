/*
 * Paints patterns pixel by pixel into an Image and keeps one shared copy of each built-in one. A
 * name is looked up in the recipe table, and its index there also picks the cache slot, whose lock
 * is held while the recipe runs. The background worker fills the cache through the same Get as
 * ordinary callers, so whichever comes first makes the texture and the other receives that same
 * object.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/aside.h"
#include "platform/core/log.h"

#include "platform/core/noise.h"

namespace engine {
namespace {

// Four octaves, each twice as fine: 0 to 1.
float Fractal(float u, float v, int cells, std::uint32_t seed) {
    // The weights 1, 0.5, 0.25 and 0.125 add up to 1.875; dividing by that sum brings the result
    // back to the range of a single octave.
    float sum = 0, weight = 0, amp = 1;
    for (int octave = 0; octave < 4; ++octave) {
        // Each period is a whole number of cells across the texture, so every octave wraps at the
        // edge: 8 cells give 8, 16, 32 and 64. The seed shift keeps the octaves from repeating one
        // pattern.
        int period = cells << octave;
        sum += amp * PeriodicValueNoise(u, v, period, period, seed + std::uint32_t(octave) * 101u);
        weight += amp;
        amp *= 0.5f;
    }
    return sum / weight;
}

Colour Grey(float v) { return {v, v, v, 1}; }

// Raises zero and negative sizes or counts to 1, which keeps the generators' divisions by size
// valid.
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
            // Integer division gives the square's index: with size 128 and 8 cells, x = 15 gives 0
            // and x = 16 gives 1.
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
            // Dividing by size, not size - 1, puts the last pixel one step short of 1, so the
            // wrapped neighbour at 0 is not a duplicate column.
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
            // No dirt up to 0.55, full dirt from 0.8.
            float dirt = Clamp01((blotch - 0.55f) * 4.0f);
            // Streaks: noise stretched along v (things run down walls).
            float streak = PeriodicValueNoise(u, v, 32, 4, seed + 13u);
            float run = Clamp01((streak - 0.6f) * 3.0f);
            // Dirt takes away up to 45% and streaks up to 25% of what remains, so a base of 0.82
            // can fall to about 0.34.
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
            // With size 128, count 8 and fill 0.5, a band is 16 pixels: the first 8 get a, the
            // next 8 get b. Fill 0 gives only b, fill 1 only a.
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
            // Each tile carries half the grout on every side, so neighbours complete each other's
            // line, also across the wrapped edge. For 32-pixel tiles and grout 0.06, half is 0.03:
            // pixel 0 is line, while pixel 1 (0.031) and pixel 31 (0.969) are tile.
            float half = grout * 0.5f;
            bool isLine = fx < half || fx > 1 - half || fy < half || fy > 1 - half;
            if (isLine) {
                image.Set(x, y, line);
                continue;
            }
            // Hashed from the tile's indices, so the whole tile shares one shade; the speck below
            // is hashed per pixel.
            float shade = 1 - variation * XorHash01(std::uint32_t(cx), std::uint32_t(cy), seed);
            float speck = 0.96f + 0.04f * XorHash01(std::uint32_t(x), std::uint32_t(y), seed + 3u);
            Colour c = tile * (shade * speck);
            // Shading must not alter the opacity.
            c.a = tile.a;
            image.Set(x, y, c);
        }
    return std::make_shared<Texture>("tiles", std::move(image));
}

namespace {

// The recipes of the built-in textures, in the order the worker makes them:
// the levels' largest first, the menu's (none today) would not wait long.
struct Recipe {
    std::string_view name;
    std::shared_ptr<Texture> (*make)();
};
constexpr Recipe kRecipes[] = {
    {"grime", [] { return Texture::Grime(256, 23u); }},
    {"tiles",
     [] {
         return Texture::Tiles(256, Texture::kTiles.count, Texture::kTiles.line, Grey(Texture::kTiles.light),
                               Grey(Texture::kTiles.dark), 0.12f, 5u);
     }},
    {"noise", [] { return Texture::Noise(128, 4, 0.7f, 1.0f, 11u); }},
    {"panels",
     [] {
         return Texture::Tiles(128, Texture::kPanels.count, Texture::kPanels.line, Grey(Texture::kPanels.light),
                               Grey(Texture::kPanels.dark), 0.05f, 9u);
     }},
    {"checker",
     [] {
         return Texture::Checker(128, Texture::kChecker.count, Grey(Texture::kChecker.light),
                                 Grey(Texture::kChecker.dark));
     }},
    {"stripes",
     [] {
         return Texture::Stripes(128, Texture::kStripes.count, Texture::kStripes.line, Grey(Texture::kStripes.light),
                                 Grey(Texture::kStripes.dark), true);
     }},
    {"white", [] { return Texture::Solid({1, 1, 1, 1}); }},
};
constexpr std::size_t kRecipeCount = std::size(kRecipes);

// Index into kRecipes; kRecipeCount for an unknown name.
std::size_t RecipeOf(std::string_view name) {
    std::size_t i = 0;
    while (i < kRecipeCount && kRecipes[i].name != name) ++i;
    return i;
}

}  // namespace

// Listed separately from kRecipes: a new built-in needs an entry in both, or it can be made but is
// not listed, or the reverse.
std::vector<std::string_view> Texture::BuiltinNames() {
    return {"white", "checker", "noise", "grime", "stripes", "tiles", "panels"};
}

std::shared_ptr<Texture> Texture::MakeBuiltin(std::string_view name) {
    const std::size_t i = RecipeOf(name);
    if (i == kRecipeCount) return nullptr;
    std::shared_ptr<Texture> t = kRecipes[i].make();
    // Generators name their result after the pattern, so "panels" would otherwise be called
    // "tiles" and "white" would be "solid".
    t->name = std::string(name);
    return t;
}

struct BuiltinTextures::Slot {
    std::mutex mutex;  // held while the texture is made
    std::shared_ptr<Texture> texture;
};

BuiltinTextures::BuiltinTextures() : slots_(std::make_unique<Slot[]>(kRecipeCount)) {}

// The worker uses this object's slots, so it must finish before the members are destroyed.
BuiltinTextures::~BuiltinTextures() { WaitForAside(); }

BuiltinTextures& BuiltinTextures::Shared() {
    static BuiltinTextures shared;
    return shared;
}

std::shared_ptr<Texture> BuiltinTextures::Get(std::string_view name) {
    const std::size_t i = RecipeOf(name);
    if (i == kRecipeCount) return nullptr;
    Slot& slot = slots_[i];
    // If making the texture throws, the slot stays empty and the next Get tries again.
    const std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.texture) {
        slot.texture = Texture::MakeBuiltin(name);
        made_.fetch_add(1);
    }
    return slot.texture;
}

void BuiltinTextures::MakeAllAside() {
    const std::lock_guard<std::mutex> lock(asideMutex_);
    if (asideStarted_) return;
    // Never reset, so MakeAllAside starts no second worker, even after a wait.
    asideStarted_ = true;
    // The work may run right here on the calling thread with asideMutex_ held; Get must therefore
    // never take that mutex.
    aside_ = RunAside([this] {
        try {
            for (const Recipe& recipe : kRecipes) Get(recipe.name);
        } catch (const std::exception& e) {
            // What is left is made on first use.
            LogError("textures: making the built-in textures aside failed: ", e.what());
        }
    });
}

void BuiltinTextures::WaitForAside() {
    std::future<void> work;
    {
        const std::lock_guard<std::mutex> lock(asideMutex_);
        // The future is moved out under the lock but waited for outside it, so other callers are
        // not held up by the work. A later call finds no valid future and returns.
        work = std::move(aside_);
    }
    if (work.valid()) work.get();
}

std::shared_ptr<Texture> Texture::Named(std::string_view name) { return BuiltinTextures::Shared().Get(name); }

namespace {
std::atomic<int> gBuiltinsAsideCalls{0};
}  // namespace

void Texture::MakeBuiltinsAside() {
    // Counts every call, including those that start nothing.
    gBuiltinsAsideCalls.fetch_add(1);
    BuiltinTextures::Shared().MakeAllAside();
}

int Texture::BuiltinsAsideCalls() { return gBuiltinsAsideCalls.load(); }

void Texture::WaitForBuiltinsAside() { BuiltinTextures::Shared().WaitForAside(); }

}  // namespace engine
