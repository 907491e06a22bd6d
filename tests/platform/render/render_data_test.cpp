// The renderer's data, without a window or GL: shapes, textures, shared
// materials, the camera's left-handed projection, light reach, fog, fonts,
// the painter, the components in scene files, the main camera's listener,
// and that a headless run never loads a GL driver.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/painter.h"
#include "platform/render/font.h"
#include "platform/render/light.h"
#include "platform/render/main_camera_listener.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/render_components.h"
#include "platform/render/render_settings.h"
#include "platform/render/screen_text.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// ---- shapes ----------------------------------------------------------------

struct ShapeCase {
    // Doubles as the key passed to BuiltinMesh and as the suffix of the test's name, so it may
    // hold only letters, digits and underscores.
    const char* name;
    // The plane's y extent is 0, so its vertices must all lie at one height.
    Vector3 size;  // the extent of the documented bounding box
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

// Runs once per shape in the list below. The bounds, unit normals and uv range are checked over
// the vertices, the winding over the index list.
TEST_P(ShapeTest, ClosedWellFormedAndFacingOutward) {
    const ShapeCase& c = GetParam();
    std::shared_ptr<Mesh> mesh = BuiltinMesh(c.name);
    ASSERT_TRUE(mesh);
    // Compares pointers, not contents: the second request must hand back the same object as the
    // first.
    EXPECT_EQ(BuiltinMesh(c.name), mesh) << "built-in meshes are shared";
    ASSERT_EQ(mesh->SubMeshCount(), 1);
    const std::size_t n = mesh->vertices.size();
    ASSERT_EQ(mesh->normals.size(), n);
    ASSERT_EQ(mesh->uvs.size(), n);
    ASSERT_GT(mesh->TriangleCount(), 0u);

    // The bounds start inverted, so the first vertex replaces both of them.
    Vector3 lo(1e9f), hi(-1e9f);
    for (std::size_t i = 0; i < n; ++i) {
        lo = glm::min(lo, mesh->vertices[i]);
        hi = glm::max(hi, mesh->vertices[i]);
        EXPECT_NEAR(Length(mesh->normals[i]), 1.0f, 1e-4f);
        EXPECT_GE(mesh->uvs[i].x, -1e-5f);
        EXPECT_LE(mesh->uvs[i].x, 1 + 1e-5f);
        EXPECT_GE(mesh->uvs[i].y, -1e-5f);
        EXPECT_LE(mesh->uvs[i].y, 1 + 1e-5f);
    }
    // Extent and centre come from the same two corners. The capsule must span y from -1 to 1: the
    // difference is 2 and the sum is 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(hi[k] - lo[k], c.size[k], 1e-3f) << c.name << " axis " << k;
        EXPECT_NEAR(hi[k] + lo[k], 0.0f, 1e-3f) << c.name << " is centred";
    }
    // Front faces wind clockwise seen from outside: in our left-handed frame
    // cross(b - a, c - a) points out, along the vertex normals and away from
    // the centre (every shape here is convex or flat).
    const auto& idx = mesh->subMeshes[0];
    // The loop reads three indices at a time, so a count that is not a multiple of three would run
    // past the end of the list.
    ASSERT_EQ(idx.size() % 3, 0u);
    for (std::size_t t = 0; t < idx.size(); t += 3) {
        // ASSERT rather than EXPECT: an index out of range must end the test before it is used to
        // read a vertex.
        ASSERT_LT(idx[t], n);
        ASSERT_LT(idx[t + 1], n);
        ASSERT_LT(idx[t + 2], n);
        const Vector3 &a = mesh->vertices[idx[t]], &b = mesh->vertices[idx[t + 1]], &cc = mesh->vertices[idx[t + 2]];
        Vector3 face = Cross(b - a, cc - a);
        // A zero cross product means that corners coincide or lie on one line, and then the two
        // direction checks below would have no direction to test.
        ASSERT_GT(Length(face), 0.0f) << "no degenerate triangles";
        // The sum is not normalised, because only the sign of its dot product with the face
        // matters.
        Vector3 normals = mesh->normals[idx[t]] + mesh->normals[idx[t + 1]] + mesh->normals[idx[t + 2]];
        EXPECT_GT(Dot(face, normals), 0.0f) << c.name << " triangle " << t / 3 << " winds the wrong way";
        // The plane passes through the origin, so the vector from the centre to a triangle lies in
        // the plane itself. Its dot product with the face is 0, which could not pass a
        // greater-than check.
        if (std::string(c.name) != "plane") {
            EXPECT_GT(Dot(face, (a + b + cc) / 3.0f), 0.0f) << c.name << " triangle " << t / 3 << " faces inward";
        }
    }
}

// The last argument turns each case into a readable test name ending in /box, /plane and so on,
// instead of a number.
INSTANTIATE_TEST_SUITE_P(Builtins, ShapeTest,
                         testing::Values(ShapeCase{"box", {1, 1, 1}}, ShapeCase{"plane", {1, 0, 1}},
                                         ShapeCase{"capsule", {1, 2, 1}}, ShapeCase{"cylinder", {1, 2, 1}},
                                         ShapeCase{"sphere", {1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, SizesAndUnknownNames) {
    Mesh box = MakeBox({2, 3, 4});
    Vector3 hi(-1e9f);
    for (const auto& v : box.vertices) hi = glm::max(hi, v);
    // The box is centred, so its top corner is half of each size: 2, 3, 4 gives 1, 1.5, 2.
    EXPECT_EQ(hi, Vector3(1, 1.5f, 2));
    // A capsule shorter than its two caps becomes a sphere, never inverted.
    Mesh squat = MakeCapsule(0.5f, 0.2f);
    // Half of the requested height 0.2 would put the top at 0.1. It must stay at the cap radius,
    // 0.5.
    float top = -1e9f;
    for (const auto& v : squat.vertices) top = std::max(top, v.y);
    EXPECT_NEAR(top, 0.5f, 1e-5f);
    // Four divisions each way give 16 cells of two triangles each, which makes 32.
    EXPECT_EQ(MakePlane(1, 1, 4).TriangleCount(), 32u);
    EXPECT_EQ(BuiltinMesh("teapot"), nullptr);
}

// ---- textures and materials ------------------------------------------------

float Grey(const Image& img, int x, int y) { return float(img.At(x, y)[0]); }

TEST(Textures, GeneratorsMakeTheirPatterns) {
    // Four cells across 64 pixels are 16 pixels wide. Pixel 16 is the first of the second cell,
    // and one step along both axes returns to the first colour.
    auto checker = Texture::Checker(64, 4, {1, 1, 1, 1}, {0, 0, 0, 1});
    ASSERT_EQ(checker->Width(), 64);
    EXPECT_EQ(Grey(checker->image, 0, 0), 255);
    EXPECT_EQ(Grey(checker->image, 16, 0), 0);
    EXPECT_EQ(Grey(checker->image, 16, 16), 255);

    // Four stripes across 64 pixels repeat every 16 columns: column 0 and column 16 start a period
    // and column 8 lies in the middle of one. The rows differ on purpose, since here only the
    // column decides the colour.
    auto stripes = Texture::Stripes(64, 4, 0.25f, {1, 1, 1, 1}, {0, 0, 0, 1}, true);
    EXPECT_EQ(Grey(stripes->image, 0, 30), 255);
    EXPECT_EQ(Grey(stripes->image, 8, 30), 0);
    EXPECT_EQ(Grey(stripes->image, 16, 5), 255);

    // Two tiles across 64 pixels are 32 pixels wide, so (16, 16) is the middle of the first. The
    // check there accepts anything above 200, while the grout must be exactly black.
    auto tiles = Texture::Tiles(64, 2, 0.1f, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.0f, 1);
    EXPECT_EQ(Grey(tiles->image, 0, 10), 0) << "grout at the tile's edge";
    EXPECT_GT(Grey(tiles->image, 16, 16), 200) << "tile inside";
}

// Each smaller mipmap level averages the pixels it covers, odd sizes
// included (no row or column dropped), down to one pixel.
TEST(Textures, HalfSizeAveragesWhatEachPixelCovers) {
    struct Case {
        int w, h;
        std::vector<int> grey;  // the source, row by row
        int outW, outH;
        std::vector<int> want;
    };
    // The first case averages 0, 255, 255 and 0 to 127.5, which must round up to 128. In the 3x3
    // case one pixel covers all nine: (8 * 9 + 90) / 9 = 18. In the 5x1 case the second pixel
    // takes three columns: (30 + 40 + 50) / 3 = 40.
    const Case cases[] = {
        {2, 2, {0, 255, 255, 0}, 1, 1, {128}},
        {4, 2, {0, 0, 100, 200, 0, 0, 100, 200}, 2, 1, {0, 150}},
        {3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 90}, 1, 1, {18}},   // the odd column and row count
        {5, 1, {10, 20, 30, 40, 50}, 2, 1, {15, 40}},         // 2 + 3 columns
        {1, 4, {0, 100, 200, 200}, 1, 2, {50, 200}},         // a one-pixel width stays
        {1, 1, {77}, 1, 1, {77}},
    };
    for (const Case& c : cases) {
        Image source(c.w, c.h);
        for (int i = 0; i < c.w * c.h; ++i) {
            const float v = float(c.grey[std::size_t(i)]) / 255.0f;
            // Alpha runs opposite to the grey, so a result that copies one channel into the other,
            // or weights colour by alpha, does not match.
            source.Set(i % c.w, i / c.w, {v, v, v, 1 - v});
        }
        const Image half = HalfSize(source);
        // The sizes are asserted first because the loop below reads pixels by the expected size.
        ASSERT_EQ(half.width, c.outW) << c.w << "x" << c.h;
        ASSERT_EQ(half.height, c.outH) << c.w << "x" << c.h;
        for (int i = 0; i < c.outW * c.outH; ++i) {
            const std::uint8_t* p = half.At(i % c.outW, i / c.outW);
            EXPECT_EQ(p[0], c.want[std::size_t(i)]) << c.w << "x" << c.h << " pixel " << i;
            EXPECT_EQ(p[1], p[0]);
            // One step of slack is needed for rounding: when grey and alpha both average 127.5
            // they both become 128, while 255 - 128 is 127.
            EXPECT_NEAR(p[3], 255 - c.want[std::size_t(i)], 1) << "alpha is averaged the same way";
        }
    }
    // An image without pixels must come back empty rather than grow to the one-pixel minimum.
    EXPECT_TRUE(HalfSize(Image()).Empty());
}

// Textures repeat across surfaces: the last column must continue into the
// first as smoothly as neighbouring columns continue into each other.
TEST(Textures, NoiseAndGrimeTileSeamlessly) {
    // Both images must be square, because the loop below uses its counter as a row and as a
    // column.
    for (auto t : {Texture::Noise(128, 4, 0.0f, 1.0f, 3), Texture::Grime(128, 3)}) {
        const Image& img = t->image;
        double seam = 0, inside = 0;
        std::set<int> values;
        for (int y = 0; y < img.height; ++y) {
            // The seam sums the steps from the last column to the first and from the last row to
            // the first. The inside sum takes the same number of steps between neighbours in the
            // middle of the image, as a measure of the pattern's normal roughness.
            seam += std::abs(Grey(img, img.width - 1, y) - Grey(img, 0, y));
            inside += std::abs(Grey(img, img.width / 2, y) - Grey(img, img.width / 2 + 1, y));
            seam += std::abs(Grey(img, y, img.height - 1) - Grey(img, y, 0));
            inside += std::abs(Grey(img, y, img.height / 2) - Grey(img, y, img.height / 2 + 1));
            // Samples the diagonal, so the uniformity check sees variation along either axis.
            values.insert(int(Grey(img, y, y)));
        }
        // The fixed 64 keeps a very smooth pattern from failing on tiny steps. Spread over the 256
        // steps of a 128-pixel image it allows a quarter of a grey level each.
        EXPECT_LT(seam, inside * 3 + 64) << t->name;
        EXPECT_GT(values.size(), 8u) << t->name << " is not uniform";
    }
}

// Kept while nobody holds them too: a level whose only user of a texture
// (a material it builds and drops) is gone must not make it again.
TEST(Textures, NamedAreSharedAndKept) {
    for (std::string_view name : Texture::BuiltinNames()) {
        // The shared pointer that Named returns is gone at the end of this statement. The weak one
        // can stay alive only if the cache holds a reference of its own.
        std::weak_ptr<Texture> kept = Texture::Named(name);
        ASSERT_FALSE(kept.expired()) << name;
        EXPECT_EQ(Texture::Named(name), kept.lock());
        EXPECT_FALSE(kept.lock()->image.Empty());
        EXPECT_EQ(kept.lock()->name, name);
    }
    // An unknown name gives null both through the cache and straight from the generator.
    EXPECT_EQ(Texture::Named("velvet"), nullptr);
    EXPECT_EQ(Texture::MakeBuiltin("velvet"), nullptr);
}

// Made by the worker, each texture has the pixels it has when made on
// first use, and the same sampling.
TEST(Textures, MadeAsideAreThePixelsOfFirstUse) {
    // Two separate caches: the first makes a texture inside Get, the second has its worker make
    // them all before the comparison starts.
    BuiltinTextures onFirstUse, aside;
    aside.MakeAllAside();
    // Without this wait the count below would depend on how far the worker had got.
    aside.WaitForAside();
    EXPECT_EQ(aside.Made(), int(Texture::BuiltinNames().size()));
    for (std::string_view name : Texture::BuiltinNames()) {
        const auto a = onFirstUse.Get(name), b = aside.Get(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ(b->name, name);
        EXPECT_EQ(b->Width(), a->Width()) << name;
        EXPECT_EQ(b->Height(), a->Height()) << name;
        EXPECT_TRUE(b->image.pixels == a->image.pixels) << name;
        EXPECT_EQ(b->repeat, a->repeat) << name;
        EXPECT_EQ(b->smooth, a->smooth) << name;
    }
    // The count has not moved, so the Get calls above found finished textures and made none.
    EXPECT_EQ(aside.Made(), int(Texture::BuiltinNames().size()));
}

// The main thread asks for every texture (in the worker's order and
// against it) while the worker fills the cache: each is made once, by
// one of the two, and both see the same object.
TEST(Textures, AskedWhileTheWorkerMakesThemEachIsMadeOnce) {
    std::vector<std::string_view> names = Texture::BuiltinNames();
    for (int round = 0; round < 12; ++round) {
        // A new cache each round, so there is something to race for every time.
        BuiltinTextures cache;
        cache.MakeAllAside();
        // The reversal is in place and carries over to the next round. The order therefore changes
        // in pairs: rounds 0, 3, 4, 7, 8 and 11 ask forwards, the other six backwards.
        if (round % 2) std::reverse(names.begin(), names.end());
        std::vector<std::shared_ptr<Texture>> seen;
        // These calls run while the worker may still be busy. The pointers are kept to prove later
        // that no texture was replaced by a second copy.
        for (std::string_view name : names) seen.push_back(cache.Get(name));
        cache.MakeAllAside();  // once a cache: no second worker
        cache.WaitForAside();
        EXPECT_EQ(cache.Made(), int(names.size())) << "round " << round;
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(seen[i]) << names[i];
            EXPECT_EQ(cache.Get(names[i]), seen[i]) << names[i];
            EXPECT_FALSE(seen[i]->image.Empty()) << names[i];
        }
    }
}

TEST(Materials, EqualDescriptionsShareOneMaterial) {
    MaterialDescription a;
    a.name = "Carpet";
    a.colour = {0.5f, 0.4f, 0.3f, 1};
    a.texture = "grime";
    MaterialDescription b = a;
    auto ma = a.Build();
    EXPECT_EQ(b.Build(), ma);
    EXPECT_EQ(ma->name, "Carpet");
    EXPECT_EQ(ma->mainTexture, Texture::Named("grime"));
    // One changed field is enough to make a different material, even while the first one is still
    // held.
    b.colour.r = 0.6f;
    EXPECT_NE(b.Build(), ma);
    MaterialDescription bad;
    bad.texture = "velvet";
    // The capture has to exist before Build runs, since that is when the missing texture is
    // reported. The material is still built, only without a texture.
    LogCapture log;
    EXPECT_EQ(bad.Build()->mainTexture, nullptr);
    EXPECT_EQ(log.Count("velvet"), 1);
}

// ---- camera ------------------------------------------------------------------

TEST(CameraMath, LeftHandedProjectionAndScreenPoints) {
    Engine engine;
    SceneObject& o = engine.CreateObject("Camera");
    Camera& cam = o.AddComponent<Camera>();
    // At 90 degrees the tangent of the half angle is 1, so a point lies on the edge of the view
    // when its offset equals its depth.
    cam.fieldOfView = 90;
    cam.nearClipPlane = 0.5f;
    cam.farClipPlane = 100;
    // Looking along +z: right is +x, up is +y, depth grows with z.
    Matrix4 vp = cam.ProjectionMatrix(1.0f) * cam.ViewMatrix();
    // The division by w is what turns clip coordinates into the -1 to 1 range, for depth as well
    // as for x and y.
    auto ndc = [&](Vector3 p) {
        Vector4 c = vp * Vector4(p, 1);
        return Vector3(c) / c.w;
    };
    // The near plane must land on -1 and the far plane on 1, the depth range GL uses by default.
    EXPECT_NEAR(ndc({0, 0, 0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(ndc({0, 0, 100}).z, 1.0f, 1e-4f);
    EXPECT_NEAR(ndc({2, 0, 2}).x, 1.0f, 1e-4f) << "90 degrees: x = z is the right edge";
    EXPECT_NEAR(ndc({0, -1, 1}).y, -1.0f, 1e-4f);

    // The result holds pixels in x and y, with y counted down from the top, and in z the distance
    // along the view direction in world units rather than a 0 to 1 depth.
    Vector3 s = cam.WorldToScreenPoint({1, 1, 4}, 800, 600);
    EXPECT_GT(s.x, 400);
    EXPECT_LT(s.y, 300) << "above the centre is nearer the top";
    EXPECT_FLOAT_EQ(s.z, 4);
    // Turned 90 degrees to the right (about y), it looks along +x; a point
    // at +z is now on its left.
    o.GetTransform().SetLocalEulerAngles({0, 90, 0});
    o.GetTransform().SetLocalPosition({0, 0, 0});
    EXPECT_NEAR(cam.WorldToScreenPoint({5, 0, 0}, 800, 600).x, 400, 1e-2f);
    EXPECT_LT(cam.WorldToScreenPoint({5, 0, 1}, 800, 600).x, 400);
    // The sign of z tells a point behind the camera from one in front, here where both lie on the
    // view axis.
    EXPECT_LT(cam.WorldToScreenPoint({-5, 0, 0}, 800, 600).z, 0) << "behind";
    // Moving the camera moves the view, scaling it does not.
    o.GetTransform().SetLocalScale({3, 3, 3});
    // If the scale leaked into the view matrix, the depth would be 5 / 3 instead of 5.
    EXPECT_NEAR(cam.WorldToScreenPoint({5, 0, 0}, 800, 600).z, 5, 1e-4f);
}

TEST(CameraMath, MainIsTheTaggedActiveObject) {
    Engine engine;
    EXPECT_EQ(Camera::Main(), nullptr);
    // An active camera without the tag, created first, must not be picked in place of the tagged
    // one.
    SceneObject& other = engine.CreateObject("Other");
    other.AddComponent<Camera>();
    SceneObject& main = engine.CreateObject("Main");
    main.SetTag("MainCamera");
    Camera& cam = main.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), &cam);
    // Switching off the object is enough to lose the main camera. The untagged one does not step
    // in.
    main.SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

// ---- lights and fog -----------------------------------------------------------

TEST(Lights, InfluenceFollowsRangeAndCone) {
    Engine engine;
    SceneObject& o = engine.CreateObject("Light");
    Light& l = o.AddComponent<Light>();
    l.range = 10;
    EXPECT_GT(l.InfluenceOn({0, 0, 5}, 0), l.InfluenceOn({0, 0, 8}, 0));
    EXPECT_EQ(l.InfluenceOn({0, 0, 11}, 0), 0);
    // The second argument is the object's radius: at distance 11 with radius 2 its nearest point
    // is 9 away, inside the range of 10.
    EXPECT_GT(l.InfluenceOn({0, 0, 11}, 2), 0) << "a big object reaches into the range";
    l.intensity = 0;
    EXPECT_EQ(l.InfluenceOn({0, 0, 1}, 0), 0);
    l.intensity = 1;
    l.type = LightType::Spot;
    l.spotAngle = 40;  // 20 degrees either side of +z
    EXPECT_GT(l.InfluenceOn({0, 0, 5}, 0), 0);
    EXPECT_GT(l.InfluenceOn({1, 0, 5}, 0), 0);   // about 11 degrees off
    // The point is about 7.1 away and so within range. Only the cone excludes it.
    EXPECT_EQ(l.InfluenceOn({5, 0, 5}, 0), 0);   // 45 degrees off
    // The point lies 25 degrees outside the cone's edge, about 7.1 * sin(25) = 3 units from it, so
    // a radius of 4 reaches in.
    EXPECT_GT(l.InfluenceOn({5, 0, 5}, 4), 0);   // ... unless the object is big
    EXPECT_EQ(l.InfluenceOn({0, 0, -5}, 0), 0);  // behind
    // Counts this one light instead of the list's length, which also catches a light that is
    // listed twice.
    EXPECT_EQ(std::count(Light::Enabled().begin(), Light::Enabled().end(), &l), 1);
    l.SetEnabled(false);
    EXPECT_EQ(std::count(Light::Enabled().begin(), Light::Enabled().end(), &l), 0);
}

TEST(Fog, AmountPerMode) {
    RenderLook s;
    struct Case {
        FogMode mode;
        float distance, expected;
    } cases[] = {
        {FogMode::Off, 100, 0},
        {FogMode::Linear, 4, 0},
        {FogMode::Linear, 10, 0.5f},
        {FogMode::Linear, 50, 1},
        {FogMode::Exponential, 20, 1 - std::exp(-1.0f)},
        {FogMode::ExponentialSquared, 20, 1 - std::exp(-1.0f)},
        {FogMode::ExponentialSquared, 10, 1 - std::exp(-0.25f)},
    };
    // Linear fog runs from 5 to 15, so distance 10 gives (10 - 5) / 10 = 0.5, and distances
    // outside are clamped to 0 and 1. With density 0.05, distance 20 gives an exponent of 1 in
    // both exponential modes, while distance 10 squares 0.5 to 0.25.
    s.fogStart = 5;
    s.fogEnd = 15;
    s.fogDensity = 0.05f;
    for (const Case& c : cases) {
        s.fogMode = c.mode;
        EXPECT_NEAR(s.FogAmount(c.distance), c.expected, 1e-5f) << int(c.mode) << " at " << c.distance;
    }
    s.fogMode = FogMode::Linear;
    // With start and end equal the fog becomes a step: clear below 10, full from 10 onwards.
    s.fogStart = s.fogEnd = 10;  // a wall of fog, no division by zero
    EXPECT_EQ(s.FogAmount(9.9f), 0);
    EXPECT_EQ(s.FogAmount(10), 1);
}

// ---- text --------------------------------------------------------------------

TEST(Utf8, DecodesAndRecovers) {
    struct Case {
        // A hex escape takes every hex digit that follows it, which is why one case below splits
        // its literal between the escape and the letter a.
        std::string text;
        std::vector<char32_t> expected;
    } cases[] = {
        {"Az", {'A', 'z'}},
        {"\xc3\xa9\xd0\x96", {0xe9, 0x416}},               // é Ж
        {"\xe2\x80\x94\xf0\x9f\x98\x80", {0x2014, 0x1f600}},  // — and an emoji
        {"\xc3", {0xfffd}},                                 // cut short
        {"\xc0\xaf", {0xfffd, 0xfffd}},                     // overlong '/'
        {"\xed\xa0\x80", {0xfffd, 0xfffd, 0xfffd}},         // a surrogate
        {"\xff" "a", {0xfffd, 'a'}},
        {"\xe2\x28\xa1", {0xfffd, '(', 0xfffd}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got;
        // NextCodepoint moves i forward itself, and the loop ends only because it does so on bad
        // input too. The number of U+FFFD results shows how far: a broken sequence gives up one
        // byte at a time, so the '(' after a cut-off lead byte survives.
        for (std::size_t i = 0; i < c.text.size();) got.push_back(NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.expected) << testing::PrintToString(c.text);
    }
}

class FontTest : public testing::Test {
protected:
    // A skip in SetUp also skips the test body, so the tests below can use the font without
    // checking for null.
    void SetUp() override {
        font = Font::Default();
        if (!font) GTEST_SKIP() << "DejaVu Sans is not installed (package fonts-dejavu-core)";
    }
    std::shared_ptr<Font> font;
};

TEST_F(FontTest, CoversAccentsAndCyrillic) {
    for (char32_t c : {U'A', U'é', U'Ñ', U'ü', U'ç', U'Ж', U'я', U'ё', U'—'}) EXPECT_TRUE(font->HasGlyph(c)) << "U+" << std::hex << unsigned(c);
    const Glyph& zhe = font->GlyphFor(U'Ж');
    EXPECT_GT(zhe.width, 0);
    EXPECT_GT(zhe.advance, 0);
    // The glyph's distance field: inside above 128 somewhere, outside below.
    int inside = 0, outside = 0;
    for (int y = 0; y < zhe.height; ++y)
        for (int x = 0; x < zhe.width; ++x) {
            // The atlas holds one byte per pixel, row by row. The glyph's own x and y are offset
            // by its cell's corner, and a row is the atlas width long, not the glyph's.
            std::uint8_t v = font->AtlasPixels()[std::size_t(zhe.atlasY + y) * std::size_t(font->AtlasWidth()) +
                                                 std::size_t(zhe.atlasX + x)];
            (v > 128 ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_GT(outside, 20);
}

TEST_F(FontTest, AtlasGrowsOnlyForNewGlyphsAndKeepsOldOnes) {
    // Taken as a copy, so the comparison at the end is against the old position even if the stored
    // glyph has changed.
    const Glyph first = font->GlyphFor(U'Q');
    std::uint64_t version = font->AtlasVersion();
    font->GlyphFor(U'Q');
    EXPECT_EQ(font->AtlasVersion(), version);
    // Enough new glyphs to grow the atlas past its first height.
    int height = font->AtlasHeight();
    // These two loops ask for 64 Cyrillic and 192 Latin code points. The checks compare with
    // values read just before, so they do not depend on an exact atlas size.
    for (char32_t c = 0x410; c < 0x450; ++c) font->GlyphFor(c);
    for (char32_t c = 0xc0; c < 0x180; ++c) font->GlyphFor(c);
    EXPECT_GT(font->AtlasVersion(), version);
    EXPECT_GE(font->AtlasHeight(), height);
    const Glyph& again = font->GlyphFor(U'Q');
    // Growing must not move a glyph that is already placed, or texture coordinates computed
    // earlier would point at the wrong pixels.
    EXPECT_EQ(again.atlasX, first.atlasX);
    EXPECT_EQ(again.atlasY, first.atlasY);
    // No two glyph cells overlap.
    std::vector<std::array<int, 4>> cells;
    // Each glyph is compared with all those before it, as two rectangles that overlap on both
    // axes. The comparisons are strict, so cells that only touch are allowed.
    for (char32_t c = 0x410; c < 0x450; ++c) {
        const Glyph& g = font->GlyphFor(c);
        for (const auto& r : cells)
            EXPECT_FALSE(g.atlasX < r[0] + r[2] && r[0] < g.atlasX + g.width && g.atlasY < r[1] + r[3] &&
                         r[1] < g.atlasY + g.height)
                << "glyph U+" << std::hex << unsigned(c);
        cells.push_back({g.atlasX, g.atlasY, g.width, g.height});
    }
}

TEST_F(FontTest, MeasureScalesWithSizeAndLines) {
    Vector2 a = font->Measure("Привет", 20), b = font->Measure("Привет", 40);
    EXPECT_GT(a.x, 20);
    EXPECT_NEAR(b.x, 2 * a.x, 0.01f);
    EXPECT_FLOAT_EQ(a.y, 20);
    Vector2 two = font->Measure("Привет\nмир", 20);
    EXPECT_FLOAT_EQ(two.x, a.x) << "the widest line";
    // A second line adds one line advance to the height, not another full text size.
    EXPECT_FLOAT_EQ(two.y, 20 + font->LineAdvance(20));
    // Empty text has no height either, although a single line would measure 20.
    EXPECT_EQ(font->Measure("", 20), Vector2(0, 0));
}

TEST_F(FontTest, PainterQuadsFollowTheText) {
    Painter painter(font);
    // The position is the top left corner of the text, and the returned width is how far the text
    // advances, including the space.
    float width = painter.DrawText("A b", 100, 50, 32, {1, 0, 0, 1});
    // Each glyph is two triangles of three vertices with none shared, so two glyphs make 12.
    EXPECT_EQ(painter.Vertices().size(), 12u) << "two inked glyphs; the space has no quad";
    EXPECT_NEAR(width, font->Measure("A b", 32).x, 1e-3f);
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const PainterVertex& v : painter.Vertices()) {
        lo = std::min(lo, v.position.x);
        hi = std::max(hi, v.position.x);
        top = std::min(top, v.position.y);
        bottom = std::max(bottom, v.position.y);
        EXPECT_EQ(v.colour, PackRgba8({1, 0, 0, 1}));
    }
    // The margins of a few pixels here and below are needed because a glyph's quad may reach
    // slightly beyond the measured box.
    EXPECT_GE(lo, 95);
    EXPECT_LE(hi, 100 + width + 8);
    EXPECT_GE(top, 50 - 8) << "glyphs hang below the top";
    EXPECT_LE(bottom, 50 + 32 + 8);
    // Without clearing, the count below would be 18: the 12 text vertices plus the 6 of the
    // rectangle.
    painter.Clear();
    painter.DrawRect(10, 20, 30, 40, {0, 0, 1, 0.5f});
    ASSERT_EQ(painter.Vertices().size(), 6u);
    for (const PainterVertex& v : painter.Vertices()) {
        EXPECT_GT(v.uv.x, 0);
        EXPECT_LT(v.uv.x, Font::kSolidBlock) << "rectangles sample the solid block";
    }
    // The width is 0, so the count stays at the 6 vertices of the rectangle before it.
    painter.DrawRect(0, 0, 0, 10, {1, 1, 1, 1});
    EXPECT_EQ(painter.Vertices().size(), 6u) << "empty rectangles are skipped";
}

// ---- scene files ---------------------------------------------------------------

TEST(RenderComponents, ReadFromSceneFiles) {
    Engine engine;
    // Has to come before loading, because the scene text names its components by type and the
    // registry is where those names are found.
    RegisterRenderComponents(engine.Registry());
    const char* json = R"({
      "objects": [
        { "name": "Crate", "components": [
            { "type": "MeshRenderer", "mesh": "box", "staticBatch": true,
              "material": { "name": "Wood", "colour": "#804020", "texture": "grime", "textureScale": [2, 3] } } ] },
        { "name": "Twin", "components": [
            { "type": "MeshRenderer", "mesh": "box",
              "material": { "name": "Wood", "colour": "#804020", "texture": "grime", "textureScale": [2, 3] } } ] },
        { "name": "Multi", "components": [
            { "type": "MeshRenderer", "mesh": "capsule", "materials": [ { "name": "A" }, { "name": "B" } ] } ] },
        { "name": "Lamp", "components": [
            { "type": "Light", "lightType": "Spot", "colour": [1, 0.5, 0], "range": 7, "spotAngle": 30 } ] },
        { "name": "Cam", "tag": "MainCamera", "components": [
            { "type": "Camera", "fieldOfView": 70, "clearColour": "#102030" } ] },
        { "name": "Look", "components": [
            { "type": "RenderSettings", "fogMode": "ExponentialSquared", "fogDensity": 0.1 } ] },
        { "name": "Label", "components": [
            { "type": "ScreenText", "text": "Ёж", "position": [-10, 5], "size": 18 } ] }
      ] })";
    // The lookups below follow the pointers from Find without checking them, so a failed load must
    // end the test here.
    ASSERT_TRUE(engine.Scenes().LoadFromText("Test", json, "test.json"));
    auto* crate = engine.Find("Crate")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(crate && crate->mesh);
    EXPECT_EQ(crate->mesh, BuiltinMesh("box"));
    EXPECT_TRUE(crate->staticBatch);
    ASSERT_EQ(crate->materials.size(), 1u);
    const Material& wood = *crate->materials[0];
    EXPECT_EQ(wood.name, "Wood");
    // The red byte of #804020 is 0x80, which is 128 of 255.
    EXPECT_NEAR(wood.colour.r, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(wood.textureScale, Vector2(2, 3));
    EXPECT_EQ(wood.mainTexture, Texture::Named("grime"));
    EXPECT_EQ(engine.Find("Twin")->GetComponent<MeshRenderer>()->SharedMaterial(), crate->SharedMaterial())
        << "the same description shares one material";
    auto* multi = engine.Find("Multi")->GetComponent<MeshRenderer>();
    ASSERT_EQ(multi->materials.size(), 2u);
    EXPECT_EQ(multi->MaterialOf(1)->name, "B");
    EXPECT_EQ(multi->MaterialOf(7)->name, "B") << "past the end: the last one";
    auto* lamp = engine.Find("Lamp")->GetComponent<Light>();
    EXPECT_EQ(lamp->type, LightType::Spot);
    EXPECT_EQ(lamp->range, 7);
    ASSERT_TRUE(Camera::Main());
    EXPECT_EQ(Camera::Main()->fieldOfView, 70);
    ASSERT_TRUE(RenderSettings::Current());
    EXPECT_EQ(RenderSettings::Current()->fogMode, FogMode::ExponentialSquared);
    // The list belongs to the class and not to this engine, so exactly one entry also requires
    // that earlier tests left none behind.
    ASSERT_EQ(ScreenText::Enabled().size(), 1u);
    EXPECT_EQ(ScreenText::Enabled()[0]->text, "Ёж");
    EXPECT_EQ(ScreenText::Enabled()[0]->position, Vector2(-10, 5));
}

// The two mistakes are treated differently: an unknown mesh is logged and the scene still loads
// with a null mesh, while an unknown light type makes the whole load fail.
TEST(RenderComponents, BadNamesAreReported) {
    Engine engine;
    RegisterRenderComponents(engine.Registry());
    {
        // The inner scope ends this capture before the second one starts, so each counts only its
        // own load.
        LogCapture log;
        ASSERT_TRUE(engine.Scenes().LoadFromText(
            "T", R"({"objects": [{"name": "X", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]}]})", "t.json"));
        EXPECT_EQ(log.Count("teapot"), 1);
        EXPECT_EQ(engine.Find("X")->GetComponent<MeshRenderer>()->mesh, nullptr);
    }
    LogCapture log;
    EXPECT_FALSE(engine.Scenes().LoadFromText(
        "T", R"({"objects": [{"name": "L", "components": [{"type": "Light", "lightType": "Laser"}]}]})", "t.json"));
    EXPECT_EQ(log.Count("Laser"), 1);
}

TEST(RenderComponents, EnabledListsFollowTheLifecycle) {
    Engine engine;
    SceneObject& o = engine.CreateObject("Box");
    auto& r = o.AddComponent<MeshRenderer>();
    r.staticBatch = true;
    auto count = [&] { return std::count(MeshRenderer::Enabled().begin(), MeshRenderer::Enabled().end(), &r); };
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(r.materials.size(), 1u) << "a plain material by default";
    std::uint64_t v = MeshRenderer::StaticSetVersion();
    // staticBatch was false when the renderer was first enabled; cycling it
    // picks the flag up.
    r.SetEnabled(false);
    EXPECT_EQ(count(), 0);
    r.SetEnabled(true);
    // The version must go up when a static renderer joins the enabled set and, as checked further
    // down, when it leaves, so a batch built from the old set can be recognised as stale.
    EXPECT_GT(MeshRenderer::StaticSetVersion(), v);
    v = MeshRenderer::StaticSetVersion();
    o.SetActive(false);
    EXPECT_EQ(count(), 0);
    EXPECT_GT(MeshRenderer::StaticSetVersion(), v);
    o.SetActive(true);
    EXPECT_EQ(count(), 1);
    // The reference r must not be used after this, so the last check looks at the list itself and
    // not at the renderer.
    engine.DestroyImmediate(&o);
    EXPECT_TRUE(MeshRenderer::Enabled().empty());
}

// A window run hears the world from the main camera when the scene has no
// listener of its own, and leaves alone a scene that has one.
TEST(MainCameraListenerTest, GivesTheMainCameraAListenerOnlyWhenNoneIsEnabled) {
    Engine engine;
    // Fetched before the first run, because the service does its work while the engine runs. That
    // is also why each change below is followed by a Run before it is checked.
    MainCameraListener& service = MainCameraListener::Of(engine);
    engine.Run(1);
    EXPECT_EQ(service.Added(), 0) << "no camera yet";
    SceneObject& camera = engine.CreateObject("Camera");
    camera.SetTag("MainCamera");
    engine.Run(2);
    ASSERT_EQ(service.Added(), 1);
    AudioListener* ears = camera.GetComponent<AudioListener>();
    ASSERT_NE(ears, nullptr);
    EXPECT_EQ(AudioSystem::Of(engine).ActiveListener(), ears);

    // A listener the scene switched off stays off.
    ears->SetEnabled(false);
    engine.Run(2);
    // The component is still on the camera, only disabled. The service neither enables it again
    // nor adds another, so there is no active listener.
    EXPECT_EQ(service.Added(), 1);
    EXPECT_EQ(AudioSystem::Of(engine).ActiveListener(), nullptr);

    // A new scene's camera gets one; a scene with its own listener does not.
    engine.DestroyImmediate(&camera);
    // The player's listener is enabled before the next run, so the new main camera must be left
    // without one.
    SceneObject& player = engine.CreateObject("Player");
    player.AddComponent<AudioListener>();
    SceneObject& next = engine.CreateObject("Camera 2");
    next.SetTag("MainCamera");
    engine.Run(2);
    EXPECT_EQ(next.GetComponent<AudioListener>(), nullptr);
    engine.DestroyImmediate(&player);
    // With the player gone no listener is enabled, so this run gives one to the second camera. The
    // total becomes 2, one for each camera.
    engine.Run(1);
    EXPECT_NE(next.GetComponent<AudioListener>(), nullptr);
    EXPECT_EQ(service.Added(), 2);
}

// The shipped Sandbox scene loads headless, and a headless run never maps a
// GL driver: it runs in a child process so that other tests' GL contexts
// cannot blur the answer.
TEST(Headless, SandboxRunsWithoutAnyGlDriver) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Assertions made in the child would not reach the parent's results, so it reports through
        // its exit status. Later checks overwrite earlier ones, which means the status names the
        // last check that failed.
        int code = 0;
        {
            // The scope destroys the engine before the memory map is read, so a library loaded
            // during shutdown and still mapped is found too.
            Engine engine;
            RegisterRenderComponents(engine.Registry());
            if (!engine.Scenes().Load("Sandbox")) code = 10;
            engine.Run(30);
            if (MeshRenderer::Enabled().size() < 5) code = 11;
            if (!Camera::Main()) code = 12;
        }
        // Linux lists here every file mapped into the process, including libraries opened at run
        // time and not only those linked in.
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            for (const char* lib : {"libGL.so", "libEGL.so", "libEGL_mesa", "libGLX", "_dri.so", "libGLESv2"})
                if (line.find(lib) != std::string::npos) code = 13;
        // _exit does not flush stdio, so output still in the buffer has to be written first.
        std::fflush(stdout);
        // Ends the child at once. Returning would let it carry on with the remaining tests as a
        // second copy of the runner.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit. A child killed by a signal, such
    // as a crash while loading the scene, fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: Sandbox does not load; 11/12: its renderers or camera are missing; "
                                         "13: a GL library was loaded";
}

}  // namespace
}  // namespace engine
