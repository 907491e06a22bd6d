/*
 * Draws each frame with OpenGL: the 3D scene with a lit program, then a 2D layer with a painter
 * program. Render chooses the quality and binds the window or an offscreen target; Draw3D then
 * collects, culls and sorts items for DrawItems, the target is copied to the window, and the
 * painter's triangles go on top. Meshes and textures get GPU copies at first use, kept in maps by
 * address and renewed when their version changes; Sweep frees those whose source is gone. The GL
 * work needs the context current on the calling thread. Display settings and brightness are shared
 * by all renderers.
 */
#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/app/application.h"
#include "platform/core/aside.h"
#include "platform/core/debug_lines.h"
#include "platform/core/log.h"
#include "platform/input/input_manager.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/screen_text.h"
#include "platform/render/shaders.h"
#include "platform/render/sprite_library.h"
#include "platform/render/ui_drawer.h"
#include "platform/render/window.h"
#include "platform/storage/data_paths.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"

namespace engine {
namespace {

using detail::kMaxShaderLights;

// Static renderers are merged per material within cells of this size
// (metres), so that each merged batch still gets the lights near it.
constexpr float kBatchCell = 16.0f;
// Unused GPU copies of meshes and textures are freed this often (frames).
constexpr std::int64_t kSweepInterval = 600;

// Returns the shader's name, or 0 after adding the driver's message to `log`. A shader that fails
// is deleted here, so the caller has only non-zero names to free.
GLuint CompileShader(GLenum type, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string info(std::size_t(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, info.data());
        log += info;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint BuildProgram(bool es, std::string_view vertex, std::string_view fragment, const char* name) {
    std::string log;
    // Both stages are compiled even if the first fails, so one log line carries the messages of
    // both.
    GLuint vs = CompileShader(GL_VERTEX_SHADER, detail::ShaderSource(es, vertex), log);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, detail::ShaderSource(es, fragment), log);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string info(std::size_t(std::max(length, 1)), '\0');
            glGetProgramInfoLog(program, length, nullptr, info.data());
            log += info;
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader that is still attached is only marked for deletion and goes when the program does,
    // so this does not harm a linked program.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!program) LogError("renderer: the ", name, " program does not build: ", log);
    return program;
}

// Uniform locations exist only for a linked program, so Locate runs after the build; until then
// the fields hold no usable value. A name that the linker dropped gives -1, which the glUniform
// calls ignore.
struct LitProgram {
    GLuint id = 0;
    GLint model, normalMatrix, viewProjection, uvTransform, mainTex, colour, emission, ambient, cameraPos,
        lightCount, lightPos, lightColour, lightSpot, fog, fogColour, brightness;
    void Locate() {
        auto at = [this](const char* n) { return glGetUniformLocation(id, n); };
        model = at("uModel");
        normalMatrix = at("uNormalMatrix");
        viewProjection = at("uViewProjection");
        uvTransform = at("uUvTransform");
        mainTex = at("uMainTex");
        colour = at("uColour");
        emission = at("uEmission");
        ambient = at("uAmbient");
        cameraPos = at("uCameraPos");
        lightCount = at("uLightCount");
        lightPos = at("uLightPos");
        lightColour = at("uLightColour");
        lightSpot = at("uLightSpot");
        fog = at("uFog");
        fogColour = at("uFogColour");
        brightness = at("uBrightness");
    }
};

struct PainterProgram {
    GLuint id = 0;
    GLint screenSize = -1, atlas = -1, image = -1;
    void Locate() {
        screenSize = glGetUniformLocation(id, "uScreenSize");
        atlas = glGetUniformLocation(id, "uAtlas");
        image = glGetUniformLocation(id, "uImage");
    }
};

// The GPU copy of one Mesh: interleaved position, normal, uv; one index
// range per sub-mesh.
struct GpuMesh {
    // Weak, so that the cache does not keep a mesh alive. It also tells a new mesh from a freed
    // one that had the same address, which the map's raw pointer key cannot do.
    std::weak_ptr<Mesh> source;
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    struct Range {
        std::uint32_t first, count;
    };
    // One entry per sub-mesh, empty ones included, so an index here is also the sub-mesh's index
    // when its material is looked up.
    std::vector<Range> ranges;
    Vector3 centre{0.0f};  // bounding sphere in the mesh's space
    float radius = 0;

    void Release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        vao = vbo = ibo = 0;
        ranges.clear();
    }

    void Upload(const Mesh& mesh) {
        // Each upload makes new GL objects, so the old ones must go first or their names would be
        // lost.
        Release();
        const std::size_t n = mesh.vertices.size();
        std::vector<Vector3> normals = mesh.normals;
        if (normals.size() != n) {
            // No normals given: smooth ones from the triangles.
            normals.assign(n, VectorZero());
            for (const auto& sub : mesh.subMeshes)
                for (std::size_t t = 0; t + 2 < sub.size(); t += 3) {
                    std::uint32_t a = sub[t], b = sub[t + 1], c = sub[t + 2];
                    // A triangle with an index past the vertex list is dropped, here and in the
                    // index buffer below, because using it would reach outside the data.
                    if (a >= n || b >= n || c >= n) continue;
                    // The length of the cross product is twice the triangle's area, so a large
                    // triangle pulls a shared vertex's normal more than a small one.
                    Vector3 fn = Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
                    normals[a] += fn;
                    normals[b] += fn;
                    normals[c] += fn;
                }
            for (auto& v : normals) v = Normalize(v);
        }
        std::vector<float> data;
        data.reserve(n * 8);
        // These start inverted so that the first vertex replaces both. An empty mesh does not use
        // them: its centre is the origin.
        Vector3 lo(1e30f), hi(-1e30f);
        for (std::size_t i = 0; i < n; ++i) {
            const Vector3& p = mesh.vertices[i];
            Vector2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vector2(0.0f);
            data.insert(data.end(), {p.x, p.y, p.z, normals[i].x, normals[i].y, normals[i].z, uv.x, uv.y});
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        centre = n ? (lo + hi) * 0.5f : VectorZero();
        radius = 0;
        // The sphere sits at the centre of the bounding box and reaches the farthest vertex: a 1 m
        // box gives about 0.866. It may be larger than the tightest sphere, but it holds all the
        // vertices, which culling relies on.
        for (const auto& p : mesh.vertices) radius = std::max(radius, Distance(p, centre));
        std::vector<std::uint32_t> indices;
        for (const auto& sub : mesh.subMeshes) {
            Range r{std::uint32_t(indices.size()), 0};
            for (std::size_t t = 0; t + 2 < sub.size(); t += 3)
                if (sub[t] < n && sub[t + 1] < n && sub[t + 2] < n) {
                    indices.insert(indices.end(), {sub[t], sub[t + 1], sub[t + 2]});
                    r.count += 3;
                }
            ranges.push_back(r);
        }
        glGenVertexArrays(1, &vao);
        // The vertex array records the index buffer and the attribute layout set from here on, so
        // Draw binds nothing else. It is unbound at the end so that a later index buffer binding
        // does not change it.
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        // Eight floats make 32 bytes a vertex: position at byte 0, normal at 12, uv at 24.
        // Locations 0 to 2 must agree with the inputs of the lit vertex shader.
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glBindVertexArray(0);
        version = mesh.Version();
    }
};

// The GPU copy of one Texture, tracked like GpuMesh by a weak source and the version last
// uploaded. Unlike a mesh, a new upload keeps the GL name and replaces its contents.
struct GpuTexture {
    std::weak_ptr<Texture> source;
    std::uint64_t version = 0;
    GLuint id = 0;
    void Release() {
        if (id) glDeleteTextures(1, &id);
        id = 0;
    }
    void Upload(const Texture& t) {
        if (!id) glGenTextures(1, &id);
        // This binds on whichever texture unit is active, so a caller has to select its unit
        // before it asks for a texture.
        glBindTexture(GL_TEXTURE_2D, id);
        // Rows go bottom-up so that uv (0, 0) is the image's bottom-left.
        const Image& img = t.image;
        Image level(img.width, img.height);
        const std::size_t row = std::size_t(img.width) * 4;
        for (int y = 0; y < img.height; ++y)
            std::copy_n(&img.pixels[std::size_t(img.height - 1 - y) * row], row, level.At(0, y));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.pixels.data());
        // The smaller levels made here, not by glGenerateMipmap (see HalfSize).
        for (GLint n = 1; t.smooth && (level.width > 1 || level.height > 1); ++n) {
            // The chain has to go down to 1 x 1: the mipmapped filter set below treats a texture
            // with levels missing as incomplete. Without `smooth` only level 0 is made, and the
            // nearest filter reads no other.
            level = HalfSize(level);
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.pixels.data());
        }
        GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (t.smooth) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        version = t.Version();
    }
};

// An offscreen colour + depth target (renderbuffers), optionally multisampled.
struct Target {
    GLuint fbo = 0, colour = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    bool hasDepth = false;
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colour) glDeleteRenderbuffers(1, &colour);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = colour = depth = 0;
        width = height = samples = 0;
    }
    // Keeps the target when size, samples and depth all match, otherwise rebuilds it. A rebuild
    // ends with the window's framebuffer bound and a match leaves the binding alone, so callers
    // bind `fbo` themselves afterwards. On failure everything is released, and the next call tries
    // again.
    bool Ensure(int w, int h, int s, bool withDepth) {
        if (fbo && w == width && h == height && s == samples && withDepth == hasDepth) return true;
        Release();
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        // With 0 samples this makes plain single-sample storage, so the same code serves the
        // multisampled scene target and the one it is resolved into.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        width = w;
        height = h;
        samples = s;
        hasDepth = withDepth;
        if (!ok) {
            LogError("renderer: a ", w, "x", h, " render target with ", s, " samples is not supported");
            Release();
        }
        return ok;
    }
};

struct Frustum {
    std::array<Vector4, 6> planes;  // inside: dot(plane.xyz, p) + plane.w >= 0
    // In clip space a point is inside when x, y and z all lie between -w and w. Written with
    // matrix rows, -w <= x becomes dot(r3 + r0, p) >= 0 and x <= w becomes dot(r3 - r0, p) >= 0; y
    // and z follow in the same way. glm stores columns, so a row is gathered across all four.
    explicit Frustum(const Matrix4& m) {
        auto row = [&](int r) { return Vector4(m[0][r], m[1][r], m[2][r], m[3][r]); };
        Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        // Unit normals make the plane's value a true distance, which Sees can compare with a
        // radius. The lower limit avoids a division by zero.
        for (auto& p : planes) p /= std::max(Length(Vector3(p)), 1e-12f);
    }
    // False only when the sphere lies wholly outside one plane: with radius 2, a centre 1.5 m
    // outside still passes, since -1.5 is not below -2. A sphere near a corner can pass without
    // showing, which costs a draw but loses nothing.
    bool Sees(const Vector3& centre, float radius) const {
        for (const auto& p : planes)
            if (Dot(Vector3(p), centre) + p.w < -radius) return false;
        return true;
    }
};

struct FrameLight {
    const Light* light;
    // As Draw3D fills them: position.w is 1 / range squared, colour.w the cosine of a spot's inner
    // angle, and spot holds the direction with the outer angle's cosine in w.
    Vector4 position, colour, spot;
};

struct DrawItem {
    // Points into the `meshes` map, whose elements keep their address while others are added.
    // Sweep may erase them, so an item is of no use after its frame.
    const GpuMesh* mesh;
    std::uint32_t first, count;
    const Material* material;
    const Matrix4* model;  // nullptr: identity (static batches)
    Vector3 centre;        // world bounding sphere
    float radius;
    float depth;  // distance from the camera, for translucent order
    bool mirrored;
};

struct StaticBatch {
    std::shared_ptr<Material> material;
    std::shared_ptr<Mesh> mesh;
};

// The longest of the three axes, used to scale a bounding radius. Under a scale of (1, 2, 3) a
// radius of 0.5 becomes 1.5, so the sphere still holds the mesh along its most stretched axis.
float MaxScale(const Matrix4& m) {
    return std::max({Length(Vector3(m[0])), Length(Vector3(m[1])), Length(Vector3(m[2]))});
}

}  // namespace

namespace {
DisplaySettings gDisplay;
bool gDisplaySet = false;  // until SetDisplay, a new renderer leaves its window as it opened
}  // namespace

struct Renderer::Impl {
    Engine& engine;
    Window& window;
    // The frame-rate counter: frames since `countFrom`, and its last figure
    // and text (made again every half second only).
    std::chrono::steady_clock::time_point countFrom{};
    int countedFrames = 0;
    float frameRate = 0;
    std::string frameRateText;

    // One more frame for the counter.
    void CountFrame() {
        const auto now = std::chrono::steady_clock::now();
        if (countedFrames == 0 && countFrom == std::chrono::steady_clock::time_point{}) countFrom = now;
        ++countedFrames;
        const float seconds = std::chrono::duration<float>(now - countFrom).count();
        // The figure is frames over elapsed time: 30 frames in 0.5 s read as 60 fps. Count and
        // start time begin anew here, so each figure covers its own stretch only.
        if (seconds >= 0.5f) {
            frameRate = float(countedFrames) / seconds;
            countedFrames = 0;
            countFrom = now;
            char text[32];
            std::snprintf(text, sizeof text, "%.0f fps", double(frameRate));
            frameRateText = text;
        }
    }
    // The counter over everything else, when it is on.
    void DrawFrameCounter() {
        if (!gDisplay.frameCounter || frameRateText.empty()) return;
        const float size = 18;
        // The box leaves 4 px beside the text and 3 px above and below it: text of size 18 at y =
        // 7 lies in a box from y = 4 to 28.
        const float w = painter.GetFont() ? painter.GetFont()->Measure(frameRateText, size).x : 60;
        painter.DrawRect(4, 4, w + 8, size + 6, Colour(0, 0, 0, 0.55f));
        painter.DrawText(frameRateText, 8, 7, size, Colour(0.95f, 0.93f, 0.85f, 1));
    }
    bool es = false;
    LitProgram lit;
    bool litTried = false;  // EnsureLit has run
    PainterProgram painterProgram;
    GLuint whiteTexture = 0;
    GLuint painterVao = 0, painterVbo = 0;
    std::size_t painterCapacity = 0;
    GLuint atlasTexture = 0;
    const Font* atlasFont = nullptr;
    // The font's version at the last upload; 0 means that no atlas has been uploaded yet.
    std::uint64_t atlasVersion = 0;
    int maxSamples = 0;

    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    Material defaultMaterial;
    std::shared_ptr<Material> defaultMaterialShared = std::make_shared<Material>();

    std::vector<StaticBatch> staticBatches;
    // The static set's version at the last merge; when it differs, Draw3D and Prepare rebuild the
    // batches.
    std::uint64_t staticVersion = 0;

    Target scene, resolve;
    int level = 1;
    bool levelDirty = true;
    SubscriptionId qualitySubscription = 0;
    SubscriptionId screenshotSubscription = 0;

    Painter painter;
    UiDrawer interface;
    Event<Painter&> overlayPass;
    RenderStats stats;
    std::int64_t frame = 0;

    bool finishEachFrame = false;
    bool captureRequested = false;
    std::string screenshotPath;
    bool screenshotOk = false;
    Image capture;

    std::vector<FrameLight> frameLights;
    std::vector<DrawItem> opaque, translucent;
    std::vector<std::pair<float, int>> candidates;
    std::array<Vector4, kMaxShaderLights> lightPos{}, lightColour{}, lightSpot{};

    Impl(Engine& e, Window& w) : engine(e), window(w) {}

    // Builds the lit program the first time it is needed; false when it
    // does not build (then nothing is drawn in 3D).
    bool EnsureLit() {
        if (!litTried) {
            // Set before the build, so that a failed build is not repeated each frame; Ready then
            // answers false.
            litTried = true;
            lit.id = BuildProgram(es, detail::kLitVertexShader, detail::kLitFragmentShader, "lit");
            if (lit.id) lit.Locate();
        }
        return lit.id != 0;
    }

    GpuMesh* MeshFor(const std::shared_ptr<Mesh>& mesh) {
        // Makes an empty entry at first use, then uploads if the entry belongs to another mesh, is
        // out of date or has no GL objects. The pointer returned stays good while other meshes are
        // added, until Sweep or the destructor drops the entry. `mesh` must not be null.
        GpuMesh& g = meshes[mesh.get()];
        if (g.source.lock() != mesh || g.version != mesh->Version() || !g.vao) {
            g.Upload(*mesh);
            g.source = mesh;
            ++stats.uploads;
        }
        return &g;
    }

    GLuint TextureFor(const std::shared_ptr<Texture>& texture) {
        // No texture, an empty image or a pixel buffer that is not width x height x 4 bytes gets
        // the white pixel. The size check keeps Upload from reading past the end of the pixels.
        if (!texture || texture->image.Empty() ||
            texture->image.pixels.size() != std::size_t(texture->Width()) * std::size_t(texture->Height()) * 4)
            return whiteTexture;
        GpuTexture& g = textures[texture.get()];
        if (g.source.lock() != texture || g.version != texture->Version() || !g.id) {
            g.Upload(*texture);
            g.source = texture;
            ++stats.uploads;
        }
        return g.id;
    }

    void Sweep() {
        // An expired source has no owner left. erase returns the next element, so the loop steps
        // on by itself only when it has erased nothing.
        for (auto it = meshes.begin(); it != meshes.end();)
            if (it->second.source.expired()) {
                it->second.Release();
                it = meshes.erase(it);
            } else {
                ++it;
            }
        for (auto it = textures.begin(); it != textures.end();)
            if (it->second.source.expired()) {
                it->second.Release();
                it = textures.erase(it);
            } else {
                ++it;
            }
    }

    // Merges the enabled static renderers into one mesh per material and cell, with the vertices
    // already in world space. The transforms are baked in, so a change to one shows only after the
    // static set's version changes and this runs again.
    void RebuildStaticBatches() {
        staticBatches.clear();
        staticVersion = MeshRenderer::StaticSetVersion();
        std::map<std::tuple<const Material*, int, int, int>, std::size_t> index;
        for (MeshRenderer* r : MeshRenderer::Enabled()) {
            if (!r->staticBatch || !r->mesh) continue;
            const Mesh& m = *r->mesh;
            const Matrix4& model = r->GetTransform().LocalToWorld();
            // Normals need the inverse transpose: under an uneven scale the plain matrix would
            // tilt them off the surface.
            glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(model));
            bool mirrored = glm::determinant(glm::mat3(model)) < 0;
            Vector3 at = Vector3(model[3]);
            // The cell comes from the object's origin, not from its vertices. floor keeps the
            // cells equal in size around zero: x = -3 falls in cell -1 and x = 3 in cell 0, where
            // a plain cast would put both in 0.
            int cx = int(std::floor(at.x / kBatchCell)), cy = int(std::floor(at.y / kBatchCell)),
                cz = int(std::floor(at.z / kBatchCell));
            for (int s = 0; s < m.SubMeshCount(); ++s) {
                // A sub-mesh past the end of the material list takes the last material: with two
                // materials, sub-mesh 2 uses index 1.
                std::shared_ptr<Material> material =
                    r->materials.empty() ? defaultMaterialShared
                                         : r->materials[std::min(std::size_t(s), r->materials.size() - 1)];
                if (!material) material = defaultMaterialShared;
                auto key = std::make_tuple(material.get(), cx, cy, cz);
                // emplace leaves an existing entry alone, so `it->second` is the right batch
                // whether or not it is new. It holds an index, not a pointer, because the vector
                // may move its elements as it grows.
                auto [it, added] = index.emplace(key, staticBatches.size());
                if (added) {
                    staticBatches.push_back({material, std::make_shared<Mesh>()});
                    staticBatches.back().mesh->name = "static batch";
                    staticBatches.back().mesh->subMeshes.emplace_back();
                }
                Mesh& out = *staticBatches[it->second].mesh;
                const auto& sub = m.subMeshes[std::size_t(s)];
                // Copies only the vertices this sub-mesh uses.
                std::unordered_map<std::uint32_t, std::uint32_t> remap;
                for (std::size_t t = 0; t + 2 < sub.size(); t += 3) {
                    std::uint32_t tri[3];
                    bool valid = true;
                    for (int k = 0; k < 3; ++k) {
                        std::uint32_t v = sub[t + std::size_t(k)];
                        if (v >= m.vertices.size()) {
                            valid = false;
                            break;
                        }
                        // A vertex shared by several triangles is transformed once and its new
                        // index used again. The offered index is the next free place in the batch
                        // and is stored only when the vertex is new to this sub-mesh.
                        auto [slot, fresh] = remap.emplace(v, std::uint32_t(out.vertices.size()));
                        if (fresh) {
                            out.vertices.push_back(Vector3(model * Vector4(m.vertices[v], 1.0f)));
                            Vector3 n = v < m.normals.size() ? m.normals[v] : VectorUp();
                            out.normals.push_back(Normalize(normalMatrix * n));
                            out.uvs.push_back(v < m.uvs.size() ? m.uvs[v] : Vector2(0.0f));
                        }
                        tri[k] = slot->second;
                    }
                    if (!valid) continue;
                    // A mirroring transform reverses the winding. Swapping two corners turns it
                    // back, which is why Draw3D can submit the batches as not mirrored.
                    if (mirrored) std::swap(tri[1], tri[2]);
                    out.subMeshes[0].insert(out.subMeshes[0].end(), {tri[0], tri[1], tri[2]});
                }
            }
        }
    }

    void ApplyQuality() {
        level = Application::QualityLevel();
        levelDirty = false;
    }

    void SetMaterial(const Material& m) {
        glUniform4f(lit.colour, m.colour.r, m.colour.g, m.colour.b, m.colour.a);
        glUniform3f(lit.emission, m.emission.r, m.emission.g, m.emission.b);
        glUniform4f(lit.uvTransform, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
        // Unit 0 has to be selected before TextureFor runs, as that may upload on the active unit.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture));
    }

    // Chooses the lights for one item: those with influence on its bounding sphere, strongest
    // first, cut to `maxLights`. With five candidates and a limit of four, the weakest is left
    // out. `maxLights` must not exceed kMaxShaderLights, the size of the arrays filled here.
    void SetLights(const DrawItem& item, int maxLights) {
        candidates.clear();
        for (int i = 0; i < int(frameLights.size()); ++i) {
            float influence = frameLights[std::size_t(i)].light->InfluenceOn(item.centre, item.radius);
            if (influence > 0) candidates.emplace_back(influence, i);
        }
        int count = std::min(int(candidates.size()), maxLights);
        std::partial_sort(candidates.begin(), candidates.begin() + count, candidates.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        for (int k = 0; k < count; ++k) {
            const FrameLight& l = frameLights[std::size_t(candidates[std::size_t(k)].second)];
            lightPos[std::size_t(k)] = l.position;
            lightColour[std::size_t(k)] = l.colour;
            lightSpot[std::size_t(k)] = l.spot;
        }
        // Sent even when it is zero, or the item would be lit with the previous item's count.
        glUniform1i(lit.lightCount, count);
        if (count > 0) {
            glUniform4fv(lit.lightPos, count, glm::value_ptr(lightPos[0]));
            glUniform4fv(lit.lightColour, count, glm::value_ptr(lightColour[0]));
            glUniform4fv(lit.lightSpot, count, glm::value_ptr(lightSpot[0]));
        }
    }

    void Draw(const DrawItem& item, int maxLights) {
        static const Matrix4 identity(1.0f);
        const Matrix4& model = item.model ? *item.model : identity;
        glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(model));
        glUniformMatrix4fv(lit.model, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        SetLights(item, maxLights);
        // Front faces are clockwise. A mirroring matrix reverses the winding on screen, and
        // without this switch back-face culling would remove the sides that should show.
        glFrontFace(item.mirrored ? GL_CCW : GL_CW);
        glBindVertexArray(item.mesh->vao);
        glDrawElements(GL_TRIANGLES, GLsizei(item.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(std::uintptr_t(item.first) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        stats.triangles += item.count / 3;
    }

    void Draw3D(Camera& camera, int width, int height, const QualitySettings& q);
    void DrawItems(const Matrix4& viewProjection, Vector3 eye, const RenderLook& look, Vector3 ambient, int maxLights);
    void Draw2D(int width, int height);
    void DrawPainter(int width, int height);
    bool BindSceneTarget(int width, int height, const QualitySettings& q);
    void ShowSceneTarget(int width, int height, const QualitySettings& q);
    QualitySettings FrameQuality();
    void Prepare();
    void Capture(int width, int height);
};

std::future<void> Renderer::PrepareFontAside() {
    auto make = [] {
        if (const std::shared_ptr<Font>& font = Font::Default()) {
            std::string ascii;
            // These are the 95 printable ASCII characters. Ending at '~', which is 126, keeps `c`
            // from overflowing a signed char before the loop stops.
            for (char c = ' '; c <= '~'; ++c) ascii += c;
            font->Rasterise(ascii);
        }
    };
    return RunAside(make);
}

Renderer::Renderer(Engine& engine, Window& window) : impl_(std::make_unique<Impl>(engine, window)) {
    Impl& d = *impl_;
    if (gDisplaySet) window.Apply(gDisplay);
    d.es = window.Api() == GraphicsApi::GlEs;
    // The lit program waits for the first scene that is prepared or drawn in
    // 3D (EnsureLit): a splash needs only the 2D one, and its first frame
    // comes sooner without the other's compile.
    d.painterProgram.id = BuildProgram(d.es, detail::kPainterVertexShader, detail::kPainterFragmentShader, "2D");
    if (d.painterProgram.id) d.painterProgram.Locate();

    // One white pixel, used where there is no image: white times a colour is that colour.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &d.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, d.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &d.painterVao);
    glBindVertexArray(d.painterVao);
    glGenBuffers(1, &d.painterVbo);
    glBindBuffer(GL_ARRAY_BUFFER, d.painterVbo);
    // The offsets come from the struct itself, so they follow a change in PainterVertex. Locations
    // 0 to 4 must agree with the inputs of the painter's vertex shader.
    const GLsizei stride = sizeof(PainterVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PainterVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PainterVertex, uv)));
    glEnableVertexAttribArray(2);
    // Normalised, so each byte of the packed colour reaches the shader as 0 to 1, with 255 as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(PainterVertex, colour)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PainterVertex, mode)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PainterVertex, shape)));
    glBindVertexArray(0);
    glGenTextures(1, &d.atlasTexture);

    glGetIntegerv(GL_MAX_SAMPLES, &d.maxSamples);
    // The callback only sets a flag. FrameQuality reads the level when the next frame starts, so
    // it stays the same within a frame.
    d.qualitySubscription = Application::QualityChanged().Subscribe([this](int) { impl_->levelDirty = true; });
    d.screenshotSubscription = window.ScreenshotKey().Subscribe([this] {
        std::string path = NewScreenshotPath();
        RequestScreenshot(path);
    });
    // Errors left over from the set-up are dropped, so that the first frame counts its own.
    while (glGetError() != GL_NO_ERROR) {
    }
}

Renderer::~Renderer() {
    Impl& d = *impl_;
    // Both callbacks hold `this`, so they have to go before the object does.
    Application::QualityChanged().Unsubscribe(d.qualitySubscription);
    d.window.ScreenshotKey().Unsubscribe(d.screenshotSubscription);
    // The GL context must still be current for the deletes that follow.
    for (auto& [k, g] : d.meshes) g.Release();
    for (auto& [k, g] : d.textures) g.Release();
    d.scene.Release();
    d.resolve.Release();
    glDeleteTextures(1, &d.whiteTexture);
    glDeleteTextures(1, &d.atlasTexture);
    glDeleteBuffers(1, &d.painterVbo);
    glDeleteVertexArrays(1, &d.painterVao);
    if (d.lit.id) glDeleteProgram(d.lit.id);
    if (d.painterProgram.id) glDeleteProgram(d.painterProgram.id);
    // Without a window the interface is laid out on the headless screen.
    UiScreen::SetSize({1280.0f, 720.0f});
}

QualitySettings Renderer::SettingsForLevel(int level) {
    // The values are the resolution scale, the lights per item and the samples. Level 0 draws a
    // 1280 x 720 window at 768 x 432 with two lights and no multisampling. Levels from 2 up share
    // the last entry, and a level out of range is clamped first.
    switch (Clamp(level, 0, Application::QualityLevelCount() - 1)) {
        case 0: return {0.6f, 2, 0};
        case 1: return {1.0f, 4, 0};
        default: return {1.0f, kMaxShaderLights, 4};
    }
}

int Renderer::QualityLevel() const { return impl_->level; }
// Until a build of the lit program has been tried it does not count against being ready, since it
// is made on demand.
bool Renderer::Ready() const { return impl_->painterProgram.id && (impl_->lit.id || !impl_->litTried); }
const RenderStats& Renderer::Stats() const { return impl_->stats; }
Window& Renderer::GetWindow() const { return impl_->window; }
Painter& Renderer::Overlay() { return impl_->painter; }
UiStyle& Renderer::InterfaceStyle() { return impl_->interface.style; }

void Renderer::FrameBegin() {
    // Before any frame step, so that the game lays out on this frame's size.
    const int width = impl_->window.DrawableWidth(), height = impl_->window.DrawableHeight();
    // A size of zero is passed over, so the interface keeps the last real one for its layout.
    if (width > 0 && height > 0) UiScreen::SetSize({float(width), float(height)});
}
Event<Painter&>& Renderer::OverlayPass() { return impl_->overlayPass; }
void Renderer::SetFinishEachFrame(bool finish) { impl_->finishEachFrame = finish; }
void Renderer::RequestCapture() { impl_->captureRequested = true; }
const Image& Renderer::LastCapture() const { return impl_->capture; }
void Renderer::RequestScreenshot(std::string path) {
    // The picture is written by the next Render that has a window size. A second request before
    // that replaces the path, so one file is made.
    impl_->screenshotPath = std::move(path);
    impl_->captureRequested = true;
}
bool Renderer::LastScreenshotOk() const { return impl_->screenshotOk; }

void Renderer::SceneUnloaded() {
    // The batches own their merged meshes, so they go before Sweep, which can then free those GPU
    // copies together with the scene's.
    impl_->staticBatches.clear();
    impl_->staticVersion = 0;
    impl_->Sweep();
}

void Renderer::Impl::Draw3D(Camera& camera, int width, int height, const QualitySettings& q) {
    const Transform& ct = camera.GetTransform();
    const Vector3 eye = ct.Position();
    const Matrix4 viewProjection = camera.ProjectionMatrix(float(width) / float(height)) * camera.ViewMatrix();
    const Frustum frustum(viewProjection);

    // Scene-wide settings and this frame's lights.
    static const RenderLook defaults;
    const RenderLook& settings = RenderSettings::Current() ? *RenderSettings::Current() : defaults;
    Vector3 ambient = Vector3(settings.ambientColour);
    frameLights.clear();
    for (const Light* l : Light::Enabled()) {
        Vector3 c = Vector3(l->colour) * l->intensity;
        if (l->type == LightType::Ambient) {
            // An ambient light is added once for the whole scene and takes none of an item's light
            // places.
            ambient += c;
            continue;
        }
        if (l->range <= 0 || l->intensity <= 0) continue;
        const Transform& t = l->GetTransform();
        // A range of 10 m gives position.w = 0.01. The -2 lies below any cosine, so it cannot be
        // mistaken for the edge of a spot's cone.
        FrameLight f{l, Vector4(t.Position(), 1.0f / (l->range * l->range)), Vector4(c, 0), Vector4(0, 0, 0, -2)};
        if (l->type == LightType::Spot) {
            float half = Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad;
            // Softness moves the inner edge inwards: a 60 degree spot has a half angle of 30, and
            // a softness of 0.5 puts the inner one at 15, which gives cosines of about 0.866 and
            // 0.966.
            float inner = half * (1 - Clamp01(l->spotSoftness));
            f.spot = Vector4(t.Forward(), std::cos(half));
            // The inner angle stays at least 0.001 radians inside the outer one, so that the two
            // cosines differ even with no softness.
            f.colour.w = std::cos(std::min(inner, half - 1e-3f));
        }
        frameLights.push_back(f);
    }

    // What to draw.
    if (staticVersion != MeshRenderer::StaticSetVersion()) RebuildStaticBatches();
    opaque.clear();
    translucent.clear();
    auto add = [&](const DrawItem& item) {
        if (!frustum.Sees(item.centre, item.radius)) {
            ++stats.objectsCulled;
            return;
        }
        ++stats.objectsDrawn;
        if (item.material->Translucent()) {
            DrawItem t = item;
            t.depth = Distance(eye, item.centre);
            translucent.push_back(t);
        } else {
            opaque.push_back(item);
        }
    };
    for (const StaticBatch& b : staticBatches) {
        if (b.mesh->vertices.empty()) continue;
        GpuMesh* g = MeshFor(b.mesh);
        // A batch has exactly one sub-mesh, with its vertices in world space: hence range 0, no
        // model matrix, and a bounding sphere used as it is.
        add({g, g->ranges[0].first, g->ranges[0].count, b.material.get(), nullptr, g->centre, g->radius, 0, false});
    }
    stats.staticBatches = int(staticBatches.size());
    for (MeshRenderer* r : MeshRenderer::Enabled()) {
        if (r->staticBatch || !r->mesh || r->mesh->vertices.empty()) continue;
        GpuMesh* g = MeshFor(r->mesh);
        const Matrix4& model = r->GetTransform().LocalToWorld();
        Vector3 centre = Vector3(model * Vector4(g->centre, 1.0f));
        float radius = g->radius * MaxScale(model);
        // Tested once for the whole renderer, before its sub-meshes. In the statistics a culled
        // renderer therefore counts once, while a drawn one counts once for each sub-mesh that has
        // triangles.
        if (!frustum.Sees(centre, radius)) {
            ++stats.objectsCulled;
            continue;
        }
        bool mirrored = glm::determinant(glm::mat3(model)) < 0;
        for (std::size_t s = 0; s < g->ranges.size(); ++s) {
            const Material* m = r->MaterialOf(int(s));
            if (!m) m = &defaultMaterial;
            if (g->ranges[s].count == 0) continue;
            add({g, g->ranges[s].first, g->ranges[s].count, m, &model, centre, radius, 0, mirrored});
        }
    }
    // Fewer state changes: group by material, then mesh.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        return std::tie(a.material, a.mesh) < std::tie(b.material, b.mesh);
    });
    // Farthest first, because blending lays each surface over what is already there. The distance
    // is that of the item's bounding sphere centre, not of its single pixels.
    std::sort(translucent.begin(), translucent.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    DrawItems(viewProjection, eye, settings, ambient, q.maxLights);
}

// The opaque, then the translucent items of the frame, with the lit program.
void Renderer::Impl::DrawItems(const Matrix4& viewProjection, Vector3 eye, const RenderLook& settings, Vector3 ambient,
                               int maxLights) {
    // The state is set afresh here because the 2D layer of the frame before leaves depth testing
    // and culling off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glUseProgram(lit.id);
    glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3f(lit.cameraPos, eye.x, eye.y, eye.z);
    glUniform3f(lit.ambient, ambient.x, ambient.y, ambient.z);
    glUniform4f(lit.fog, float(int(settings.fogMode)), settings.fogDensity, settings.fogStart, settings.fogEnd);
    glUniform3f(lit.fogColour, settings.fogColour.r, settings.fogColour.g, settings.fogColour.b);
    // Only the lit program receives the brightness, so the 2D layer keeps its colours.
    glUniform1f(lit.brightness, Renderer::Brightness());
    glUniform1i(lit.mainTex, 0);
    const Material* current = nullptr;
    for (const DrawItem& item : opaque) {
        // Uniforms and the bound texture stay until they are changed, so a run of items with one
        // material sends it once. The sort in Draw3D makes these runs long.
        if (item.material != current) SetMaterial(*(current = item.material));
        Draw(item, maxLights);
    }
    if (!translucent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Translucent surfaces are tested against the opaque depth but do not write their own, or
        // one of them could hide another that is drawn after it.
        glDepthMask(GL_FALSE);
        current = nullptr;
        for (const DrawItem& item : translucent) {
            if (item.material != current) SetMaterial(*(current = item.material));
            Draw(item, maxLights);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glFrontFace(GL_CW);
}

void Renderer::Impl::Draw2D(int width, int height) {
    // The painter keeps call order, so this is also the stacking: interface, screen texts, overlay
    // subscribers, then the frame counter. Debug lines and anything put into Overlay() before
    // Render lie beneath them.
    interface.Draw(engine, painter, UiScreen::Size());
    for (ScreenText* t : ScreenText::Enabled()) {
        if (t->text.empty()) continue;
        Font* font = painter.GetFont();
        Vector2 at = t->position;
        Vector2 extent = font ? font->Measure(t->text, t->size) : Vector2(0.0f);
        // A negative coordinate counts from the right or bottom edge: x = -10 for a 100 px wide
        // text in a 1280 px window becomes 1170, so the text ends 10 px before the edge.
        if (at.x < 0) at.x += float(width) - extent.x;
        if (at.y < 0) at.y += float(height) - extent.y;
        if (t->background.a > 0) {
            float m = t->size * 0.25f;
            painter.DrawRect(at.x - m, at.y - m, extent.x + 2 * m, extent.y + 2 * m, t->background);
        }
        painter.DrawText(t->text, at.x, at.y, t->size, t->colour);
    }
    overlayPass.Raise(painter);
    DrawFrameCounter();
    DrawPainter(width, height);
}

// What the painter holds, over the window.
void Renderer::Impl::DrawPainter(int width, int height) {
    if (painter.Empty()) return;

    // The atlas as it is now (drawing may have added glyphs).
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    const Font* font = painter.GetFont();
    // Uploads when the font or its version has changed. The test for 0 forces the first upload
    // without a font, when both pointers are null and look equal.
    if (font != atlasFont || (font && font->AtlasVersion() != atlasVersion) || atlasVersion == 0) {
        // The atlas has one byte per texel, so a row need not be a multiple of 4 bytes long; the
        // default alignment of 4 would then read the rows skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (font) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->AtlasWidth(), font->AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         font->AtlasPixels().data());
            atlasVersion = font->AtlasVersion();
        } else {
            // Without a font a wholly solid texture takes the atlas's place, so rectangles and
            // triangles still find full coverage wherever they sample it.
            const std::uint8_t solid[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 4, 4, 0, GL_RED, GL_UNSIGNED_BYTE, solid);
            atlasVersion = 1;
        }
        atlasFont = font;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    const auto& vertices = painter.Vertices();
    glBindVertexArray(painterVao);
    glBindBuffer(GL_ARRAY_BUFFER, painterVbo);
    std::size_t bytes = vertices.size() * sizeof(PainterVertex);
    if (bytes > painterCapacity) {
        // At least doubling keeps new allocations rare: with room for 1000 bytes, a need of 1100
        // allocates 2000 and a need of 5000 allocates 5000.
        painterCapacity = std::max(bytes, painterCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(painterCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices.data());

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(painterProgram.id);
    glUniform2f(painterProgram.screenSize, float(width), float(height));
    glUniform1i(painterProgram.atlas, 0);
    glUniform1i(painterProgram.image, 1);
    for (const PainterBatch& batch : painter.Batches()) {
        if (batch.count == 0) continue;
        glActiveTexture(GL_TEXTURE1);
        // Unit 1 is selected first, so an upload inside TextureFor leaves the atlas on unit 0
        // alone. A batch without an image gets the white pixel.
        glBindTexture(GL_TEXTURE_2D, TextureFor(batch.image));
        glDrawArrays(GL_TRIANGLES, GLint(batch.first), GLsizei(batch.count));
        ++stats.drawCalls;
    }
    glActiveTexture(GL_TEXTURE0);
    stats.triangles += std::int64_t(vertices.size() / 3);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void Renderer::Impl::Capture(int width, int height) {
    Image image(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL's rows run bottom-up; ours top-down. The window has no alpha.
    const std::size_t row = std::size_t(width) * 4;
    std::vector<std::uint8_t> line(row);
    // Swaps rows from both ends towards the middle. With 5 rows it swaps 0 with 4 and 1 with 3,
    // and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = &image.pixels[std::size_t(y) * row];
        std::uint8_t* b = &image.pixels[std::size_t(height - 1 - y) * row];
        std::copy_n(a, row, line.data());
        std::copy_n(b, row, a);
        std::copy_n(line.data(), row, b);
    }
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    capture = std::move(image);
}

void Renderer::Render() {
    Impl& d = *impl_;
    d.stats = RenderStats{};
    const int width = d.window.DrawableWidth(), height = d.window.DrawableHeight();
    if (width <= 0 || height <= 0) {
        // Something may already have been drawn into Overlay(); dropping it keeps triangles from
        // piling up while the window has no size. A capture request stays pending.
        d.painter.Clear();
        return;
    }
    const QualitySettings q = d.FrameQuality();
    Camera* camera = d.painterProgram.id ? Camera::Main() : nullptr;
    // EnsureLit is asked last, so the lit program is not compiled until an active camera needs it.
    // Without a camera the frame is a black clear with the 2D layer on top.
    if (camera && (!camera->IsActiveAndEnabled() || !d.EnsureLit())) camera = nullptr;
    const bool offscreen = d.BindSceneTarget(width, height, q);
    Colour clear = camera ? camera->clearColour : Colour(0, 0, 0, 1);
    glClearColor(clear.r, clear.g, clear.b, 1);
    // glClear obeys the depth mask: with writing off, the old depth values would remain.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) d.Draw3D(*camera, d.stats.renderWidth, d.stats.renderHeight, q);

    if (offscreen) d.ShowSceneTarget(width, height, q);
    // The viewport may still have the size of the scene target, while the 2D layer works in window
    // pixels.
    glViewport(0, 0, width, height);
    if (camera) DrawDebugLines(*camera, float(width), float(height));
    d.CountFrame();
    if (d.painterProgram.id) d.Draw2D(width, height);
    d.painter.Clear();

    if (d.captureRequested) {
        d.captureRequested = false;
        // This has to come before Present: after a buffer swap the contents of the back buffer are
        // undefined.
        d.Capture(width, height);
        // RequestCapture sets no path; its picture then stays in memory for LastCapture.
        if (!d.screenshotPath.empty()) {
            d.screenshotOk = d.capture.WritePng(d.screenshotPath);
            if (d.screenshotOk) LogInfo("screenshot: ", d.screenshotPath);
            d.screenshotPath.clear();
        }
    }
    // GL can hold several error flags, hence the loop; the limit of 16 ends it if the driver keeps
    // reporting. Only a frame's first error is logged, and only during the first ten frames, to
    // keep the log short.
    for (GLenum e = glGetError(); e != GL_NO_ERROR && d.stats.glErrors < 16; e = glGetError()) {
        if (d.stats.glErrors == 0 && d.frame < 10) LogWarning("renderer: GL error 0x", std::hex, unsigned(e));
        ++d.stats.glErrors;
    }
    d.window.Present();
    if (d.finishEachFrame) glFinish();
    if (++d.frame % kSweepInterval == 0) d.Sweep();
}

// This frame's quality: the level's, within what the driver offers, at the
// display's render scale.
QualitySettings Renderer::Impl::FrameQuality() {
    if (levelDirty) ApplyQuality();
    QualitySettings q = SettingsForLevel(level);
    q.samples = std::min(q.samples, maxSamples);
    q.resolutionScale *= gDisplay.renderScale;
    return q;
}

// Binds what the 3D view is drawn into, with its viewport: straight the
// window at full resolution without multisampling, otherwise a target that
// ShowSceneTarget then copies over. True for the target.
bool Renderer::Impl::BindSceneTarget(int width, int height, const QualitySettings& q) {
    // Rounded to the nearest pixel and at least 1, because a framebuffer with an attachment of
    // zero size is not complete.
    const int rw = std::max(1, int(std::lround(float(width) * q.resolutionScale)));
    const int rh = std::max(1, int(std::lround(float(height) * q.resolutionScale)));
    bool offscreen = rw != width || rh != height || q.samples > 0;
    // If the driver refuses the target, the view is drawn straight into the window at full size,
    // without multisampling.
    if (offscreen && !scene.Ensure(rw, rh, q.samples, true)) offscreen = false;
    if (!offscreen) scene.Release();
    if (!(offscreen && q.samples > 0)) resolve.Release();
    stats.renderWidth = offscreen ? rw : width;
    stats.renderHeight = offscreen ? rh : height;
    stats.samples = offscreen ? q.samples : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? scene.fbo : 0);
    glViewport(0, 0, stats.renderWidth, stats.renderHeight);
    return offscreen;
}

// The target's 3D view, resolved when multisampled, stretched over the window.
void Renderer::Impl::ShowSceneTarget(int width, int height, const QualitySettings& q) {
    const int rw = scene.width, rh = scene.height;
    GLuint source = scene.fbo;
    // The samples are resolved at equal size first, because a blit from a multisampled source
    // cannot also change the size.
    if (q.samples > 0 && resolve.Ensure(rw, rh, 0, false)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve.fbo);
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolve.fbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // At equal size nearest copies the pixels exactly; a change of size needs linear to avoid
    // blocky edges.
    glBlitFramebuffer(0, 0, rw, rh, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      rw == width && rh == height ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Prepare() { impl_->Prepare(); }

// A hidden frame of everything the scene may draw, hidden objects and
// interface pictures included: the GPU copies are made here, and the
// software driver compiles its shader variants for each material, sampler
// and blend state at their first draw; a load pays for both instead of its
// first frames. One triangle of each item is enough; nothing is shown, and
// the next frame clears what this one drew.
void Renderer::Impl::Prepare() {
    const int width = window.DrawableWidth(), height = window.DrawableHeight();
    if (!painterProgram.id || !EnsureLit() || width <= 0 || height <= 0) return;
    const QualitySettings q = FrameQuality();
    const bool offscreen = BindSceneTarget(width, height, q);

    std::vector<MeshRenderer*> renderers;
    for (const auto& root : engine.Roots()) root->GetComponentsInChildren<MeshRenderer>(renderers, true);
    frameLights.clear();
    opaque.clear();
    translucent.clear();
    auto add = [&](GpuMesh* g, std::size_t range, const Material* m) {
        if (g->ranges[range].count == 0) return;
        const DrawItem item{g, g->ranges[range].first, 3, m, nullptr, g->centre, g->radius, 0, false};
        (m->Translucent() ? translucent : opaque).push_back(item);
    };
    if (staticVersion != MeshRenderer::StaticSetVersion()) RebuildStaticBatches();
    for (const StaticBatch& b : staticBatches)
        if (!b.mesh->vertices.empty()) add(MeshFor(b.mesh), 0, b.material.get());
    for (MeshRenderer* r : renderers) {
        // Enabled static renderers are drawn in their batches.
        if ((r->staticBatch && r->IsActiveAndEnabled()) || !r->mesh || r->mesh->vertices.empty()) continue;
        GpuMesh* g = MeshFor(r->mesh);
        for (std::size_t s = 0; s < g->ranges.size(); ++s) {
            const Material* m = r->MaterialOf(int(s));
            add(g, s, m ? m : &defaultMaterial);
        }
    }
    Camera* camera = Camera::Main();
    const Matrix4 viewProjection =
        camera ? camera->ProjectionMatrix(float(width) / float(height)) * camera->ViewMatrix() : Matrix4(1.0f);
    static const RenderLook defaults;
    const RenderLook& look = RenderSettings::Current() ? *RenderSettings::Current() : defaults;
    DrawItems(viewProjection, camera ? camera->GetTransform().Position() : VectorZero(), look,
              Vector3(look.ambientColour), q.maxLights);
    // The items point at GPU copies that a later Sweep may free, so none are left in the lists.
    opaque.clear();
    translucent.clear();
    if (offscreen) ShowSceneTarget(width, height, q);
    glViewport(0, 0, width, height);

    // The interface: its texts' glyphs, and one pixel of every picture it
    // names (on hidden panels too) and of the glyph atlas.
    painter.Clear();
    interface.Draw(engine, painter, UiScreen::Size());
    if (const SpriteLibrary* sprites = engine.GetService<SpriteLibrary>()) {
        std::vector<UiImage*> images;
        for (const auto& root : engine.Roots()) root->GetComponentsInChildren<UiImage>(images, true);
        for (const UiImage* image : images)
            if (const std::shared_ptr<Texture>& t = sprites->Find(image->sprite)) painter.DrawImage(0, 0, 1, 1, t, Colour(1, 1, 1, 1));
    }
    painter.DrawText("0", 0, 0, 12, Colour(1, 1, 1, 1));
    DrawPainter(width, height);
    // Render sends out whatever the painter holds, so these trial pictures must not stay in it.
    painter.Clear();
    // The load's frame holds the work, not the next one.
    glFinish();
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Debug lines (switched with F3) as thin screen-space strips over the 3D
// view; a line with an end behind the camera is left out.
void Renderer::DrawDebugLines(const Camera& camera, float width, float height) {
    if (InputManager::Get().GetKeyDown(KeyCode(int(KeyCode::F1) + 2))) DebugLines::SetEnabled(!DebugLines::Enabled());
    if (!DebugLines::Enabled()) return;
    for (const DebugLines::Line& line : DebugLines::Lines()) {
        const Vector3 a = camera.WorldToScreenPoint(line.from, width, height);
        const Vector3 b = camera.WorldToScreenPoint(line.to, width, height);
        if (a.z <= camera.nearClipPlane || b.z <= camera.nearClipPlane) continue;
        Vector2 dir(b.x - a.x, b.y - a.y);
        const float length = Length(dir);
        // Guards the division below against a line seen end on.
        if (length < 0.5f) continue;
        const Vector2 side = Vector2(-dir.y, dir.x) / length;  // 1 px each way
        // From (0, 0) to (10, 0) `side` is (0, 1), so the strip covers y from -1 to 1 and is 2 px
        // thick. The two triangles share the diagonal from a0 to b1.
        const Vector2 a0(a.x + side.x, a.y + side.y), a1(a.x - side.x, a.y - side.y);
        const Vector2 b0(b.x + side.x, b.y + side.y), b1(b.x - side.x, b.y - side.y);
        impl_->painter.DrawTriangle(a0, b0, b1, line.colour);
        impl_->painter.DrawTriangle(a0, b1, a1, line.colour);
    }
    DebugLines::Clear();
}

namespace {
float gBrightness = 1;
}  // namespace

void Renderer::SetDisplay(const DisplaySettings& settings, Engine* engine) {
    // Stored for later renderers too, whose constructor applies it. With a null engine, or one
    // without a Renderer service, nothing more happens here than storing.
    gDisplay = settings;
    gDisplaySet = true;
    gDisplay.renderScale =
        Clamp(settings.renderScale, DisplaySettings::kMinRenderScale, DisplaySettings::kMaxRenderScale);
    // NaN is the one value that does not equal itself, and comparisons with it are false, so a
    // clamp cannot be relied on to remove it.
    if (!(gDisplay.renderScale == gDisplay.renderScale)) gDisplay.renderScale = 1;  // NaN
    if (Renderer* r = engine ? engine->GetService<Renderer>() : nullptr) r->impl_->window.Apply(gDisplay);
}

const DisplaySettings& Renderer::Display() { return gDisplay; }
float Renderer::MeasuredFrameRate() const { return impl_->frameRate; }

// DrawItems reads the value each time it runs, so a change shows with the next 3D view drawn.
void Renderer::SetBrightness(float gain) { gBrightness = Clamp(gain, 0.25f, 4.0f); }
float Renderer::Brightness() { return gBrightness; }

std::string NewScreenshotPath() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path dir(PicturesDir());
    std::string base = std::string("gorvane-") + stamp;
    std::filesystem::path path = dir / (base + ".png");
    // A second picture within the same second finds its name taken and gets "-2", the next "-3",
    // and so on up to "-999".
    for (int n = 2; std::filesystem::exists(path) && n < 1000; ++n) path = dir / (base + "-" + std::to_string(n) + ".png");
    return path.string();
}

}  // namespace engine
