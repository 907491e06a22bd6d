#include "content/world/level_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "content/world/level_description.h"
#include "content/world/level_map.h"
#include "platform/core/math.h"
#include "platform/core/noise.h"
#include "platform/render/texture.h"

namespace level_pictures {
namespace {

using engine::Colour;
using engine::Vector3;

Colour Mix(const Colour& a, const Colour& b, float t) {
    return Colour(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}
Colour Times(const Colour& a, const Colour& b) { return Colour(a.r * b.r, a.g * b.g, a.b * b.b, 1.0f); }

// floor() for the patterns' coordinates (well inside an int's range):
// without SSE 4.1 std::floor is a library call, here one per pixel or more.
float Floor(float v) {
    const float t = float(int(v));
    return t > v ? t - 1 : t;
}

bool Solid(char c) { return c == '#' || c == ' ' || c == 'B'; }

// A lamp under the ceiling, as the shader lights: colour × intensity, with
// a fall-off (1 - d² / range²)² to its range.
struct Lamp {
    Vector3 at;
    Colour colour;
    float inverseRange2;
};

// One cell a column's ray crosses: from t0 to t1 (m along the view's
// forward axis), entered across an x boundary (`acrossX`) or a z one.
struct Segment {
    int col, row;
    char c;
    float t0, t1;
    bool acrossX;
    int step;  // the ray's step along that axis: the entry face's normal is -step
};

// What a pixel's ray met.
struct Hit {
    float t = -1;  // m along the forward axis; below 0: nothing (fog)
    Vector3 at{0.0f}, normal{0.0f};
    Colour albedo{0, 0, 0, 1};
    bool glows = false;  // a lamp or the sky: its colour as it is
};

enum class Pattern_ { Plain, Stripes, Checker, Tiles, Panels, Noise, Grime };
Pattern_ PatternNamed(const std::string& name) {
    if (name == "stripes") return Pattern_::Stripes;
    if (name == "checker") return Pattern_::Checker;
    if (name == "tiles") return Pattern_::Tiles;
    if (name == "panels") return Pattern_::Panels;
    if (name == "noise") return Pattern_::Noise;
    if (name == "grime") return Pattern_::Grime;
    return Pattern_::Plain;
}

class View {
public:
    View(const LevelMap& map, const Look& look, int width, int height)
        : map_(map), k_(look), width_(width), height_(height) {
        int startCol = map.Width() / 2, startRow = map.Depth() / 2;
        for (int row = 0; row < map.Depth(); ++row)
            for (int col = 0; col < map.Width(); ++col) {
                const char c = map.At(col, row);
                if (c == 'P') startCol = col, startRow = row;
                if (c == 'l' || c == 'f')
                    lamps_.push_back({Centre(col, row) + Vector3(0, k_.wallHeight - 0.3f, 0),
                                      k_.light * (k_.lightIntensity * (c == 'f' ? 0.6f : 1.0f)),
                                      1.0f / (k_.lightRange * k_.lightRange)});
            }
        eye_ = Centre(startCol, startRow) + Vector3(0, k_.eyeHeight, 0);
        const float yaw = k_.yaw * engine::kDeg2Rad;
        forward_[0] = std::sin(yaw), forward_[1] = std::cos(yaw);
        right_[0] = std::cos(yaw), right_[1] = -std::sin(yaw);
        focal_ = float(height) * 0.5f / std::tan(k_.fieldOfView * 0.5f * engine::kDeg2Rad);
        hung_ = k_.catwalkHeight >= 3.1f;  // as the builder hangs them
        sky_ = Mix(k_.fog, Colour(0.62f, 0.72f, 0.8f, 1), 0.3f);
        wallPattern_ = PatternNamed(k_.wallPattern);
        floorPattern_ = PatternNamed(k_.floorPattern);
        ceilingPattern_ = PatternNamed(k_.ceilingPattern);
    }

    engine::Image Draw() {
        engine::Image image(width_, height_);
        for (int x = 0; x < width_; ++x) {
            const float u = (float(x) + 0.5f - float(width_) * 0.5f) / focal_;
            const float dx = forward_[0] + right_[0] * u, dz = forward_[1] + right_[1] * u;
            March(dx, dz);
            LampsNear(dx, dz);
            for (int y = 0; y < height_; ++y) {
                const float v = (float(height_) * 0.5f - (float(y) + 0.5f)) / focal_;
                image.Set(x, y, Shade(Trace(dx, dz, v), std::sqrt(dx * dx + dz * dz + v * v)));
            }
        }
        return image;
    }

private:
    Vector3 Centre(int col, int row) const {
        return {float(col) * k_.cellSize, 0.0f, float(map_.Depth() - 1 - row) * k_.cellSize};
    }

    // The cells along the ray (dx, dz) per metre forward, up to a wall or the
    // fog's end: a grid walk (cell k covers [k - 0.5, k + 0.5) cells).
    void March(float dx, float dz) {
        segments_.clear();
        const float reach = k_.fogEnd;
        float gx = eye_.x / k_.cellSize + 0.5f, gz = eye_.z / k_.cellSize + 0.5f;
        int col = int(std::floor(gx)), k = int(std::floor(gz));
        const int sx = dx > 0 ? 1 : -1, sz = dz > 0 ? 1 : -1;
        const float big = 1e30f;
        const float deltaX = dx != 0 ? k_.cellSize / std::fabs(dx) : big;
        const float deltaZ = dz != 0 ? k_.cellSize / std::fabs(dz) : big;
        float nextX = dx != 0 ? (float(sx > 0 ? col + 1 : col) - gx) * k_.cellSize / dx : big;
        float nextZ = dz != 0 ? (float(sz > 0 ? k + 1 : k) - gz) * k_.cellSize / dz : big;
        float t = 0;
        bool acrossX = false;
        int step = 0;
        for (int guard = 0; guard < 4096; ++guard) {
            const int row = map_.Depth() - 1 - k;
            const char c = map_.At(col, row);
            const float end = std::min(nextX, nextZ);
            segments_.push_back({col, row, c, t, end, acrossX, step});
            if (Solid(c) || t > reach) return;
            if (nextX < nextZ) {
                t = nextX, nextX += deltaX, col += sx, acrossX = true, step = sx;
            } else {
                t = nextZ, nextZ += deltaZ, k += sz, acrossX = false, step = sz;
            }
        }
    }

    // The lamps that can light what this column shows: those within their
    // range of the ray's path on the plan (the renderer casts no shadows, and
    // a lamp behind a wall lights only the wall's far face).
    void LampsNear(float dx, float dz) {
        near_.clear();
        const float end = segments_.empty() ? 0.0f : std::min(segments_.back().t0, k_.fogEnd);
        const float along2 = dx * dx + dz * dz;
        for (const Lamp& lamp : lamps_) {
            const float px = lamp.at.x - eye_.x, pz = lamp.at.z - eye_.z;
            const float t = std::clamp((px * dx + pz * dz) / along2, 0.0f, end);
            const float ox = px - dx * t, oz = pz - dz * t;
            if ((ox * ox + oz * oz) * lamp.inverseRange2 < 1) near_.push_back(&lamp);
        }
    }

    Hit Surface(float t, float dx, float dz, float v, const Vector3& normal, const Colour& albedo) const {
        Hit h;
        h.t = t;
        h.at = {eye_.x + dx * t, eye_.y + v * t, eye_.z + dz * t};
        h.normal = normal;
        h.albedo = albedo;
        return h;
    }
    // The pattern's brightness at (s, t) m of a surface: a sketch of the
    // built-in texture of that name (its bands, squares, tiles and panels
    // with the texture's own numbers, and a blotchy noise of the sketch's
    // own), cheaper than making the texture itself.
    float Pattern(Pattern_ kind, float s, float t) const {
        const float a = s / k_.textureTile, b = t / k_.textureTile;
        auto fract = [](float v) { return v - Floor(v); };
        using engine::Texture;
        auto grid = [&](const Texture::Pattern& p) {
            const float count = float(p.count);
            return fract(a * count) < p.line || fract(b * count) < p.line ? p.dark : p.light;
        };
        switch (kind) {
            case Pattern_::Stripes: {
                const Texture::Pattern& p = Texture::kStripes;
                return fract(a * float(p.count)) < p.line ? p.light : p.dark;
            }
            case Pattern_::Checker: {
                const Texture::Pattern& p = Texture::kChecker;
                return (int(Floor(a * float(p.count))) + int(Floor(b * float(p.count)))) & 1 ? p.dark : p.light;
            }
            case Pattern_::Tiles: return grid(Texture::kTiles);
            case Pattern_::Panels: return grid(Texture::kPanels);
            case Pattern_::Noise:
            case Pattern_::Grime: {
                const float n = engine::CellHash01(int(Floor(a * 12)), int(Floor(b * 12)));
                return kind == Pattern_::Noise ? 0.75f + 0.25f * n : 0.6f + 0.4f * n;
            }
            case Pattern_::Plain: break;
        }
        return 1;
    }

    // The first surface the pixel's ray (dx, v, dz per metre forward) meets.
    Hit Trace(float dx, float dz, float v) const {
        const float e = eye_.y, deckTop = k_.catwalkHeight, deckBottom = deckTop - 0.2f;
        for (const Segment& s : segments_) {
            const float h0 = e + v * s.t0;
            auto face = [&](const Colour& colour, Pattern_ texture) {
                const Vector3 side = s.acrossX ? Vector3(float(-s.step), 0, 0) : Vector3(0, 0, float(-s.step));
                Hit h = Surface(s.t0, dx, dz, v, side, colour);
                h.albedo = h.albedo * Pattern(texture, s.acrossX ? h.at.z : h.at.x, h.at.y);
                return h;
            };
            if (Solid(s.c)) {
                if (h0 < 0 || h0 > k_.wallHeight) return {};
                Hit h = face(k_.wall, wallPattern_);
                for (float pipe : k_.pipeHeights) {
                    const float q = (h.at.y - pipe) / k_.pipeRadius;
                    if (std::fabs(q) < 1) h.albedo = k_.pipe * (0.45f + 0.55f * std::sqrt(1 - q * q));
                }
                return h;
            }
            const bool deck = s.c == 'w';
            const float floor = deck && !hung_ ? k_.catwalkHeight : 0.0f;
            if (deck && !hung_ && h0 < floor) return face(k_.catwalk, Pattern_::Plain);
            if (deck && hung_ && h0 >= deckBottom && h0 <= deckTop) return face(k_.catwalk, Pattern_::Plain);
            if (v < 0) {
                const float t = (floor - e) / v;
                if (t <= s.t1) {
                    Hit h = Surface(t, dx, dz, v, {0, 1, 0}, floor > 0 ? k_.catwalk : k_.floor);
                    if (floor <= 0) h.albedo = h.albedo * Pattern(floorPattern_, h.at.x, h.at.z);
                    return h;
                }
            } else if (v > 0) {
                if (deck && hung_) {
                    const float t = (deckBottom - e) / v;
                    if (t <= s.t1) return Surface(t, dx, dz, v, {0, -1, 0}, k_.catwalk);
                }
                const float t = (k_.wallHeight - e) / v;
                if (t <= s.t1) {
                    Hit h = Surface(t, dx, dz, v, {0, -1, 0}, k_.ceiling);
                    if (s.c == 'D') {
                        h.albedo = sky_;  // the drop shaft, open to the sky
                        h.glows = true;
                        return h;
                    }
                    const Vector3 c = Centre(s.col, s.row);
                    const float half = k_.cellSize * 0.15f;  // the lamp panel: 0.3 of the cell
                    if ((s.c == 'l' || s.c == 'f') && std::fabs(h.at.x - c.x) < half && std::fabs(h.at.z - c.z) < half) {
                        h.albedo = k_.light;
                        h.glows = true;
                        return h;
                    }
                    h.albedo = h.albedo * Pattern(ceilingPattern_, h.at.x, h.at.z);
                    return h;
                }
            }
        }
        return {};
    }

    // Lit as the renderer lights (ambient plus each lamp's Lambert term),
    // then fogged by the distance: `length` m of ray per metre forward.
    Colour Shade(const Hit& h, float length) const {
        if (h.t < 0) return k_.fog;
        const float distance = h.t * length;
        const float fog = k_.fogEnd <= k_.fogStart ? (distance >= k_.fogEnd ? 1.0f : 0.0f)
                                                  : std::clamp((distance - k_.fogStart) / (k_.fogEnd - k_.fogStart), 0.0f, 1.0f);
        if (fog >= 1) return k_.fog;
        Colour c = h.albedo;
        if (!h.glows) {
            Colour light = k_.ambient;
            for (const Lamp* near : near_) {
                const Lamp& lamp = *near;
                const Vector3 to = lamp.at - h.at;
                const float d2 = engine::Dot(to, to);
                float fall = 1.0f - d2 * lamp.inverseRange2;
                if (fall <= 0) continue;
                const float facing = engine::Dot(h.normal, to);
                if (facing <= 0) continue;
                fall = std::min(fall, 1.0f);
                light = light + lamp.colour * (fall * fall * facing / std::sqrt(std::max(d2, 1e-6f)));
            }
            c = Times(c, light);
        }
        const Colour out = Mix(c, k_.fog, fog);
        return Colour(std::min(out.r, 1.0f), std::min(out.g, 1.0f), std::min(out.b, 1.0f), 1.0f);
    }

    const LevelMap& map_;
    const Look& k_;
    int width_, height_;
    Vector3 eye_{0.0f};
    float forward_[2] = {0, 1}, right_[2] = {1, 0};
    float focal_ = 1;
    bool hung_ = false;
    Colour sky_;
    Pattern_ wallPattern_, floorPattern_, ceilingPattern_;
    std::vector<Lamp> lamps_;
    std::vector<Segment> segments_;  // the current column's, reused
    std::vector<const Lamp*> near_;  // the lamps that light it
};

}  // namespace

Look LookOf(const level_description::LevelDescription& d) {
    Look k;
    k.wall = d.wall.look.colour;
    k.floor = d.floor.look.colour;
    k.ceiling = d.ceiling.look.colour;
    k.catwalk = d.catwalk.look.colour;
    k.light = d.light.colour.value_or(k.light);
    k.ambient = d.atmosphere.ambientColour;
    k.wallPattern = d.wall.look.texture;
    k.floorPattern = d.floor.look.texture;
    k.ceilingPattern = d.ceiling.look.texture;
    k.cellSize = d.cellSize;
    k.wallHeight = d.wallHeight;
    k.textureTile = d.textureTile;
    k.yaw = d.playerYaw;
    k.lightIntensity = d.light.intensity;
    k.lightRange = d.light.range;
    k.catwalkHeight = d.catwalkHeight;
    if (d.atmosphere.fogMode == engine::FogMode::Linear) {
        k.fog = d.atmosphere.fogColour;
        k.fogStart = d.atmosphere.fogStart;
        // A view reaches no further than the fog's end: at least a metre.
        k.fogEnd = std::max(d.atmosphere.fogEnd, 1.0f);
    }
    if (d.pipes) {
        k.pipe = d.pipes->colour;
        k.pipeRadius = d.pipes->radius;
        k.pipeHeights = d.pipes->heights;
    }
    return k;
}

engine::Image DrawView(const LevelMap& map, const Look& look, int width, int height) {
    return View(map, look, width, height).Draw();
}

}  // namespace level_pictures
