/*
 * Parses a level's JSON text and copies it into a LevelDescription, stopping at the first value
 * that does not fit. Check hands the parsed root to Read, which opens a Section on the document
 * and further ones on its nested parts. A Section refuses unknown keys when it is made; its
 * readers then check a value and overwrite the default already in the target, so an absent key
 * keeps that default. A misfit throws Refusal, which Check turns into nullopt and a message. Order
 * matters in Read: cellSize comes before the lamp's range, wallHeight before catwalkHeight and the
 * pipes.
 */
#include "content/world/level_description.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "audio/ambience.h"
#include "audio/surface_footsteps.h"
#include "platform/render/texture.h"

namespace level_description {
namespace {

// Thrown at the first bad value and caught in Check and ColourIn, so the readers in between need
// not pass an error back. The message is complete when thrown: file, key and reason.
struct Refusal {
    std::string message;
};

// %g keeps a range short in messages: 20 prints as "20", where std::to_string would give
// "20.000000". It has six significant digits, so 100000 still prints in full but 1000000 would
// become "1e+06".
std::string NumberText(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// A number from `least` to `most`, whole when `whole`; nullopt when absent.
// A number past the float range is out, whatever the range.
std::optional<double> NumberAt(const engine::JsonNode& node, const std::string& where, double least, double most,
                               bool whole = false) {
    if (!node.Exists()) return std::nullopt;
    if (whole) {
        // The lowest int is the fallback that marks a value AsInt could not give. It is tested by
        // itself, so the refusal does not depend on what `least` is.
        const int none = std::numeric_limits<int>::min();
        const int v = node.AsInt(none);
        if (!node.IsNumber() || v == none || v < least || v > most)
            throw Refusal{where + ": expected a whole number from " + std::to_string(std::int64_t(least)) + " to " +
                          std::to_string(std::int64_t(most))};
        return v;
    }
    // With NaN as the fallback both comparisons are false, so the negated range test refuses a
    // value that gave no float. Written as `v < least || v > most` the test would let NaN through.
    const float v = node.AsFloat(std::numeric_limits<float>::quiet_NaN());
    if (!node.IsNumber() || !(v >= least && v <= most))
        throw Refusal{where + ": expected a number from " + NumberText(least) + " to " + NumberText(most)};
    return v;
}

engine::Colour ColourAt(const engine::JsonNode& node, engine::Colour fallback, const std::string& where) {
    if (!node.Exists()) return fallback;
    if (node.IsArray() && (node.Size() == 3 || node.Size() == 4)) {
        // Alpha starts at 1, so a list of three parts gives an opaque colour.
        float part[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < node.Size(); ++i) {
            // The fallback -1 lies outside 0 to 1, so a part that gives no float is refused by the
            // same range test.
            part[i] = node.At(i).AsFloat(-1);
            if (!node.At(i).IsNumber() || part[i] < 0 || part[i] > 1)
                throw Refusal{where + ": each part of a colour is a number from 0 to 1"};
        }
        return engine::Colour(part[0], part[1], part[2], part[3]);
    }
    const std::string text = node.ToText();
    // The six digits are read as one number and split by shifts: "#ff8000" gives 0xff8000, so red
    // is 255, green 128 and blue 0, and dividing by 255 makes that 1, 0.502 and 0. Alpha goes in
    // as 255 to come out as 1.
    unsigned value = 0;
    if (node.IsString() && text.size() == 7 && text[0] == '#' &&
        std::from_chars(text.data() + 1, text.data() + 7, value, 16).ec == std::errc{})
        return engine::Colour(float((value >> 16) & 0xff), float((value >> 8) & 0xff), float(value & 0xff), 255.0f) /
               255.0f;
    throw Refusal{where + ": a colour is \"#rrggbb\" or [r, g, b(, a)]"};
}

// A part of the description (the whole document, "creature", "guns.M16",
// ...): every key is optional; a key the part does not know, or a part
// that is not an object, is refused naming the file and the key.
class Section {
public:
    // `prefix` comes before each key in messages: "content/levels/X.json: "
    // for the document, "content/levels/X.json: creature." for a part.
    Section(const engine::JsonNode& node, std::string prefix, std::vector<std::string_view> keys)
        : node_(node), prefix_(std::move(prefix)) {
        // An absent part is no error: the Section stays usable, its lookups find nothing and the
        // defaults stand. That is why Read can open "light" or "player" without asking Has first.
        if (!node_.Exists()) return;
        // Cuts the final '.' of a part's prefix, so the message reads "X.json: creature: expected
        // an object". The document's own prefix ends in a space instead, but Read has refused a
        // root that is no object before it gets here.
        if (!node_.IsObject()) throw Refusal{prefix_.substr(0, prefix_.size() - 1) + ": expected an object"};
        for (const std::string& key : node_.Keys())
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                throw Refusal{prefix_ + key + ": not a value a level sets"};
    }
    Section Part(std::string_view key, std::vector<std::string_view> keys) const {
        // Prefixes nest: "player" and then "capsule" give "X.json: player.capsule.", so a message
        // shows the full path to the key.
        return Section(node_[key], prefix_ + std::string(key) + ".", std::move(keys));
    }
    bool Has(std::string_view key) const { return node_[key].Exists(); }
    engine::JsonNode operator[](std::string_view key) const { return node_[key]; }
    std::string Where(std::string_view key) const { return prefix_ + std::string(key); }

    void Real(std::string_view key, float& value, double least, double most) const {
        // An absent key leaves `value` alone, so the caller must have put the default there before
        // the call.
        if (auto v = NumberAt(node_[key], Where(key), least, most)) value = float(*v);
    }
    void Whole(std::string_view key, std::int32_t& value, double least, double most) const {
        if (auto v = NumberAt(node_[key], Where(key), least, most, true)) value = std::int32_t(*v);
    }
    engine::Colour Colour(std::string_view key, engine::Colour fallback) const {
        return ColourAt(node_[key], fallback, Where(key));
    }
    std::optional<std::string> Text(std::string_view key) const {
        const engine::JsonNode v = node_[key];
        if (!v.Exists()) return std::nullopt;
        if (!v.IsString()) throw Refusal{Where(key) + ": expected a text"};
        return v.ToText();
    }
    // The footstep record named at `key` (one of the records there are).
    std::string SurfaceName(std::string_view key) const {
        const std::optional<std::string> name = Text(key);
        if (!name) return "";
        const auto& all = surface_footsteps::kSurfaces;
        if (std::find(all.begin(), all.end(), *name) == all.end())
            throw Refusal{Where(key) + ": no surface \"" + *name + "\""};
        return *name;
    }
    // The numbers of `numbers` this part sets, for `target`.
    void Settings(std::span<const Number> numbers, Target target, std::vector<Setting>& out) const {
        // Each Setting keeps a pointer to its Number, not a copy. The list must therefore outlive
        // the description, as the namespace-level constexpr lists do; a temporary list would leave
        // the pointers dangling.
        for (const Number& n : numbers)
            if (auto v = NumberAt(node_[n.key], Where(n.key), n.least, n.most, n.whole))
                out.push_back({target, &n, *v});
    }

private:
    engine::JsonNode node_;
    std::string prefix_;
};

// Joins the lists whose numbers share one part of the description. A Section needs them together:
// a key missing from its list is refused, even if a later Settings call would read it.
std::vector<std::string_view> KeysOf(std::initializer_list<std::span<const Number>> lists) {
    std::vector<std::string_view> keys;
    for (std::span<const Number> list : lists)
        for (const Number& n : list) keys.push_back(n.key);
    return keys;
}

// A material `key` of the description over `look`, its defaults; `walked`
// when the surface may name its footstep record.
Surface SurfaceAt(const Section& doc, std::string_view key, engine::MaterialDescription look, bool walked) {
    // "footsteps" is a known key only for a walked surface, so a wall that names one is refused
    // instead of having it ignored.
    std::vector<std::string_view> keys{"name", "colour", "texture", "emission"};
    if (walked) keys.push_back("footsteps");
    const Section part = doc.Part(key, keys);
    Surface s;
    if (auto name = part.Text("name")) look.name = *name;
    look.colour = part.Colour("colour", look.colour);
    if (auto texture = part.Text("texture")) {
        // Checked here so that a misspelt texture is refused with its key, before anything tries
        // to build the material.
        const auto names = engine::Texture::BuiltinNames();
        if (std::find(names.begin(), names.end(), *texture) == names.end())
            throw Refusal{part.Where("texture") + ": no texture \"" + *texture + "\""};
        look.texture = *texture;
    }
    look.emission = part.Colour("emission", look.emission);
    s.look = std::move(look);
    if (walked) s.footsteps = part.SurfaceName("footsteps");
    return s;
}

engine::MaterialDescription Look(const char* name, engine::Colour colour, const char* texture) {
    engine::MaterialDescription d;
    d.name = name;
    d.colour = colour;
    d.texture = texture;
    return d;
}

LevelDescription Read(const engine::JsonNode& root, const std::string& label) {
    LevelDescription d;
    d.label = label;
    if (!root.IsObject()) throw Refusal{label + ": expected an object"};
    const Section doc(root, label + ": ",
                      {"map", "cellSize", "wallHeight", "textureTile", "playerYaw", "nextLevel", "picture",
                       "lockedInMenu", "wall", "floor", "footsteps", "ceiling", "crate", "crateMass", "light",
                       "ambient", "fog", "navigation", "player", "creature", "guns", "ammoPerPickUp", "medkitAmount",
                       "catwalkHeight", "catwalk", "ladder", "furniture", "fabric", "heavyCrateMass", "pipes",
                       "airDrop", "ambience"});
    // The one value without a default. An empty text counts as missing.
    const std::optional<std::string> map = doc.Text("map");
    if (!map || map->empty()) throw Refusal{label + ": map: missing (the floor plan, \"/levels/NAME.map\")"};
    d.map = *map;
    doc.Real("cellSize", d.cellSize, 1, 20);
    doc.Real("wallHeight", d.wallHeight, 2, 30);
    doc.Real("textureTile", d.textureTile, 0.1, 100);
    doc.Real("playerYaw", d.playerYaw, -360, 360);
    d.nextLevel = doc.Text("nextLevel");
    d.picture = doc.Text("picture").value_or("");
    if (doc.Has("lockedInMenu")) {
        if (!doc["lockedInMenu"].IsBool()) throw Refusal{doc.Where("lockedInMenu") + ": expected true or false"};
        d.lockedInMenu = doc["lockedInMenu"].AsBool();
    }

    // Floor passes false although it is walked on: its record comes from the document's own
    // "footsteps" key, read below, not from a key inside "floor".
    d.wall = SurfaceAt(doc, "wall", {}, false);
    d.floor = SurfaceAt(doc, "floor", {}, false);
    d.ceiling = SurfaceAt(doc, "ceiling", {}, false);
    d.crate = SurfaceAt(doc, "crate", {}, true);
    // The defaults hold key by key: a ladder that sets only "colour" keeps the name "Ladder" and
    // the "stripes" texture.
    d.catwalk = SurfaceAt(doc, "catwalk", Look("Catwalk", {0.42f, 0.42f, 0.4f, 1}, "checker"), true);
    d.ladder = SurfaceAt(doc, "ladder", Look("Ladder", {0.55f, 0.5f, 0.35f, 1}, "stripes"), true);
    d.furniture = SurfaceAt(doc, "furniture", Look("Furniture", {0.45f, 0.33f, 0.22f, 1}, "grime"), true);
    d.fabric = SurfaceAt(doc, "fabric", Look("Fabric", {0.35f, 0.38f, 0.45f, 1}, "noise"), true);
    d.footsteps = doc.SurfaceName("footsteps");

    doc.Real("crateMass", d.crateMass, 0.1, 1000);
    doc.Real("heavyCrateMass", d.heavyCrateMass, 0.1, 1000);
    // The player (1.7 m) must stand on a catwalk under the ceiling.
    d.catwalkHeight = std::max(0.3f, std::min(3.2f, d.wallHeight - 1.9f));
    // The default just set depends on wallHeight: 3 m walls give 1.1 m, and from 5.1 m up it stays
    // at 3.2 m. The fixed upper limit 28.2 is what the tallest wall allows, 30 - 1.8.
    doc.Real("catwalkHeight", d.catwalkHeight, 0.3, 28.2);
    // The true limit moves with the wall, so it needs a test of its own: under a 3 m ceiling 1.2 m
    // is the limit, and 1.5 is refused although it lies within the range above.
    if (d.catwalkHeight > d.wallHeight - 1.8f)
        throw Refusal{doc.Where("catwalkHeight") + ": from 0.3 m up to 1.8 m under the ceiling"};

    const Section light = doc.Part("light", {"colour", "intensity", "range"});
    light.Real("intensity", d.light.intensity, 0, 10);
    // Three cells unless the level says otherwise, 9 m for cells of 3 m. Set after cellSize is
    // read and before "range" may replace it.
    d.light.range = d.cellSize * 3;
    light.Real("range", d.light.range, 0.5, 100);
    // Left empty when the level names no colour, so a user of the description can tell that apart
    // and supply its own, as LookOf does. The {} fallback is not reached, since the key is there.
    if (light.Has("colour")) d.light.colour = light.Colour("colour", {});

    d.atmosphere.ambientColour = doc.Colour("ambient", d.atmosphere.ambientColour);
    // The key's presence alone turns linear fog on, so an empty "fog" object gives fog with the
    // default colour and distances.
    if (doc.Has("fog")) {
        const Section fog = doc.Part("fog", {"colour", "start", "end"});
        d.atmosphere.fogMode = engine::FogMode::Linear;
        d.atmosphere.fogColour = fog.Colour("colour", d.atmosphere.fogColour);
        fog.Real("start", d.atmosphere.fogStart, 0, 1000);
        fog.Real("end", d.atmosphere.fogEnd, 0, 1000);
        // Compares the values after defaults are applied: a level that sets only "start" is
        // refused too when that reaches the default end.
        if (d.atmosphere.fogEnd <= d.atmosphere.fogStart) throw Refusal{fog.Where("end") + ": beyond fog.start"};
    }
    if (doc.Has("ambience")) {
        const engine::JsonNode bed = doc["ambience"];
        const auto& beds = Ambience::kBeds;
        if (!bed.IsString() || std::find(beds.begin(), beds.end(), bed.ToText()) == beds.end())
            throw Refusal{doc.Where("ambience") + ": no sound bed \"" + bed.ToText() +
                          "\" (Hum, Ventilation or Machinery)"};
        d.ambience = bed.ToText();
    }

    if (doc.Has("pipes")) {
        const Section values = doc.Part("pipes", {"colour", "radius", "heights", "ceiling"});
        LevelDescription::Pipes pipes;
        // Read before the heights, whose limits use it: a pipe must fit whole between floor and
        // ceiling, so with a radius of 0.12 and 3 m walls the heights run from 0.12 to 2.88.
        values.Real("radius", pipes.radius, 0.02, 1);
        pipes.colour = values.Colour("colour", pipes.colour);
        const engine::JsonNode list = values["heights"];
        if (list.Exists() && !list.IsArray())
            throw Refusal{values.Where("heights") + ": expected a list of heights"};
        for (std::size_t i = 0; i < list.Size(); ++i) {
            // The fallback -1 is below the smallest radius, so an entry that gives no float is
            // refused.
            const float h = list.At(i).AsFloat(-1);
            if (!list.At(i).IsNumber() || h < pipes.radius || h > d.wallHeight - pipes.radius)
                throw Refusal{values.Where("heights") + ": each a number between the floor and the ceiling"};
            pipes.heights.push_back(h);
        }
        if (values.Has("ceiling") && !values["ceiling"].IsBool())
            throw Refusal{values.Where("ceiling") + ": expected true or false"};
        pipes.ceiling = values["ceiling"].AsBool(false);
        // Set whenever "pipes" is present, even with no heights listed; an empty optional means
        // the level has no such part.
        d.pipes = std::move(pipes);
    }

    const Section airDrop = doc.Part("airDrop", {"speed", "height"});
    // The release is checked once a frame within 0.2 m of the point: at
    // most 12 m/s is 0.2 m a frame at 60 frames a second.
    airDrop.Real("speed", d.airDropSpeed, 0.5, 12);
    airDrop.Real("height", d.airDropHeight, 2, 500);
    doc.Whole("ammoPerPickUp", d.ammoPerPickUp, 1, 1000);
    doc.Whole("medkitAmount", d.medkitAmount, 1, 100);
    d.navigation = doc["navigation"];

    // "capsule" is a nested part, not a number, so no list holds it; without this line the Section
    // would refuse it as unknown.
    std::vector<std::string_view> playerKeys = KeysOf({kPlayerNumbers});
    playerKeys.push_back("capsule");
    const Section player = doc.Part("player", playerKeys);
    player.Settings(kPlayerNumbers, Target::PlayerLife, d.player);
    // One part of the text feeds two components. Both go into d.player, and each Setting's target
    // tells them apart.
    const Section capsule = player.Part("capsule", KeysOf({kCapsuleNumbers, kCameraNumbers}));
    capsule.Settings(kCapsuleNumbers, Target::Capsule, d.player);
    capsule.Settings(kCameraNumbers, Target::PlayerMain, d.player);

    // The path search and the sensors each set a field named "range", so in this shared part they
    // need distinct keys: "pathRange", "frontSensorRange" and "backSensorRange".
    const Section creature =
        doc.Part("creature", KeysOf({kCreatureNumbers, kPathNumbers, kFrontSensorNumbers, kBackSensorNumbers}));
    creature.Settings(kCreatureNumbers, Target::Creature, d.creature);
    creature.Settings(kPathNumbers, Target::PathSearch, d.creature);
    creature.Settings(kFrontSensorNumbers, Target::FrontSensor, d.creature);
    creature.Settings(kBackSensorNumbers, Target::BackSensor, d.creature);

    // Any gun name: the builder knows which guns there are.
    const std::vector<std::string> gunNames = doc["guns"].Keys();
    // The names found are themselves the list of known keys, so no gun name is refused here, while
    // an unknown key inside a gun still is.
    const Section guns = doc.Part("guns", {gunNames.begin(), gunNames.end()});
    for (const std::string& name : gunNames) {
        const Section gun = guns.Part(name, KeysOf({kGunNumbers, kGunAmmoNumbers}));
        // Makes the entry even when the gun sets nothing, so d.guns holds each name the level
        // lists.
        std::vector<Setting>& settings = d.guns[name];
        gun.Settings(kGunNumbers, Target::Gun, settings);
        gun.Settings(kGunAmmoNumbers, Target::GunAmmo, settings);
    }
    return d;
}

}  // namespace

// `error` may be null and is written only on failure. The label is added to a parse error here,
// while a Refusal already carries it.
std::optional<LevelDescription> Check(std::string_view text, const std::string& label, std::string* error) {
    std::string why;
    const std::optional<engine::JsonNode> root = engine::JsonNode::Parse(text, &why);
    if (!root) {
        if (error) *error = label + ": " + why;
        return std::nullopt;
    }
    try {
        return Read(*root, label);
    } catch (const Refusal& r) {
        if (error) *error = r.message;
        return std::nullopt;
    }
}

// Uses the same rules as a level's own colours but swallows the refusal, so the place name can be
// empty: its message is never shown.
engine::Colour ColourIn(const engine::JsonNode& node, engine::Colour fallback) {
    try {
        return ColourAt(node, fallback, "");
    } catch (const Refusal&) {
        return fallback;
    }
}

}  // namespace level_description
