// Texture: an image made by code plus how it is sampled (wrap, filtering),
// shared by materials through std::shared_ptr. No GPU state: the renderer
// uploads a texture when it first draws it and again after MarkChanged().
// The generators make the muted, worn patterns of the levels (checker, noise,
// grime, stripes, tiles); they return light patterns around white so that a
// material's colour tints them. Every generated pattern tiles seamlessly.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/image.h"

namespace engine {

class Texture {
public:
    std::string name;
    Image image;
    bool repeat = true;  // wrap coordinates outside [0, 1] (else clamp to the edge)
    bool smooth = true;  // bilinear filtering with mipmaps (else nearest pixels)

    Texture() = default;
    Texture(std::string textureName, Image pixels) : name(std::move(textureName)), image(std::move(pixels)) {}

    int Width() const { return image.width; }
    int Height() const { return image.height; }
    // Bumped by MarkChanged() after the pixels were edited.
    std::uint64_t Version() const { return version_; }
    void MarkChanged() { ++version_; }

    // ---- generators (size: width and height in pixels, at least 1) --------
    static std::shared_ptr<Texture> Solid(const Colour& colour, int size = 4);
    // cells x cells squares of alternating colours.
    static std::shared_ptr<Texture> Checker(int size, int cells, const Colour& a, const Colour& b);
    // Fractal value noise between `low` and `high` (brightness); `cells` is
    // the coarsest feature count across the texture.
    static std::shared_ptr<Texture> Noise(int size, int cells, float low, float high, std::uint32_t seed);
    // Noise with dark blotches and downward streaks: worn, dirty surfaces.
    static std::shared_ptr<Texture> Grime(int size, std::uint32_t seed);
    // `count` bands of colour a with colour b between them; `fill` is a's
    // share of each band (0 to 1); vertical bands when `vertical`.
    static std::shared_ptr<Texture> Stripes(int size, int count, float fill, const Colour& a, const Colour& b,
                                            bool vertical);
    // count x count tiles separated by grout lines `grout` (fraction of a
    // tile) wide; each tile's brightness varies by up to `variation`.
    static std::shared_ptr<Texture> Tiles(int size, int count, float grout, const Colour& tile, const Colour& line,
                                          float variation, std::uint32_t seed);

    // The built-in patterns made of bands, squares or tiles, as numbers a
    // sketch of them can share (the menu's level pictures draw them without
    // making the textures): how many across one repeat; the line's share
    // (stripes: a's share of each band; tiles and panels: the grout, as a
    // fraction of a tile); the brightness of the light part and the dark one.
    struct Pattern {
        int count;
        float line;
        float light, dark;
    };
    static constexpr Pattern kChecker{8, 0, 1.0f, 0.62f};
    static constexpr Pattern kStripes{8, 0.5f, 1.0f, 0.78f};
    static constexpr Pattern kTiles{8, 0.06f, 0.97f, 0.55f};
    static constexpr Pattern kPanels{2, 0.04f, 0.95f, 0.45f};

    // The built-in textures that scene files name: "white", "checker",
    // "noise", "grime", "stripes", "tiles", "panels" (ceiling panels).
    // The same object for the same name for the whole run: made once, on
    // first use or by the worker MakeBuiltinsAside starts, and kept (under
    // a megabyte in all), so a level whose material is gone is not made
    // again at the next load. nullptr for an unknown name. Any thread.
    static std::shared_ptr<Texture> Named(std::string_view name);
    static std::vector<std::string_view> BuiltinNames();
    // The built-in texture `name` made anew, outside any cache (nullptr for
    // an unknown name): the pixels Named hands out.
    static std::shared_ptr<Texture> MakeBuiltin(std::string_view name);
    // Makes every built-in texture (the pixels; uploads stay with the
    // renderer) on a worker thread for Named, so that a level's first load
    // finds them made. Once a run; later calls do nothing.
    static void MakeBuiltinsAside();
    // Waits until the worker MakeBuiltinsAside started is done.
    static void WaitForBuiltinsAside();
    // How many times MakeBuiltinsAside was called this run (tests: that the
    // splash starts the worker, and when).
    static int BuiltinsAsideCalls();

private:
    std::uint64_t version_ = 1;
};

// The built-in textures by name, each made at most once (Texture::Named
// uses one for the whole run; a test may make its own). Safe from any
// thread: each texture has a lock of its own, held while it is made, so a
// Get for a texture another thread is making waits for just that one, and
// one nobody has reached yet is made by the caller.
class BuiltinTextures {
public:
    BuiltinTextures();
    ~BuiltinTextures();  // waits for its worker
    BuiltinTextures(const BuiltinTextures&) = delete;
    BuiltinTextures& operator=(const BuiltinTextures&) = delete;

    static BuiltinTextures& Shared();

    // nullptr for an unknown name.
    std::shared_ptr<Texture> Get(std::string_view name);
    // Starts a worker that makes every texture not made yet (once; later
    // calls do nothing), on the calling thread where no thread is to be had.
    void MakeAllAside();
    void WaitForAside();
    // How many textures this cache has made (each name counts once at most).
    int Made() const { return made_.load(); }

private:
    struct Slot;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<int> made_{0};
    std::mutex asideMutex_;
    std::future<void> aside_;  // under asideMutex_
    bool asideStarted_ = false;
};

}  // namespace engine
