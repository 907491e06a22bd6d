#include "content/world/level_builder.h"

#include <algorithm>
#include <type_traits>
#include <initializer_list>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/get_weapon_trigger_rewarded.h"
#include "audio/ambience.h"
#include "audio/footstep_override.h"
#include "audio/surface_footsteps.h"
#include "content/gorvane_model.h"
#include "content/weapon_models.h"
#include "content/world/air_drop_models.h"
#include "content/world/level_catalogue.h"
#include "content/world/level_map.h"
#include "content/world/level_pictures.h"
#include "content/world/pulse.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_sounds.h"
#include "game/game_controller.h"
#include "items/air_drop_controller.h"
#include "items/item.h"
#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "items/trigger_event_tag.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/weapon_base.h"
#include "content/world/player_rig.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/navigation/nav_mesh_obstacle.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_controller.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "player/player.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"
#include "platform/render/render_settings.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/storage/json.h"
#include "platform/ui/slider.h"
#include "platform/ui/waypoint_marker.h"
#include "player/modules/platform.h"
#include "player/modules/rotate.h"

namespace level_builder {
namespace {

using engine::Vector2;
using engine::Vector3;

struct BuildError {
    std::string message;
};

using level_description::LevelDescription;
using level_description::Setting;
using level_description::Target;

// Writes `value` into the number field `name` of a describe() walk.
struct FieldWriter {
    std::string_view name;
    double value;
    bool written = false;
    template <class T> void field(std::string_view n, T& v) {
        if constexpr (requires { typename T::WrappedValue; }) {
            // A field that tells its owner of each write: written whole.
            if (n != name) return;
            typename T::WrappedValue plain = v;
            field(n, plain);
            if (written) v = plain;
        } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            if (n != name) return;
            v = T(value);
            written = true;
        }
    }
    template <class T> void ref(std::string_view, T&) {}
    template <class M> void action(std::string_view, M) {}
};

// Writes each of `settings` aimed at `target` into the field of `component`
// that its number names, through the component's describe(): the
// description's lists name fields, never members.
template <class C> void Apply(const std::vector<Setting>& settings, Target target, C& component) {
    for (const Setting& s : settings) {
        if (s.target != target) continue;
        FieldWriter w{s.number->Field(), s.value};
        component.describe(w);
        if (!w.written) throw BuildError{"no field \"" + std::string(w.name) + "\" to set"};
    }
}

// A box whose texture coordinates run in world metres (one tile every
// `tile` m), so that neighbouring pieces line up and nothing stretches.
std::shared_ptr<engine::Mesh> WorldTiledBox(const Vector3& centre, const Vector3& size, float tile) {
    auto mesh = std::make_shared<engine::Mesh>(engine::MakeBox(size));
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        const Vector3 p = mesh->vertices[i] + centre;
        const Vector3 n = mesh->normals[i];
        Vector2 uv;
        if (std::fabs(n.x) > 0.5f) uv = {p.z, p.y};
        else if (std::fabs(n.y) > 0.5f) uv = {p.x, p.z};
        else uv = {p.x, p.y};
        mesh->uvs[i] = uv / tile;
    }
    mesh->MarkChanged();
    return mesh;
}

// A dropped `crate` with a Glow on each pick-up it carries, sounding like
// the footstep record `surface` underfoot.
engine::ObjectTemplate Dropped(engine::ObjectTemplate crate, const std::string& surface) {
    const std::string name = crate.Name();
    return engine::ObjectTemplate(name, [crate = std::move(crate), surface](engine::Engine& engine) {
        std::unique_ptr<engine::SceneObject> o = crate.Build(engine);
        if (!o) return o;
        o->AddComponent<Kestrum::FootstepOverride>().footstepOverrideName = surface;
        for (const auto& child : o->Children())
            if (child->GetComponent<Item_Bullets>() || child->GetComponent<Item_Generic>()) Glow(*child);
        return o;
    });
}

class Builder {
public:
    Builder(engine::SceneBuilder& b, const LevelDescription& d, const LevelMap& map)
        : b_(b),
          label_(d.label),
          d_(d),
          map_(map),
          cell_(d.cellSize),
          height_(d.wallHeight),
          tile_(d.textureTile) {
        wall_ = d.wall.look.Build();
        floor_ = d.floor.look.Build();
        // The exit's way on is checked now, not when the player reaches it.
        if (d.nextLevel && !engine::Engine::Get().Scenes().Exists(*d.nextLevel))
            throw BuildError{label_ + ": nextLevel: no scene \"" + *d.nextLevel + "\""};
        ceiling_ = d.ceiling.look.Build();
        crate_ = d.crate.look.Build();
        catwalk_ = d.catwalk.look.Build();
        ladder_ = d.ladder.look.Build();
        furniture_ = d.furniture.look.Build();
        fabric_ = d.fabric.look.Build();
        // What each surface sounds like underfoot: its material's "footsteps"
        // record, else what such a thing is usually made of.
        footsteps_ = Or(d.footsteps, surface_footsteps::kDefaultSurface);
        catwalkSteps_ = Or(d.catwalk.footsteps, d.catwalkHeight >= kWalkUnder ? "Grating" : "Wood");
        ladderSteps_ = Or(d.ladder.footsteps, "Rungs");
        furnitureSteps_ = Or(d.furniture.footsteps, "Wood");
        fabricSteps_ = Or(d.fabric.footsteps, "Fabric");
        crateSteps_ = Or(d.crate.footsteps, "Wood");
        catwalkHeight_ = d.catwalkHeight;
        geometry_ = &b_.CreateObject("Geometry");
        markers_ = &b_.CreateObject("Markers");
    }

    void Run() {
        Atmosphere();
        SoundBed();
        Walls();
        FloorsAndCeilings();
        Catwalks();
        Pipes();
        Cells();
        if (!playerPlaced_) throw BuildError{label_ + ": the map has no 'P' (the player's start)"};
    }

private:
    // Cell centre on the floor, world metres.
    Vector3 CellCentre(int column, int row) const {
        return {float(column) * cell_, 0.0f, float(map_.Depth() - 1 - row) * cell_};
    }
    // The blocker's cell is floored too: once the blocker is gone it is the
    // way on.
    static bool Walkable(char c) { return c != '#' && c != ' '; }
    // A walkable cell under the roof: all but the air-drop points.
    static bool Covered(char c) { return Walkable(c) && c != 'D'; }
    // A catwalk at least this high (m, its top) can be walked under by the
    // creature (2.8 m tall): it hangs from the ceiling. A lower one is a
    // solid ledge from the floor up.
    static constexpr float kWalkUnder = 3.1f;
    static constexpr float kDeck = 0.2f;  // m, catwalk thickness
    static constexpr float kRoof = 0.4f;  // m, ceiling thickness

    static engine::MaterialDescription Look(const char* name, engine::Colour colour, const char* texture) {
        engine::MaterialDescription d;
        d.name = name;
        d.colour = colour;
        d.texture = texture;
        return d;
    }

    static std::string Or(const std::string& given, const char* fallback) { return given.empty() ? fallback : given; }
    // `o` sounds like the record `surface` underfoot (and on a ladder).
    static engine::SceneObject& Sounds(engine::SceneObject& o, const std::string& surface) {
        o.AddComponent<Kestrum::FootstepOverride>().footstepOverrideName = surface;
        return o;
    }

    // The four neighbours of a cell in the order they are searched (north,
    // east, south, west): column and row steps and the unit vector towards
    // them. North is +z (the top line of the map).
    struct Side {
        int dc, dr;
        Vector3 towards;
    };
    static inline const Side kSides[4] = {{0, -1, {0, 0, 1}}, {1, 0, {1, 0, 0}}, {0, 1, {0, 0, -1}}, {-1, 0, {-1, 0, 0}}};
    // The first side of the cell whose neighbour is `what`, or nullptr.
    const Side* SideTowards(int col, int row, char what) const {
        for (const Side& side : kSides)
            if (map_.At(col + side.dc, row + side.dr) == what) return &side;
        return nullptr;
    }
    static std::string CellName(int col, int row) {
        return "column " + std::to_string(col + 1) + ", row " + std::to_string(row + 1);
    }
    // A child of `parent` that shows `mesh` and nothing more (no collider);
    // `still` when it never moves, for the renderer to merge it with its
    // neighbours.
    static engine::SceneObject& Shape(engine::SceneObject& parent, const char* name, engine::Mesh mesh,
                                      const std::shared_ptr<engine::Material>& material, bool still = true) {
        engine::SceneObject& o = parent.CreateChild(name);
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = std::make_shared<engine::Mesh>(std::move(mesh));
        r.materials = {material};
        r.staticBatch = still;
        return o;
    }
    // A plain static box (furniture): collider and look.
    static engine::SceneObject& Solid(engine::SceneObject& parent, const char* name, const Vector3& centre,
                                      const Vector3& size, const std::shared_ptr<engine::Material>& material) {
        engine::SceneObject& o = Shape(parent, name, engine::MakeBox(size), material);
        o.GetTransform().SetPosition(centre);
        o.AddComponent<engine::BoxCollider>().size = size;
        return o;
    }

    engine::SceneObject& Piece(engine::SceneObject& parent, const char* name, const Vector3& centre, const Vector3& size,
                               const std::shared_ptr<engine::Material>& material) {
        engine::SceneObject& o = parent.CreateChild(name);
        o.GetTransform().SetPosition(centre);
        o.AddComponent<engine::BoxCollider>().size = size;
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = WorldTiledBox(centre, size, tile_);
        r.materials = {material};
        r.staticBatch = true;
        return o;
    }

    void Atmosphere() {
        engine::SceneObject& look = b_.CreateObject("Atmosphere");
        auto& s = look.AddComponent<engine::RenderSettings>();
        static_cast<engine::RenderLook&>(s) = d_.atmosphere;
    }

    // The level's sound bed ("ambience"), its one-shots heard from the
    // walkable cells.
    void SoundBed() {
        if (!d_.ambience) return;
        std::vector<Vector3> spots;
        for (int row = 0; row < map_.Depth(); ++row)
            for (int col = 0; col < map_.Width(); ++col)
                if (Covered(map_.At(col, row))) spots.push_back(CellCentre(col, row));
        Ambience::Install(b_.CreateObject("Ambience"), *d_.ambience, std::move(spots), height_);
    }

    // Calls `run(row, first, end)` for each longest run of cells along a row
    // (columns first..end-1) whose characters `in` accepts; `in(' ')` must be
    // false (everything outside the map reads ' ').
    template <class In, class Run> void Runs(In in, Run run) const {
        for (int row = 0; row < map_.Depth(); ++row)
            for (int col = 0; col < map_.Width();) {
                if (!in(map_.At(col, row))) {
                    ++col;
                    continue;
                }
                int end = col;
                while (in(map_.At(end, row))) ++end;
                run(row, col, end);
                col = end;
            }
    }
    // The middle of a run's cells on the floor, and its length (m).
    Vector3 RunMiddle(int row, int first, int end) const {
        return (CellCentre(first, row) + CellCentre(end - 1, row)) * 0.5f;
    }

    // Runs of wall cells along each row become one box each.
    void Walls() {
        Runs([](char c) { return c == '#'; }, [&](int row, int first, int end) {
            Piece(*geometry_, "Wall", RunMiddle(row, first, end) + Vector3(0, height_ * 0.5f, 0),
                  {float(end - first) * cell_, height_, cell_}, wall_);
        });
    }

    // Floors and ceilings along each row's runs of walkable cells: pieces a
    // row deep, so that no single huge box sits under every sweep.
    void FloorsAndCeilings() {
        const float thickness = kRoof;
        Runs(Walkable, [&](int row, int first, int end) {
            Sounds(Piece(*geometry_, "Floor", RunMiddle(row, first, end) - Vector3(0, thickness * 0.5f, 0),
                         {float(end - first) * cell_, thickness, cell_}, floor_),
                   footsteps_);
        });
        // The ceiling is open over the air-drop points: a shaft to the sky.
        // Its top is the roof: an obstacle to the navigation mesh, never a
        // floor the creature is sent to.
        Runs(Covered, [&](int row, int first, int end) {
            Piece(*geometry_, "Ceiling", RunMiddle(row, first, end) + Vector3(0, height_ + thickness * 0.5f, 0),
                  {float(end - first) * cell_, thickness, cell_}, ceiling_)
                .AddComponent<engine::NavMeshObstacle>();
        });
    }

    // Catwalks ('w') along each row's runs: a deck at catwalkHeight hung from
    // the ceiling by rods, or, when too low to walk under, a solid ledge.
    void Catwalks() {
        const bool hung = catwalkHeight_ >= kWalkUnder;
        const float depth = hung ? kDeck : catwalkHeight_;
        Runs([](char c) { return c == 'w'; }, [&](int row, int first, int end) {
            Sounds(Piece(*geometry_, hung ? "Catwalk" : "Ledge",
                         RunMiddle(row, first, end) + Vector3(0, catwalkHeight_ - depth * 0.5f, 0),
                         {float(end - first) * cell_, depth, cell_}, catwalk_),
                   catwalkSteps_);
            if (!hung) return;
            // Rods to the ceiling: looks only, nothing to bump into.
            const float rod = height_ - catwalkHeight_;
            for (int c = first; c < end; ++c)
                for (float side : {-1.0f, 1.0f}) {
                    Shape(*geometry_, "Catwalk Rod", engine::MakeBox({0.05f, rod, 0.05f}), catwalk_)
                        .GetTransform()
                        .SetPosition(CellCentre(c, row) + Vector3(0, catwalkHeight_ + rod * 0.5f, side * cell_ * 0.45f));
                }
        });
    }

    // Pipes ("pipes" in the description): along every wall that faces a
    // walkable cell, one run per height, and with "ceiling" one under the
    // ceiling along each row's open cells. Only those low enough to bump
    // into collide.
    void Pipes() {
        if (!d_.pipes) return;
        const float radius = d_.pipes->radius;
        const std::vector<float>& heights = d_.pipes->heights;
        pipe_ = Look("Pipe", d_.pipes->colour, "grime").Build();
        // Wall runs: for each side, the cells whose neighbour there is a wall,
        // merged along the wall.
        for (const Side& side : kSides) {
            const bool alongX = side.dc == 0;  // a north or south wall runs along x
            const int lines = alongX ? map_.Depth() : map_.Width();
            const int cells = alongX ? map_.Width() : map_.Depth();
            for (int line = 0; line < lines; ++line) {
                auto faces = [&](int i) {
                    const int col = alongX ? i : line, row = alongX ? line : i;
                    return Walkable(map_.At(col, row)) && map_.At(col + side.dc, row + side.dr) == '#';
                };
                for (int i = 0; i < cells;) {
                    if (!faces(i)) {
                        ++i;
                        continue;
                    }
                    int end = i;
                    while (end < cells && faces(end)) ++end;
                    const Vector3 a = alongX ? CellCentre(i, line) : CellCentre(line, i);
                    const Vector3 z = alongX ? CellCentre(end - 1, line) : CellCentre(line, end - 1);
                    const Vector3 wallward = side.towards * (cell_ * 0.5f - radius - 0.04f);
                    for (float h : heights)
                        Pipe((a + z) * 0.5f + wallward + Vector3(0, h, 0), float(end - i) * cell_, alongX, radius);
                    i = end;
                }
            }
        }
        if (!d_.pipes->ceiling) return;
        Runs(Covered, [&](int row, int first, int end) {
            Pipe(RunMiddle(row, first, end) + Vector3(0, height_ - radius * 2.5f, cell_ * 0.3f),
                 float(end - first) * cell_, true, radius * 1.6f);
        });
    }

    // One straight pipe of `length` m centred at `centre`, along x or z. Its
    // collider (only below head height) is an upright box, which the
    // navigation takes for the block it is.
    void Pipe(const Vector3& centre, float length, bool alongX, float radius) {
        engine::SceneObject& o = geometry_->CreateChild("Pipe");
        o.GetTransform().SetPosition(centre);
        if (centre.y < 2.2f) {
            o.AddComponent<engine::BoxCollider>().size =
                alongX ? Vector3(length, radius * 2, radius * 2) : Vector3(radius * 2, radius * 2, length);
            Sounds(o, "Metal");  // a low one can be stood on
        }
        Shape(o, "Tube", engine::MakeCylinder(radius, length, 10), pipe_)
            .GetTransform()
            .SetLocalRotation(alongX ? engine::Euler(0, 0, 90) : engine::Euler(90, 0, 0));
    }

    // A ladder ('H') on the edge of its cell towards the catwalk beside it,
    // from the floor to the catwalk's top: the player climbs it facing the
    // catwalk and steps off onto it.
    void Ladder(int col, int row) {
        const Side* side = SideTowards(col, row, 'w');
        if (!side)
            throw BuildError{label_ + ": the ladder 'H' at " + CellName(col, row) + " has no catwalk 'w' beside it"};
        const float thickness = 0.1f, width = 1.0f;
        const Vector3 centre = CellCentre(col, row) + side->towards * (cell_ * 0.5f - thickness * 0.5f) +
                               Vector3(0, catwalkHeight_ * 0.5f, 0);
        const Vector3 size =
            side->dc == 0 ? Vector3(width, catwalkHeight_, thickness) : Vector3(thickness, catwalkHeight_, width);
        // One box to climb (on the "Ladder" layer); the rails and rungs are
        // its looks.
        engine::SceneObject& ladder = b_.CreateObject("Ladder").CreateChild("Rungs");
        ladder.GetTransform().SetPosition(centre);
        ladder.AddComponent<engine::BoxCollider>().size = size;
        Sounds(ladder, ladderSteps_);  // the climbing sound, and the top underfoot
        if (int layer = engine::LayerFromName("Ladder"); layer >= 0) ladder.SetLayer(layer);
        const Vector3 across = side->dc == 0 ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
        auto bar = [&](const Vector3& at, const Vector3& extent) {
            Shape(ladder, "Bar", engine::MakeBox(extent), ladder_).GetTransform().SetLocalPosition(at);
        };
        const Vector3 rail = Vector3(0.06f, catwalkHeight_, 0.06f);
        for (float s : {-1.0f, 1.0f}) bar(across * (s * (width * 0.5f - 0.03f)), rail);
        const Vector3 rung = across * width + (Vector3(1.0f) - across) * 0.04f;
        for (float y = 0.3f; y < catwalkHeight_ - 0.05f; y += 0.3f)
            bar(Vector3(0, y - catwalkHeight_ * 0.5f, 0), rung);
    }

    // A kinematic slab on the floor that the player rides: a '=' run swings
    // along its length, 'o' spins. A swing's centre depends on the game time
    // of its first step (Kestrum::Platform) and lies anywhere within one
    // amplitude of where the slab is placed; so the amplitude is a quarter of
    // the run's free length, and the slab never leaves its run.
    void MovingPlatform(int col, int row, bool spins) {
        const float size = std::min(2.4f, cell_ * 0.75f), thick = 0.25f;
        Vector3 at = CellCentre(col, row);
        Vector3 movement(0.0f);
        if (!spins) {
            const bool alongX = map_.At(col + 1, row) == '=';
            int end = alongX ? col : row;
            while (alongX ? map_.At(end, row) == '=' : map_.At(col, end) == '=') ++end;
            const int count = end - (alongX ? col : row);
            const Vector3 last = alongX ? CellCentre(end - 1, row) : CellCentre(col, end - 1);
            const float amplitude = std::max(0.0f, float(count) * cell_ - size) * 0.25f;
            // Kestrum::Platform swings |Movement| × sqrt(2) / pi to each side.
            if (count > 1) movement = engine::Normalize(last - at) * (amplitude * 3.1415927f / 1.4142135f);
            at = (at + last) * 0.5f;
        }
        engine::SceneObject& o = b_.CreateObject(spins ? "Spinning Platform" : "Moving Platform");
        o.GetTransform().SetPosition(at + Vector3(0, thick * 0.5f, 0));
        o.AddComponent<engine::BoxCollider>().size = {size, thick, size};
        o.AddComponent<engine::RigidBody>().isKinematic = true;
        Sounds(o, "Metal");
        auto& platform = o.AddComponent<Kestrum::Platform>();
        platform.Movement = movement;
        platform.Frequency = 0.25f;  // a full swing in 8 s
        platform.Rotation = spins ? Vector3(0, 30, 0) : Vector3(0.0f);
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = std::make_shared<engine::Mesh>(engine::MakeBox({size, thick, size}));
        r.materials = {ladder_};
    }
    // True for the first cell of a '=' run (a run goes east or south).
    bool RunStart(int col, int row) const { return map_.At(col - 1, row) != '=' && map_.At(col, row - 1) != '='; }

    // A ceiling fan ('v'): two crossed blades turned about y by `rotate`.
    void Fan(const Vector3& at) {
        engine::SceneObject& o = b_.CreateObject("Ceiling Fan");
        o.GetTransform().SetPosition(at + Vector3(0, height_ - 0.45f, 0));
        auto& spin = o.AddComponent<rotate>();
        spin.XSpeed = 0;
        spin.YSpeed = 4;
        spin.ZSpeed = 0;
        for (float yaw : {0.0f, 90.0f}) {
            Shape(o, "Blade", engine::MakeBox({1.6f, 0.03f, 0.18f}), furniture_, false)
                .GetTransform()
                .SetLocalRotation(engine::Euler(0, yaw, 0));
        }
    }

    // Furniture ('d' desk, 'z' bed, 's' shelf, 'n' sofa) with its back to the
    // first wall beside the cell, else in the middle: static boxes that the
    // player and the creature walk around.
    void Furniture(int col, int row, char kind) {
        struct Part {
            const char* name;
            Vector3 size;  // m: along the wall, up, out from the wall
            float bottom;  // m above the floor
            bool soft;     // fabric, else wood
        };
        static const std::vector<Part> desk{{"Desk", {1.6f, 0.75f, 0.8f}, 0, false}};
        static const std::vector<Part> bed{{"Bed", {2.0f, 0.4f, 1.0f}, 0, false},
                                           {"Mattress", {1.9f, 0.15f, 0.9f}, 0.4f, true}};
        static const std::vector<Part> shelf{{"Shelf", {1.8f, 2.0f, 0.45f}, 0, false}};
        static const std::vector<Part> sofa{{"Sofa", {2.0f, 0.45f, 0.9f}, 0, true},
                                            {"Sofa Back", {2.0f, 0.5f, 0.25f}, 0.45f, true}};
        const std::vector<Part>& parts = kind == 'd' ? desk : kind == 'z' ? bed : kind == 's' ? shelf : sofa;
        const Side* side = SideTowards(col, row, '#');
        const Vector3 towards = side ? side->towards : Vector3(0, 0, 1);
        const float back = side ? cell_ * 0.5f - 0.03f : 0.5f;  // m from the cell's centre to the back
        const bool alongX = towards.x == 0;
        engine::SceneObject& root = b_.CreateObject(parts.front().name);
        for (const Part& part : parts) {
            const Vector3 size = alongX ? part.size : Vector3(part.size.z, part.size.y, part.size.x);
            const Vector3 centre = CellCentre(col, row) + towards * (back - part.size.z * 0.5f) +
                                   Vector3(0, part.bottom + part.size.y * 0.5f, 0);
            Sounds(Solid(root, part.name, centre, size, part.soft ? fabric_ : furniture_),
                   part.soft ? fabricSteps_ : furnitureSteps_);
        }
    }

    void Light(const Vector3& at, bool flickers) {
        engine::SceneObject& o = b_.CreateObject(flickers ? "Flickering Light" : "Ceiling Light");
        o.GetTransform().SetPosition(at + Vector3(0, height_ - 0.3f, 0));
        auto& l = o.AddComponent<engine::Light>();
        l.colour = d_.light.colour.value_or(l.colour);
        l.intensity = d_.light.intensity * (flickers ? 0.6f : 1.0f);
        l.range = d_.light.range;
        // The lamp itself: a thin glowing panel under the ceiling.
        engine::MaterialDescription glow;
        glow.colour = l.colour;
        glow.emission = l.colour;
        engine::SceneObject& panel = o.CreateChild("Lamp");
        panel.GetTransform().SetLocalPosition({0, 0.25f, 0});
        auto& r = panel.AddComponent<engine::MeshRenderer>();
        r.mesh = engine::BuiltinMesh("box");
        r.materials = {glow.Build()};
        panel.GetTransform().SetLocalScale({cell_ * 0.3f, 0.05f, cell_ * 0.3f});
    }

    // A loose crate: a light one ('c') can be carried, a heavy one ('k', over
    // the 5 kg the player lifts) only pushed.
    void Crate(const Vector3& at, bool heavy) {
        const float size = heavy ? 1.1f : 0.8f;
        engine::SceneObject& o = b_.CreateObject(heavy ? "Heavy Crate" : "Crate");
        o.GetTransform().SetPositionAndRotation(at + Vector3(0, size * 0.5f + 0.01f, 0),
                                                engine::Euler(0, engine::SharedRandom().Range(0.0f, 90.0f), 0));
        o.AddComponent<engine::BoxCollider>().size = Vector3(size);
        Sounds(o, crateSteps_);
        o.AddComponent<engine::RigidBody>().mass = heavy ? d_.heavyCrateMass : d_.crateMass;
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = std::make_shared<engine::Mesh>(engine::MakeBox(Vector3(size)));
        r.materials = {crate_};
    }

    engine::SceneObject& Marker(const char* name, const Vector3& at) {
        engine::SceneObject& m = markers_->CreateChild(name);
        m.GetTransform().SetPosition(at);
        return m;
    }

    // The planes' flying height (m above the floor), the same for every
    // entry, so that each plane meets its drop point's height: "airDrop"
    // "height" m over the roof.
    float FlightHeight() const {
        return height_ + kRoof + d_.airDropHeight;
    }

    // The air drops: planes from the entry points ('A'), ordinary crates to
    // the drop points ('D', open to the sky), the special crate to where the
    // player stands. P and O call them (AirDropController).
    void AirDrops(const std::vector<engine::SceneObject*>& entries, const std::vector<engine::SceneObject*>& points,
                  const std::shared_ptr<Item>& ammo, const std::shared_ptr<Item>& secondAmmo,
                  const std::shared_ptr<Item>& medkit) {
        // The release is checked once a frame within 0.2 m of the point: a
        // plane must move well under 0.4 m a frame (the description's speed
        // is at most 12 m/s).
        const float speed = d_.airDropSpeed;
        if (entries.empty() || points.empty()) return;
        // Long enough to cross the whole level from any entry, and leave.
        const float across = std::hypot(float(map_.Width()), float(map_.Depth())) * cell_;
        auto& drops = b_.CreateObject("Air Drops").AddComponent<AirDropController>();
        drops.plane = air_drop_models::Plane(speed, (across + 40) / speed);
        drops.player = rig_.player;
        for (engine::SceneObject* o : entries) drops.positionsToSpawn.emplace_back(o);
        for (engine::SceneObject* o : points) drops.pointsToDrop.emplace_back(o);
        using air_drop_models::Content;
        const float mass = 8;  // too heavy to carry off, light enough to shove
        const Content bullets{ammo, true}, kit{medkit, false};
        drops.drops = {
            Dropped(air_drop_models::Crate("Ammunition Crate", {bullets, bullets}, mass, height_, crate_), crateSteps_),
            Dropped(air_drop_models::Crate("Medical Crate", {kit, bullets}, mass, height_, crate_), crateSteps_)};
        std::vector<Content> special{bullets, kit, kit};
        if (secondAmmo) {
            const Content second{secondAmmo, true};
            drops.drops.push_back(
                Dropped(air_drop_models::Crate("Ammunition Crate", {second, second}, mass, height_, crate_), crateSteps_));
            special.push_back(second);
        }
        drops.specialDrop =
            Dropped(air_drop_models::Crate("Special Crate", special, mass, height_, crate_), crateSteps_);
    }

    // First where everything is, then the things, in an order where each
    // finds what it refers to (the creature needs its escape point and the
    // blocker; pick-ups need the guns under the player's camera).
    void Cells() {
        for (int row = 0; row < map_.Depth(); ++row)
            for (int col = 0; col < map_.Width(); ++col) {
                const char c = map_.At(col, row);
                const Vector3 at = CellCentre(col, row);
                if (c == 'P') {
                    if (playerPlaced_) throw BuildError{label_ + ": more than one 'P' in the map"};
                    playerPlaced_ = true;
                    playerAt_ = at;
                } else if (c == 'l' || c == 'f') {
                    Light(at, c == 'f');
                } else if (c == 'c' || c == 'k') {
                    Crate(at, c == 'k');
                } else if (c == 'H') {
                    Ladder(col, row);
                } else if (c == '=' || c == 'o') {
                    if (c == 'o' || RunStart(col, row)) MovingPlatform(col, row, c == 'o');
                } else if (c == 'v') {
                    Fan(at);
                } else if (c == 'd' || c == 'z' || c == 's' || c == 'n') {
                    Furniture(col, row, c);
                } else if (c == 'w') {
                    // built with the catwalks
                } else if (c != '#' && c != '.' && c != ' ') {
                    places_.push_back({c, at});
                }
            }
        if (!playerPlaced_) return;
        rig_ = BuildPlayer(b_, playerAt_, d_.playerYaw);
        PlayerValues();
        Populate();
    }

    // The player's life and capsule. The capsule's height is the controller's
    // standing height too, and its centre stays halfway up (the origin is at
    // the feet).
    void PlayerValues() {
        Apply(d_.player, Target::PlayerLife, *rig_.life);
        auto* c = rig_.player->GetComponent<engine::CapsuleController>();
        Apply(d_.player, Target::Capsule, *c);
        if (c->height < 2 * c->radius) throw BuildError{label_ + ": player.capsule.height: less than twice the radius"};
        c->center = Vector3(0, c->height * 0.5f, 0);
        Kestrum::Player::MainSettings& main = rig_.controller->Main();
        main.SetHeight(c->height);
        const float eye = main.CameraHeight();
        Apply(d_.player, Target::PlayerMain, main);
        // Placing the camera at a new height.
        if (eye != main.CameraHeight()) main.SetCameraHeight(main.CameraHeight());
    }

    // The values the description gives one gun (none: an empty list).
    const std::vector<Setting>& GunValues(const weapon_models::GunKind& gun) const {
        static const std::vector<Setting> none;
        const auto it = d_.guns.find(std::string(gun.name));
        return it == d_.guns.end() ? none : it->second;
    }

    const Vector3* First(char c) const {
        for (const auto& p : places_)
            if (p.what == c) return &p.at;
        return nullptr;
    }

    // A small visible thing the look ray can use: on the "Interactive" layer.
    engine::SceneObject& PickUp(const char* name, const Vector3& at, const engine::Colour& colour) {
        engine::SceneObject& o = b_.CreateObject(name);
        if (int layer = engine::LayerFromName("Interactive"); layer >= 0) o.SetLayer(layer);
        o.GetTransform().SetPosition(at + Vector3(0, 0.9f, 0));
        o.AddComponent<engine::BoxCollider>().size = Vector3(0.5f, 0.35f, 0.5f);
        auto& source = o.AddComponent<engine::AudioSource>();
        source.playOnAwake = false;
        engine::MaterialDescription d;
        d.colour = colour;
        d.emission = colour * 0.35f;
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = std::make_shared<engine::Mesh>(engine::MakeBox(Vector3(0.45f, 0.3f, 0.45f)));
        r.materials = {d.Build()};
        Glow(o);
        return o;
    }

    std::shared_ptr<Item> AmmoFor(const weapon_models::GunKind& gun) {
        auto& ammo = ammo_[std::string(gun.name)];
        if (!ammo) {
            ammo = std::make_shared<Item>();
            ammo->name = std::string(gun.name) + " Ammo";
            ammo->iconItem = "ammo";
            ammo->quantitativeItem = true;
            // Cartridges per pick-up: the gun's own value, else the level's.
            ammo->amount = d_.ammoPerPickUp;
            for (const Setting& s : GunValues(gun))
                if (s.target == Target::GunAmmo) ammo->amount = std::int32_t(s.value);
        }
        return ammo;
    }

    void Populate() {
        using weapon_models::GunKind;

        // The blocker of the way on, and the creature's escape point.
        engine::SceneObject* blocker = nullptr;
        if (const Vector3* at = First('B')) {
            engine::SceneObject& root = b_.CreateObject("Next Level Blocker");
            Piece(root, "Blocker Wall", *at + Vector3(0, height_ * 0.5f, 0), {cell_, height_, cell_}, wall_);
            blocker = &root;
        }
        engine::SceneObject& escape = b_.CreateObject("Escape Point");
        escape.GetTransform().SetPosition(First('E') ? *First('E') : playerAt_);

        // Guns: one under the camera per kind the map offers, and its pick-up.
        const GunKind *firstGun = nullptr, *secondGun = nullptr;
        for (const auto& p : places_) {
            const GunKind* kind = weapon_models::GunOnMap(p.what);
            if (!kind) continue;
            const GunKind& gun = *kind;
            if (!firstGun) firstGun = &gun;
            else if (!secondGun && &gun != firstGun) secondGun = &gun;
            WeaponBase& weapon = weapon_models::BuildGun(*rig_.camera, gun, AmmoFor(gun));
            Apply(GunValues(gun), Target::Gun, weapon);
            // The rewarded gun's pick-up asks for a video (the premium rifle).
            if (gun.rewarded) {
                engine::SceneObject& pick = PickUp("Rewarded Gun Pick-up", p.at, {0.95f, 0.55f, 0.95f, 1});
                pick.AddComponent<GetWeaponTrigger_Rewarded>().weapon = &weapon;
            } else {
                engine::SceneObject& pick = PickUp("Gun Pick-up", p.at, {0.9f, 0.75f, 0.3f, 1});
                pick.AddComponent<GetWeaponTrigger>().weapon = &weapon;
            }
        }
        const GunKind& ammoGun = firstGun ? *firstGun : weapon_models::Guns().front();

        // Medical kits.
        auto medkit = std::make_shared<Item>();
        medkit->name = "First Aid Kit";
        medkit->iconItem = "medkit";
        medkit->quantitativeItem = true;
        medkit->amount = d_.medkitAmount;
        rig_.life->FirstAidkit = medkit;

        std::vector<engine::SceneObject*> entries, points;
        const float flight = FlightHeight();
        for (const auto& p : places_) {
            if (p.what == 'a' || p.what == 'b') {
                if (p.what == 'b' && !secondGun) throw BuildError{label_ + ": 'b' (the second gun's ammunition) in a map with one gun"};
                PickUp("Ammunition", p.at, {0.4f, 0.7f, 0.35f, 1}).AddComponent<Item_Bullets>().item =
                    AmmoFor(p.what == 'a' ? ammoGun : *secondGun);
            }
            if (p.what == 'm') PickUp("Medical Kit", p.at, {0.85f, 0.2f, 0.2f, 1}).AddComponent<Item_Generic>().item = medkit;
            if (p.what == 'D') points.push_back(&Marker("Air Drop Point", p.at));
            if (p.what == 'A') entries.push_back(&Marker("Air Drop Entry", p.at + Vector3(0, flight, 0)));
        }
        AirDrops(entries, points, AmmoFor(ammoGun), secondGun ? AmmoFor(*secondGun) : nullptr, medkit);

        // The creature, its music, and the way on once it has escaped.
        if (const Vector3* at = First('G')) {
            engine::SceneObject& creature = b_.CreateObject("Gorvane");
            creature.GetTransform().SetPosition(*at);
            GorvaneAI& ai = gorvane_model::BuildGorvane(creature);
            CreatureValues(ai);
            ai.pointToEscape = &escape;
            if (blocker) ai.nextLevelCollider = blocker;
            ai.gorvaneLifeSlider = rig_.creatureLife;
            rig_.game->gorvane = &creature;
            rig_.tracker->target = &creature;
            engine::SceneObject& music = b_.CreateObject("Music");
            ai.idleClimateMusic = &Music(music, "Calm", gorvane_sounds::kCalmMusic, true);
            ai.attackClimateMusic = &Music(music, "Chase", gorvane_sounds::kChaseMusic, false);
        } else if (rig_.creatureLife) {
            rig_.creatureLife->Object().SetActive(false);  // nobody to hunt
        }
        if (const Vector3* at = First('X')) {
            engine::SceneObject& exit = b_.CreateObject("Next Level Trigger");
            // On the floor (where a route to it ends), its volume up to the ceiling.
            exit.GetTransform().SetPosition(*at);
            // A volume the player walks through: off every gameplay ray (shots,
            // the look ray).
            if (int layer = engine::LayerFromName("NoRaycastTrigger"); layer >= 0) exit.SetLayer(layer);
            auto& box = exit.AddComponent<engine::BoxCollider>();
            box.center = Vector3(0, height_ * 0.5f, 0);
            box.size = Vector3(cell_, height_, cell_);
            box.isTrigger = true;
            auto& trigger = exit.AddComponent<Trigger_Event_Tag>();
            trigger.otherTagName = "Player";
            const std::string next = d_.nextLevel.value_or("MainMenu");
            if (next == "MainMenu") {
                // The last level: the game pauses behind the closing screen,
                // whose buttons lead back to the menu.
                engine::Ref<engine::SceneObject> end = rig_.endPanel;
                trigger.onTriggerEnter.Add([end] {
                    if (GameController* game = GameController::_instance.Get()) game->PauseGame();
                    if (engine::SceneObject* panel = end.Get()) panel->SetActive(true);
                });
            } else {
                trigger.onTriggerEnter.Add([next] {
                    if (GameController* game = GameController::_instance.Get()) game->GoNextLevel(next);
                });
            }
        }
    }

    // The creature's life, speeds, patience in a chase, the reach of its
    // wandering around the player and of its two sensors.
    void CreatureValues(GorvaneAI& ai) const {
        Apply(d_.creature, Target::Creature, ai);
        if (auto* path = ai.GetComponent<EnemyCalculatePath>()) Apply(d_.creature, Target::PathSearch, *path);
        if (auto* front = ai.sensor_Front.Get()) Apply(d_.creature, Target::FrontSensor, *front);
        if (auto* back = ai.sensor_Back.Get()) Apply(d_.creature, Target::BackSensor, *back);
    }

    engine::AudioSource& Music(engine::SceneObject& parent, const char* name, const char* clip, bool playing) {
        auto& source = parent.CreateChild(name).AddComponent<engine::AudioSource>();
        source.clip = engine::AudioSystem::Of(engine::Engine::Get()).FindClip(clip);
        source.loop = true;
        source.volume = 0.35f;
        source.playOnAwake = playing;
        return source;
    }

    engine::SceneBuilder& b_;
    std::string label_;
    const LevelDescription& d_;
    const LevelMap& map_;
    float cell_ = 3, height_ = 3, tile_ = 2;
    std::shared_ptr<engine::Material> wall_, floor_, ceiling_, crate_, catwalk_, ladder_, furniture_, fabric_, pipe_;
    float catwalkHeight_ = 3.2f;  // m, the top of the catwalks' decks
    std::string footsteps_;  // the floors' footstep record
    // The footstep records of catwalks or ledges, ladders, wooden and soft
    // furniture, and crates.
    std::string catwalkSteps_, ladderSteps_, furnitureSteps_, fabricSteps_, crateSteps_;
    engine::SceneObject* geometry_ = nullptr;
    engine::SceneObject* markers_ = nullptr;
    bool playerPlaced_ = false;
    Vector3 playerAt_{0.0f};
    struct Place {
        char what;
        Vector3 at;
    };
    std::vector<Place> places_;
    PlayerRig rig_;
    std::map<std::string, std::shared_ptr<Item>> ammo_;  // by gun
};

}  // namespace

std::vector<std::string_view> GunNames() {
    std::vector<std::string_view> names;
    for (const weapon_models::GunKind& gun : weapon_models::Guns()) names.push_back(gun.name);
    return names;
}

std::string Legend() {
    std::string legend = kCellLegend;
    for (const weapon_models::GunKind& gun : weapon_models::Guns()) legend += gun.mapDigit;
    return legend;
}

std::optional<LevelPlan> ReadPlan(const std::string& levelName, std::string* error) {
    const std::string path = "/levels/" + levelName + ".json";
    const std::string label = "content" + path;
    std::string why;
    const std::optional<std::string> text = engine::Assets::ReadText(path, &why);
    if (!text) {
        if (error) *error = label + ": " + why;
        return std::nullopt;
    }
    std::optional<level_description::LevelDescription> description = level_description::Check(*text, label, error);
    if (!description) return std::nullopt;
    const std::vector<std::string_view> guns = GunNames();
    for (const auto& [gun, values] : description->guns)
        if (std::find(guns.begin(), guns.end(), gun) == guns.end()) {
            if (error) *error = label + ": guns." + gun + ": not a value a level sets";
            return std::nullopt;
        }
    LevelPlan plan{std::move(*description), {}};
    const std::string& mapPath = plan.description.map;
    auto mapText = engine::Assets::ReadText(mapPath, &why);
    if (!mapText) {
        if (error) *error = label + ": map: " + why;
        return std::nullopt;
    }
    auto map = LevelMap::Parse(*mapText, Legend(), "content" + mapPath, &why);
    if (!map) {
        if (error) *error = why;
        return std::nullopt;
    }
    plan.map = std::move(*map);
    return plan;
}

bool Build(engine::SceneBuilder& b, const LevelPlan& plan, std::string* error) {
    try {
        Builder(b, plan.description, plan.map).Run();
    } catch (const BuildError& e) {
        if (error) *error = e.message;
        return false;
    }
    const engine::JsonNode navigation = plan.description.navigation;
    if (navigation.Exists()) b.Sections()["navigation"] = navigation.ToText();
    return true;
}

bool Build(engine::SceneBuilder& b, const std::string& levelName, std::string* error) {
    const std::optional<LevelPlan> plan = ReadPlan(levelName, error);
    return plan && Build(b, *plan, error);
}

std::string PlayableProblem(const LevelPlan& plan) {
    const std::string mapLabel = "content" + plan.description.map;
    const LevelMap& map = plan.map;
    for (const auto& [cell, what] : {std::pair{'P', "the player's start"}, {'G', "the creature"},
                                     {'E', "the creature's escape point"}, {'X', "the exit"}}) {
        bool found = false;
        for (int row = 0; row < map.Depth() && !found; ++row)
            for (int column = 0; column < map.Width() && !found; ++column) found = map.At(column, row) == cell;
        if (!found) return mapLabel + ": no '" + std::string(1, cell) + "' (" + what + ")";
    }
    // Every cell inside borders on cells of the map: outside it (and past a
    // short row) the player would walk off the world.
    for (int row = 0; row < map.Depth(); ++row)
        for (int column = 0; column < map.Width(); ++column) {
            const char c = map.At(column, row);
            if (c == '#' || c == ' ') continue;
            const int around[4][2] = {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
            for (const auto& [x, y] : around)
                if (map.At(x, y) == ' ')
                    return mapLabel + ": the outer wall is open at column " + std::to_string(column + 1) + ", row " +
                           std::to_string(row + 1);
        }
    if (!plan.description.nextLevel)
        return plan.description.label + ": nextLevel: missing (the next level's scene name, or \"MainMenu\" after the last level)";
    return "";
}

std::vector<std::string> LevelNames() {
    std::vector<std::string> names;
    for (const level_catalogue::Level& level : level_catalogue::Levels()) names.push_back(level.name);
    return names;
}

namespace {

// Draws and adds the menu's pictures of the levels; a level whose
// description cannot be read logs one line and keeps no picture (its image
// shows flat colour).
void AddLevelPictures(engine::Engine& engine, const std::vector<level_catalogue::Level>& levels) {
    engine::SpriteLibrary& sprites = engine::SpriteLibrary::Of(engine);
    for (const level_catalogue::Level& level : levels) {
        std::string error;
        const std::optional<LevelPlan> plan = ReadPlan(level.name, &error);
        if (!plan) {
            engine::LogError(error);
            continue;
        }
        auto texture = std::make_shared<engine::Texture>(
            level.picture, level_pictures::DrawView(plan->map, level_pictures::LookOf(plan->description)));
        texture->repeat = false;
        sprites.Add(level.picture, std::move(texture));
    }
}

}  // namespace

void RegisterLevels(engine::Engine& engine) {
    const std::vector<level_catalogue::Level> offered = level_catalogue::MenuLevels();
    AddLevelPictures(engine, offered);
    for (const std::string& problem : level_catalogue::LockProblems(offered)) engine::LogError(problem);
    // Synthesised aside while the menu comes up (see AddClipsAside).
    engine::AudioSystem::Of(engine).AddClipsAside(&Ambience::AddSounds);
    for (const std::string& name : LevelNames()) {
        engine.Scenes().RegisterBuilder(name, [level = name](engine::SceneBuilder& b) {
            std::string error;
            std::optional<LevelPlan> plan = ReadPlan(level, &error);
            if (plan) error = PlayableProblem(*plan);
            if (error.empty() && Build(b, level, &error)) return true;
            engine::LogError(error);
            return false;
        });
    }
}

}  // namespace level_builder
