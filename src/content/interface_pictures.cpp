#include "content/interface_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <utility>

#include "audio/interface_sounds.h"
#include "content/picture_shapes.h"
#include "content/weapon_models.h"
#include "platform/audio/audio_system.h"
#include "platform/core/math.h"
#include "platform/core/noise.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"

namespace interface_pictures {

namespace {

using engine::Colour;
using engine::Vector2;

// ---- the canvas ---------------------------------------------------------
// Straight (not premultiplied) RGBA in floats, painted back to front. Shape
// coordinates are in units of the canvas's width: x from 0 to 1, y from 0 at
// the top row to height/width at the bottom.
class Canvas {
public:
    Canvas(int width, int height)
        : w_(width), h_(height), pixels_(std::size_t(width) * std::size_t(height), Colour(0.0f)) {}

    int Width() const { return w_; }
    int Height() const { return h_; }
    float Pixel() const { return 1.0f / float(w_); }  // one pixel in units
    Vector2 Centre(int x, int y) const { return {(float(x) + 0.5f) * Pixel(), (float(y) + 0.5f) * Pixel()}; }
    Colour& At(int x, int y) { return pixels_[std::size_t(y) * std::size_t(w_) + std::size_t(x)]; }

    // Lays `c` over the pixel with `coverage` (0..1) of its alpha.
    void Over(int x, int y, const Colour& c, float coverage) {
        const float a = c.a * coverage;
        if (a <= 0) return;
        Colour& d = At(x, y);
        const float below = d.a * (1 - a);
        const float out = a + below;
        d = Colour((Vector3(c) * a + Vector3(d) * below) / out, out);
    }

    // To a texture. Fully transparent pixels take the colour of a covered
    // neighbour, so that filtering at a shape's edge blends toward the
    // shape's colour rather than toward black.
    std::shared_ptr<engine::Texture> ToTexture(std::string name) {
        engine::Image image(w_, h_);
        std::uint8_t* out = image.pixels.data();
        auto byte = [](float v) { return std::uint8_t(engine::Clamp01(v) * 255.0f + 0.5f); };
        for (const Colour& p : pixels_) {
            out[0] = byte(p.r), out[1] = byte(p.g), out[2] = byte(p.b), out[3] = byte(p.a);
            out += 4;
        }
        // A transparent pixel next to a covered one takes that one's colour,
        // so that filtering at a shape's edge blends toward the shape rather
        // than toward black. (Only covered pixels are copied from, so one
        // pass in place is enough.)
        std::uint8_t* const first = image.pixels.data();
        const std::ptrdiff_t row = std::ptrdiff_t(w_) * 4;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                std::uint8_t* p = first + y * row + x * 4;
                if (p[3] != 0) continue;
                const std::uint8_t* from = nullptr;
                if (x > 0 && p[-4 + 3]) from = p - 4;
                else if (x + 1 < w_ && p[4 + 3]) from = p + 4;
                else if (y > 0 && p[-row + 3]) from = p - row;
                else if (y + 1 < h_ && p[row + 3]) from = p + row;
                if (from) p[0] = from[0], p[1] = from[1], p[2] = from[2];
            }
        auto texture = std::make_shared<engine::Texture>(std::move(name), std::move(image));
        texture->repeat = false;
        return texture;
    }

private:
    using Vector3 = engine::Vector3;
    int w_, h_;
    std::vector<Colour> pixels_;
};

using Fill = std::function<Colour(Vector2)>;

Colour Mix(const Colour& a, const Colour& b, float t) { return a + (b - a) * t; }

Fill Flat(const Colour& c) {
    return [c](Vector2) { return c; };
}
// From `top` at y0 to `bottom` at y1 (units), held beyond.
Fill Vertical(const Colour& top, const Colour& bottom, float y0, float y1) {
    return [=](Vector2 p) { return Mix(top, bottom, engine::InverseLerp(y0, y1, p.y)); };
}

// Paints where sdf(p) < 0 with one pixel of anti-aliasing, over a dark rim
// `rim` units wide when rim > 0 (marks stay readable over light and dark
// scenes alike). The canvas is walked in tiles of 8 px: the distance at a
// tile's centre bounds every pixel in it (min and max of true distances
// never overestimate), so a tile far outside is skipped and one deep inside
// is filled without looking.
template <class Sdf> void Paint(Canvas& c, Sdf&& sdf, const Fill& fill, float rim = 0) {
    constexpr int kTile = 8;
    static const Colour kRim(0, 0, 0, 0.55f);
    const float px = c.Pixel();
    const float reach = (float(kTile) * 0.7072f + 1) * px + rim;
    auto coverage = [px](float d) { return engine::Clamp01(0.5f - d / px); };
    for (int ty = 0; ty < c.Height(); ty += kTile)
        for (int tx = 0; tx < c.Width(); tx += kTile) {
            const float d = sdf(Vector2(float(tx + kTile / 2) * px, float(ty + kTile / 2) * px));
            if (d > reach) continue;
            const bool inside = d < -reach;
            for (int y = ty; y < std::min(ty + kTile, c.Height()); ++y)
                for (int x = tx; x < std::min(tx + kTile, c.Width()); ++x) {
                    const Vector2 p = c.Centre(x, y);
                    const float at = inside ? -reach : sdf(p);
                    if (rim > 0) c.Over(x, y, kRim, coverage(at - rim));
                    const float shape = coverage(at);
                    if (shape > 0) c.Over(x, y, fill(p), shape);
                }
        }
}
template <class Sdf> void Paint(Canvas& c, Sdf&& sdf, const Colour& colour) { Paint(c, sdf, Flat(colour)); }
template <class Sdf> void Outlined(Canvas& c, Sdf&& sdf, const Fill& fill, float rim = 0.012f) {
    Paint(c, sdf, fill, rim);
}

// ---- signed distances (units; negative inside) ----------------------------
using namespace picture_shapes;

// ---- noise for the worn surfaces of the splash and the overlay -----------
float Hash(int x, int y, std::uint32_t seed) { return engine::SumHash01(x, y, seed); }
float ValueNoise(float x, float y, std::uint32_t seed) {
    return engine::ValueNoise(x, y, [seed](int ix, int iy) { return Hash(ix, iy, seed); });
}
// Three octaves, 0..1.
float Fractal(float x, float y, std::uint32_t seed) {
    return (ValueNoise(x, y, seed) * 4 + ValueNoise(x * 2, y * 2, seed + 1) * 2 + ValueNoise(x * 4, y * 4, seed + 2)) /
           7.0f;
}
// v modulo m for m > 0, in [0, m) (std::fmod is slow and keeps the sign).
float Wrap(float v, float m) { return v - std::floor(v / m) * m; }
float SmoothStep(float a, float b, float v) {
    const float t = engine::InverseLerp(a, b, v);
    return t * t * (3 - 2 * t);
}

// ---- the palette (ART: muted, one warm accent) ----------------------------
const Colour kAccent(0.85f, 0.76f, 0.48f, 1);
const Colour kMarkTop(0.93f, 0.92f, 0.89f, 1);
const Colour kMarkBottom(0.7f, 0.69f, 0.66f, 1);
const Colour kWhite(1, 1, 1, 1);

Colour WithAlpha(Colour c, float alpha) {
    c.a = alpha;
    return c;
}

constexpr int kIcon = 96;  // faces and marks, square: 1.5 times a 64 px slot at 720p

// The rounded dark panel of every face, with a faint accent border.
void Backdrop(Canvas& c) {
    auto panel = [](Vector2 p) { return Box(p, {0.5f, 0.5f}, {0.46f, 0.46f}, 0.15f); };
    Paint(c, panel, Vertical({0.14f, 0.14f, 0.16f, 0.86f}, {0.05f, 0.05f, 0.06f, 0.86f}, 0.05f, 0.95f));
    Paint(c, [&](Vector2 p) { return Ring(panel(p) + 0.012f, 0.014f); }, WithAlpha(kAccent, 0.35f));
}

std::shared_ptr<engine::Texture> SlotEmpty() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    Paint(c, [](Vector2 p) { return Ring(Box(p, {0.5f, 0.5f}, {0.2f, 0.2f}, 0.06f), 0.012f); },
          Colour(1, 1, 1, 0.08f));
    return c.ToTexture(kSlotEmpty);
}

// One cartridge standing with its base at `base`: brass case, rim, and a
// pointed copper bullet.
void Cartridge(Canvas& c, Vector2 base, float scale) {
    const float half = 0.055f * scale, caseHeight = 0.32f * scale;
    const float neck = base.y - caseHeight;
    auto shine = [base, half](const Colour& light, const Colour& dark) {
        return Fill([=](Vector2 p) {
            const float t = engine::InverseLerp(base.x - half, base.x + half, p.x);
            return Mix(light, dark, std::fabs(t - 0.3f) * 1.4f);
        });
    };
    auto caseShape = [=](Vector2 p) { return Box(p, {base.x, base.y - caseHeight * 0.5f}, {half, caseHeight * 0.5f}, 0.01f); };
    auto bullet = [=](Vector2 p) {
        const float r = 0.16f * scale, off = r - half * 0.9f;
        const float lens = Both(Circle(p, {base.x - off, neck}, r), Circle(p, {base.x + off, neck}, r));
        return Both(lens, p.y - neck - 0.002f);
    };
    Outlined(c, [&](Vector2 p) { return Union(caseShape(p), bullet(p)); }, Flat(Colour(0, 0, 0, 0)), 0.01f);
    Paint(c, bullet, shine({0.93f, 0.6f, 0.38f, 1}, {0.5f, 0.26f, 0.14f, 1}));
    Paint(c, caseShape, shine({1.0f, 0.86f, 0.45f, 1}, {0.55f, 0.4f, 0.14f, 1}));
    Paint(c, [=](Vector2 p) { return Box(p, {base.x, base.y - 0.012f * scale}, {half * 1.12f, 0.012f * scale}, 0.004f); },
          Colour(0.62f, 0.47f, 0.18f, 1));
}

std::shared_ptr<engine::Texture> Ammo() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    // Up and a little to the left: a slot writes its count at the lower right.
    Cartridge(c, {0.3f, 0.7f}, 0.9f);
    Cartridge(c, {0.62f, 0.7f}, 0.9f);
    Cartridge(c, {0.46f, 0.74f}, 0.98f);
    return c.ToTexture(kAmmo);
}

// A red cross of arm length `arm` and thickness `thick` (half extents).
float Cross(Vector2 p, Vector2 c, float arm, float thick) {
    return Union(Box(p, c, {arm, thick}, thick * 0.3f), Box(p, c, {thick, arm}, thick * 0.3f));
}

std::shared_ptr<engine::Texture> Medkit() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    // Up and a little to the left, clear of the slot's count.
    auto handle = [](Vector2 p) { return Ring(Box(p, {0.46f, 0.27f}, {0.09f, 0.065f}, 0.04f), 0.035f); };
    auto body = [](Vector2 p) { return Box(p, {0.46f, 0.49f}, {0.28f, 0.19f}, 0.05f); };
    Outlined(c, [&](Vector2 p) { return Union(handle(p), body(p)); }, Flat(Colour(0, 0, 0, 0)), 0.01f);
    Paint(c, handle, Colour(0.5f, 0.5f, 0.52f, 1));
    Paint(c, body, Vertical({0.95f, 0.94f, 0.91f, 1}, {0.7f, 0.69f, 0.66f, 1}, 0.3f, 0.68f));
    Paint(c, [](Vector2 p) { return Cross(p, {0.46f, 0.49f}, 0.13f, 0.045f); },
          Vertical({0.9f, 0.16f, 0.14f, 1}, {0.62f, 0.07f, 0.07f, 1}, 0.36f, 0.62f));
    return c.ToTexture(kMedkit);
}

// ---- guns: their silhouettes (the catalogue's) on a 2:1 canvas -------------
std::shared_ptr<engine::Texture> Gun(const weapon_models::GunKind& gun) {
    static const Fill gunFill = Vertical(kMarkTop, kMarkBottom, 0.1f, 0.4f);
    static const Fill goldFill = Vertical({0.98f, 0.88f, 0.6f, 1}, {0.72f, 0.58f, 0.3f, 1}, 0.1f, 0.4f);
    Canvas c(2 * kIcon, kIcon);
    Outlined(c, gun.mark, gun.goldMark ? goldFill : gunFill, 0.008f);
    return c.ToTexture(gun.picture);
}

// ---- power-up faces --------------------------------------------------------
std::shared_ptr<engine::Texture> Tracker() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    const Vector2 o(0.5f, 0.5f);
    Paint(c, [&](Vector2 p) { return Polygon(p, {o, {0.5f, 0.2f}, {0.72f, 0.29f}}); }, WithAlpha(kAccent, 0.3f));
    Paint(c, [&](Vector2 p) { return Ring(Circle(p, o, 0.3f), 0.026f); }, kAccent);
    Paint(c, [&](Vector2 p) { return Ring(Circle(p, o, 0.18f), 0.018f); }, WithAlpha(kAccent, 0.7f));
    Paint(c, [&](Vector2 p) { return Union(Box(p, o, {0.3f, 0.006f}), Box(p, o, {0.006f, 0.3f})); },
          WithAlpha(kAccent, 0.35f));
    Paint(c, [](Vector2 p) { return Circle(p, {0.63f, 0.37f}, 0.085f); }, Colour(0.9f, 0.2f, 0.15f, 0.3f));
    Paint(c, [](Vector2 p) { return Circle(p, {0.63f, 0.37f}, 0.045f); }, Colour(0.95f, 0.25f, 0.18f, 1));
    return c.ToTexture(kPowerUpTracker);
}

std::shared_ptr<engine::Texture> Stamina() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    // Two bolts side by side: the doubled rate.
    for (float dx : {-0.11f, 0.11f}) {
        auto bolt = [dx](Vector2 p) {
            p.x -= dx;
            return Polygon(p, {{0.56f, 0.18f}, {0.36f, 0.53f}, {0.49f, 0.53f}, {0.43f, 0.82f}, {0.65f, 0.44f},
                               {0.52f, 0.44f}, {0.6f, 0.18f}});
        };
        Outlined(c, bolt, Vertical({1.0f, 0.93f, 0.5f, 1}, {0.9f, 0.6f, 0.15f, 1}, 0.2f, 0.8f), 0.01f);
    }
    return c.ToTexture(kPowerUpStamina);
}

std::shared_ptr<engine::Texture> Flashlight() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    const Vector2 lens(0.55f, 0.5f);
    Paint(c, [&](Vector2 p) { return Polygon(p, {{0.52f, 0.45f}, {0.83f, 0.16f}, {0.9f, 0.5f}, {0.6f, 0.55f}}); },
          Fill([lens](Vector2 p) {
              return Colour(1, 0.96f, 0.75f, 0.75f * (1 - engine::Clamp01(glm::length(p - lens) / 0.42f)));
          }));
    Outlined(c, [](Vector2 p) { return Segment(p, {0.2f, 0.76f}, {0.44f, 0.59f}, 0.055f); },
             Vertical({0.78f, 0.78f, 0.8f, 1}, {0.45f, 0.45f, 0.48f, 1}, 0.55f, 0.8f), 0.01f);
    Outlined(c, [](Vector2 p) { return Segment(p, {0.44f, 0.59f}, {0.52f, 0.53f}, 0.085f); },
             Vertical({0.85f, 0.85f, 0.87f, 1}, {0.5f, 0.5f, 0.53f, 1}, 0.45f, 0.68f), 0.01f);
    Paint(c, [](Vector2 p) { return Circle(p, {0.55f, 0.5f}, 0.05f); }, Colour(1, 0.97f, 0.8f, 1));
    return c.ToTexture(kPowerUpFlashlight);
}

float Heart(Vector2 p) {
    return Union(Union(Circle(p, {0.405f, 0.44f}, 0.13f), Circle(p, {0.595f, 0.44f}, 0.13f)),
                 Polygon(p, {{0.29f, 0.5f}, {0.5f, 0.33f}, {0.71f, 0.5f}, {0.5f, 0.76f}}));
}

std::shared_ptr<engine::Texture> Heal() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    Outlined(c, Heart, Vertical({0.95f, 0.3f, 0.3f, 1}, {0.6f, 0.06f, 0.1f, 1}, 0.3f, 0.76f), 0.012f);
    Paint(c, [](Vector2 p) { return Cross(p, {0.5f, 0.5f}, 0.085f, 0.026f); }, kWhite);
    return c.ToTexture(kPowerUpHeal);
}

std::shared_ptr<engine::Texture> Magazine() {
    Canvas c(kIcon, kIcon);
    Backdrop(c);
    Cartridge(c, {0.45f, 0.44f}, 0.6f);
    Cartridge(c, {0.56f, 0.42f}, 0.6f);
    auto body = [](Vector2 p) {
        return Polygon(p, {{0.36f, 0.33f}, {0.6f, 0.33f}, {0.68f, 0.84f}, {0.45f, 0.84f}});
    };
    Outlined(c, body, Vertical({0.62f, 0.63f, 0.67f, 1}, {0.3f, 0.31f, 0.34f, 1}, 0.33f, 0.84f), 0.01f);
    // Full: three accent marks up the side.
    for (int i = 0; i < 3; ++i) {
        const float y = 0.72f - 0.12f * float(i);
        Paint(c, [y](Vector2 p) { return Box(p, {0.52f + (y - 0.33f) * 0.12f, y}, {0.07f, 0.018f}, 0.01f); }, kAccent);
    }
    return c.ToTexture(kPowerUpMagazine);
}

// ---- marks ---------------------------------------------------------------
std::shared_ptr<engine::Texture> Mark(const char* name, const std::function<float(Vector2)>& shape) {
    Canvas c(kIcon, kIcon);
    Outlined(c, shape, Vertical(kMarkTop, kMarkBottom, 0.15f, 0.85f), 0.016f);
    return c.ToTexture(name);
}

float Chevron(Vector2 p, float tipY, float armY) {
    return Union(Segment(p, {0.26f, armY}, {0.5f, tipY}, 0.065f), Segment(p, {0.5f, tipY}, {0.74f, armY}, 0.065f));
}

float Arrow(Vector2 p, float y, float direction) {
    const float tip = 0.5f + 0.3f * direction, back = 0.5f - 0.3f * direction, neck = 0.5f + 0.12f * direction;
    return Union(Segment(p, {back, y}, {neck, y}, 0.04f), Polygon(p, {{tip, y}, {neck, y - 0.11f}, {neck, y + 0.11f}}));
}

float Crosshair(Vector2 p) {
    const Vector2 o(0.5f, 0.5f);
    float d = Union(Ring(Circle(p, o, 0.26f), 0.05f), Circle(p, o, 0.05f));
    d = Union(d, Box(p, {0.5f, 0.15f}, {0.025f, 0.09f}));
    d = Union(d, Box(p, {0.5f, 0.85f}, {0.025f, 0.09f}));
    d = Union(d, Box(p, {0.15f, 0.5f}, {0.09f, 0.025f}));
    return Union(d, Box(p, {0.85f, 0.5f}, {0.09f, 0.025f}));
}

float Reload(Vector2 p) {
    // Most of a circle, open at the upper right where the arrow head sits.
    const Vector2 o(0.5f, 0.52f);
    const float arc = Cut(Ring(Circle(p, o, 0.26f), 0.075f), Polygon(p, {o, {0.62f, 0.02f}, {1.0f, 0.28f}}));
    // The head at the arc's upper end, pointing on clockwise.
    return Union(arc, Polygon(p, {{0.73f, 0.27f}, {0.55f, 0.13f}, {0.55f, 0.41f}}));
}

// A hand with its index finger up, pressing: use this.
float Interact(Vector2 p) {
    float d = Box(p, {0.55f, 0.62f}, {0.17f, 0.15f}, 0.07f);                 // palm
    d = Union(d, Segment(p, {0.44f, 0.5f}, {0.44f, 0.14f}, 0.058f));          // index finger
    for (float x : {0.55f, 0.645f})                                         // folded fingers
        d = Union(d, Segment(p, {x, 0.53f}, {x, 0.43f}, 0.05f));
    d = Union(d, Segment(p, {0.722f, 0.55f}, {0.722f, 0.47f}, 0.045f));
    d = Union(d, Segment(p, {0.4f, 0.66f}, {0.29f, 0.53f}, 0.052f));          // thumb
    return Union(d, Box(p, {0.56f, 0.84f}, {0.13f, 0.08f}, 0.03f));          // wrist
}

// Where a shot goes: a dot in an open middle and four short ticks round it,
// outlined dark (Mark) so that it reads on a pale wall as on a dark one.
float AimPoint(Vector2 p) {
    const Vector2 o(0.5f, 0.5f);
    float d = Circle(p, o, 0.08f);
    d = Union(d, Box(p, {0.5f, 0.17f}, {0.06f, 0.13f}));
    d = Union(d, Box(p, {0.5f, 0.83f}, {0.06f, 0.13f}));
    d = Union(d, Box(p, {0.17f, 0.5f}, {0.13f, 0.06f}));
    return Union(d, Box(p, {0.83f, 0.5f}, {0.13f, 0.06f}));
}

float Waypoint(Vector2 p) {
    const Vector2 o(0.5f, 0.5f);
    return Union(Ring(Circle(p, o, 0.32f), 0.08f),
                 Polygon(p, {{0.5f, 0.32f}, {0.66f, 0.5f}, {0.5f, 0.68f}, {0.34f, 0.5f}}));
}

// ---- full-screen pictures ------------------------------------------------
std::shared_ptr<engine::Texture> BloodOverlay() {
    // Thick at the edges and clear in the middle, blotched, with runs from
    // the top edge. White: the overlay image's colour makes it red.
    Canvas c(192, 108);
    const float aspect = float(c.Width()) / float(c.Height());
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const float u = (float(x) + 0.5f) / float(c.Width()), v = (float(y) + 0.5f) / float(c.Height());
            const Vector2 q((u - 0.5f) * 2, (v - 0.5f) * 2);
            const float r = glm::length(Vector2(q.x, q.y * 0.85f));
            const float blotch = Fractal(u * 9 * aspect / 1.8f, v * 9, 5);
            float a = SmoothStep(0.55f, 1.25f, r + (blotch - 0.5f) * 0.45f);
            // Runs: a few columns from the top, thin and tapering.
            const float column = u * 40;
            const int ci = int(column);
            const float length = 0.08f + 0.3f * Hash(ci, 0, 9) * Hash(ci, 1, 9);
            const float across = std::fabs(column - float(ci) - 0.5f);
            if (Hash(ci, 2, 9) > 0.55f && v < length) a = std::max(a, (1 - across * 3) * (1 - v / length) * 0.9f);
            const float shade = 0.75f + 0.25f * ValueNoise(u * 30, v * 17, 6);
            c.At(x, y) = Colour(shade, shade, shade, engine::Clamp01(a));
        }
    return c.ToTexture(kBloodOverlay);
}

// A pale corridor in one-point perspective: low ceiling panels with flat
// lamps (one dark), striped walls with doorways, worn carpet, fog; far down
// the corridor the creature stands, lit from above, its eyes catching light.
std::shared_ptr<engine::Texture> Splash() {
    Canvas c(480, 270);
    const float halfWidth = 1.6f, eye = 1.6f, ceiling = 2.6f, far = 40.0f, lampSpacing = 4.0f;
    const engine::Vector3 fog(0.045f, 0.043f, 0.035f);
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const float sx = ((float(x) + 0.5f) / float(c.Width()) * 2 - 1) * (16.0f / 9.0f);
            const float sy = 1 - (float(y) + 0.5f) / float(c.Height()) * 2;
            const engine::Vector3 dir(sx * 0.62f, sy * 0.62f - 0.03f, 1);
            // The nearest of the four sides and the far wall.
            float t = far;
            int surface = 4;  // 0 floor, 1 ceiling, 2 walls, 4 far wall
            if (dir.y < 0 && eye / -dir.y < t) t = eye / -dir.y, surface = 0;
            if (dir.y > 0 && (ceiling - eye) / dir.y < t) t = (ceiling - eye) / dir.y, surface = 1;
            if (dir.x != 0 && halfWidth / std::fabs(dir.x) < t) t = halfWidth / std::fabs(dir.x), surface = 2;
            const engine::Vector3 at = dir * t + engine::Vector3(0, eye, 0);
            engine::Vector3 base(0.03f);
            float lamp = 0;  // how much of the pixel is a lit lamp panel, 0..1
            if (surface == 0) {
                const float wear = (ValueNoise(at.x * 2.5f, at.z * 1.2f, 3) * 2 + ValueNoise(at.x * 6, at.z * 3, 4)) / 3;
                base = engine::Vector3(0.36f, 0.3f, 0.19f) * (0.6f + 0.5f * wear);
            } else if (surface == 1) {
                // Edges soften over one pixel's footprint on the ceiling (m).
                const float footprint = t * 1.3f / float(c.Width()) * 2;
                auto edge = [footprint](float inside) { return engine::Clamp01(inside / footprint + 0.5f); };
                const float gx = std::fabs(Wrap(at.x + 16.6f, 1.2f) - 0.6f);
                const float gz = std::fabs(Wrap(at.z, 1.2f) - 0.6f);
                const float grout = std::max(edge(gx - 0.575f), edge(gz - 0.575f));
                base = engine::Vector3(0.5f, 0.48f, 0.4f) * (1 - 0.55f * grout);
                const float nearestLamp = std::round(at.z / lampSpacing) * lampSpacing;
                if (int(nearestLamp / lampSpacing) != 4)  // that one is dead
                    lamp = edge(0.45f - std::fabs(at.x)) * edge(0.55f - std::fabs(at.z - nearestLamp));
            } else if (surface == 2) {
                const float stripe = 0.9f + 0.1f * std::sin(at.z * 9.0f);
                const float dado = at.y < 0.9f ? 0.78f : 1.0f;
                base = engine::Vector3(0.66f, 0.62f, 0.45f) * stripe * dado *
                       (0.8f + 0.25f * ValueNoise(at.z * 1.5f, at.y * 3, 4));
                // Doorways into dark rooms.
                const float side = at.x < 0 ? 0 : 1;
                const float door = Wrap(at.z + side * 3.0f, 7.0f);
                if (at.z > 5 && door > 5.8f && at.y < 2.1f) base = engine::Vector3(0.015f);
            }
            // Light: the lamps above the corridor's middle, nearest three.
            float light = 0.05f;
            const int k = int(std::round(at.z / lampSpacing));
            for (int i = k - 1; i <= k + 1; ++i) {
                if (i == 4 || i < 0) continue;
                const engine::Vector3 lamp(0, ceiling - 0.05f, float(i) * lampSpacing);
                const engine::Vector3 d = lamp - at;
                light += 2.2f / (1 + glm::dot(d, d) * 0.9f);
            }
            engine::Vector3 colour = engine::LerpUnclamped(fog, base * std::min(light, 1.3f), std::exp(-t * 0.085f));
            // A lit panel glows through the fog. Mixed in, not added: added,
            // it saturates and its edge loses the anti-aliasing.
            const engine::Vector3 panel = engine::Vector3(1, 0.97f, 0.86f) * (0.35f + 0.65f * std::exp(-t * 0.03f));
            colour = engine::LerpUnclamped(colour, panel, lamp);
            const float r = glm::length(Vector2(sx / 1.7f, sy));
            colour *= 1 - 0.65f * SmoothStep(0.45f, 1.25f, r);
            colour += engine::Vector3((Hash(x, y, 21) - 0.5f) * 0.025f);
            c.At(x, y) = Colour(colour, 1);
        }

    // The creature, right of the middle, about 2.8 m tall a few metres
    // away by the right wall: dark limbs, a hunched torso, a pale head and hands.
    const Colour body(0.02f, 0.02f, 0.025f, 1), skin(0.3f, 0.29f, 0.26f, 1);
    // Drawn in its own frame (feet at (0.715, 0.528)), set down at `feet`
    // at `scale`: clear of the title above the middle.
    const Vector2 feet(0.8f, 0.51f);
    const float scale = 0.8f;
    auto placed = [&](auto shape) {
        return [=](Vector2 p) { return shape((p - feet) / scale + Vector2(0.715f, 0.528f)) * scale; };
    };
    Paint(c, placed([](Vector2 p) {
              float d = Segment(p, {0.705f, 0.36f}, {0.69f, 0.445f}, 0.0085f);  // legs
              d = Union(d, Segment(p, {0.69f, 0.445f}, {0.7f, 0.528f}, 0.0075f));
              d = Union(d, Segment(p, {0.725f, 0.36f}, {0.735f, 0.445f}, 0.0085f));
              d = Union(d, Segment(p, {0.735f, 0.445f}, {0.73f, 0.528f}, 0.0075f));
              d = Union(d, Segment(p, {0.712f, 0.36f}, {0.706f, 0.27f}, 0.016f));  // hunched torso
              d = Union(d, Segment(p, {0.69f, 0.265f}, {0.672f, 0.34f}, 0.0065f));  // long arms
              d = Union(d, Segment(p, {0.672f, 0.34f}, {0.668f, 0.42f}, 0.0055f));
              d = Union(d, Segment(p, {0.724f, 0.265f}, {0.752f, 0.335f}, 0.0065f));
              d = Union(d, Segment(p, {0.752f, 0.335f}, {0.758f, 0.415f}, 0.0055f));
              return Union(d, Segment(p, {0.698f, 0.262f}, {0.726f, 0.262f}, 0.009f));  // shoulders
          }),
          body);
    // A pale head and long pale hands.
    Paint(c, placed([](Vector2 p) {
              float d = Circle(p, {0.704f, 0.236f}, 0.0135f);
              d = Union(d, Segment(p, {0.668f, 0.418f}, {0.664f, 0.45f}, 0.005f));
              return Union(d, Segment(p, {0.758f, 0.413f}, {0.762f, 0.445f}, 0.005f));
          }),
          skin);
    for (float ex : {0.6985f, 0.709f}) {
        Paint(c, placed([ex](Vector2 p) { return Circle(p, {ex, 0.235f}, 0.0065f); }), Colour(1, 0.85f, 0.5f, 0.25f));
        Paint(c, placed([ex](Vector2 p) { return Circle(p, {ex, 0.235f}, 0.0028f); }), Colour(1, 0.92f, 0.7f, 1));
    }
    return c.ToTexture(kSplash);
}

}  // namespace

// The creature's pale, long head looking out of the dark over hunched
// shoulders, its eyes catching the light, on the faces' rounded panel. Big
// shapes only, so that it still reads at 16 px.
engine::Image DrawIcon(int size) {
    Canvas c(size, size);
    auto panel = [](Vector2 p) { return Box(p, {0.5f, 0.5f}, {0.47f, 0.47f}, 0.16f); };
    Paint(c, panel, Vertical({0.33f, 0.31f, 0.26f, 1}, {0.09f, 0.09f, 0.1f, 1}, 0.05f, 0.95f));
    // Shoulders and neck, cut off by the panel's lower edge.
    Paint(c,
          [&](Vector2 p) {
              float d = Segment(p, {0.24f, 0.98f}, {0.4f, 0.74f}, 0.1f);
              d = Union(d, Segment(p, {0.76f, 0.98f}, {0.6f, 0.74f}, 0.1f));
              d = Union(d, Segment(p, {0.5f, 0.62f}, {0.5f, 0.9f}, 0.09f));
              return Both(d, panel(p));
          },
          Colour(0.01f, 0.01f, 0.015f, 1));
    // The head: a long skull narrowing to the jaw.
    auto head = [](Vector2 p) {
        return Union(Circle(p, {0.5f, 0.36f}, 0.2f), Segment(p, {0.5f, 0.42f}, {0.5f, 0.6f}, 0.12f));
    };
    Outlined(c, head, Vertical({0.62f, 0.6f, 0.55f, 1}, {0.3f, 0.29f, 0.26f, 1}, 0.2f, 0.7f), 0.015f);
    // Deep sockets with a warm glint each, the accent colour round the panel.
    for (float ex : {0.41f, 0.59f}) {
        Paint(c, [ex](Vector2 p) { return Circle(p, {ex, 0.4f}, 0.07f); }, Colour(0.02f, 0.02f, 0.02f, 1));
        Paint(c, [ex](Vector2 p) { return Circle(p, {ex, 0.4f}, 0.045f); }, Colour(1, 0.8f, 0.4f, 0.45f));
        Paint(c, [ex](Vector2 p) { return Circle(p, {ex, 0.4f}, 0.025f); }, Colour(1, 0.93f, 0.72f, 1));
    }
    Paint(c, [&](Vector2 p) { return Ring(panel(p) + 0.015f, 0.022f); }, WithAlpha(kAccent, 0.6f));
    return c.ToTexture("icon")->image;
}

std::vector<Picture> MakeAll() {
    using Textures = std::vector<std::shared_ptr<engine::Texture>>;
    // Three batches of about equal cost, drawn at once on their own threads
    // where the system gives threads (else one after the other): the
    // drawings share no state.
    auto splash = std::async([] { return Textures{Splash()}; });
    auto marks = std::async([] {
        Textures t = {BloodOverlay()};
        for (const weapon_models::GunKind& gun : weapon_models::Guns()) t.push_back(Gun(gun));
        return t;
    });
    Textures textures = {
        SlotEmpty(), Ammo(), Medkit(), Tracker(), Stamina(), Flashlight(), Heal(), Magazine(),
        Mark(kTouchFire, Crosshair), Mark(kTouchReload, Reload),
        Mark(kTouchSwitch, [](Vector2 p) { return Union(Arrow(p, 0.35f, 1), Arrow(p, 0.65f, -1)); }),
        Mark(kTouchJump, [](Vector2 p) { return Union(Chevron(p, 0.3f, 0.55f), Segment(p, {0.3f, 0.76f}, {0.7f, 0.76f}, 0.04f)); }),
        Mark(kTouchCrouch, [](Vector2 p) { return Union(Chevron(p, 0.55f, 0.3f), Segment(p, {0.3f, 0.76f}, {0.7f, 0.76f}, 0.04f)); }),
        Mark(kTouchMedkit, [](Vector2 p) { return Cross(p, {0.5f, 0.5f}, 0.3f, 0.1f); }),
        // Pick up: a crate with an arrow lifting it.
        Mark(kTouchPickUp, [](Vector2 p) {
            float d = Chevron(p, 0.2f, 0.4f);
            for (auto [a, b] : {std::pair{Vector2(0.3f, 0.52f), Vector2(0.7f, 0.52f)}, {{0.7f, 0.52f}, {0.7f, 0.8f}},
                                {{0.7f, 0.8f}, {0.3f, 0.8f}}, {{0.3f, 0.8f}, {0.3f, 0.52f}}})
                d = Union(d, Segment(p, a, b, 0.04f));
            return d;
        }),
        Mark(kTouchPause, [](Vector2 p) {
            return Union(Box(p, {0.38f, 0.5f}, {0.07f, 0.24f}, 0.02f), Box(p, {0.62f, 0.5f}, {0.07f, 0.24f}, 0.02f));
        }),
        Mark(kInteract, Interact), Mark(kWaypoint, Waypoint), Mark(kAimPoint, AimPoint),
    };
    for (auto* batch : {&marks, &splash})
        for (auto& t : batch->get()) textures.push_back(std::move(t));
    std::vector<Picture> pictures;
    pictures.reserve(textures.size());
    for (auto& t : textures) pictures.push_back({t->name, t});
    return pictures;
}

void AddInterfaceAssets(engine::Engine& engine) {
    // Drawn once per run and shared by every engine (tests make many): the
    // textures are plain data that nobody edits.
    static const std::vector<Picture> pictures = MakeAll();
    engine::SpriteLibrary& sprites = engine::SpriteLibrary::Of(engine);
    for (const Picture& p : pictures) sprites.Add(p.name, p.texture);
    // A gun added to the catalogue after the first drawing gets its picture now.
    for (const weapon_models::GunKind& gun : weapon_models::Guns())
        if (!sprites.Find(gun.picture)) sprites.Add(gun.picture, Gun(gun));
    interface_sounds::Install(engine::AudioSystem::Of(engine));
}

}  // namespace interface_pictures
