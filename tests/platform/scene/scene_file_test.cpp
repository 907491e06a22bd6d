// Scenes as data: loading fields, references and actions from JSON, bad files,
// templates, and the asynchronous load with held-back activation.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"

namespace engine {
namespace {

// Loads scenes from JSON text and from builder functions, then checks the objects they make or the
// exact errors they log. The test components name their fields, references and actions in
// describe, and those names are the keys the JSON uses. A component type must be registered with
// the engine before a scene names it. Most failure tests load a good scene first and then expect
// it to be still active after the bad one. Asynchronous loads advance only as the engine is
// stepped, so those tests move them on frame by frame.
enum class Mood { Calm, Angry };
// The pointer argument only selects the overload for Mood and is not read. The names stand in
// enumerator order, Calm at 0 and Angry at 1, and the array is static so that the returned span
// stays valid after the call.
inline std::span<const std::string_view> EnumNames(Mood*) {
    static constexpr std::string_view names[] = {"Calm", "Angry"};
    return names;
}

struct Stats {
    float speed = 1;
    std::vector<int> steps;
    // A nested group describes itself in the same way as a component, and errors inside it carry
    // the whole path, such as stats.steps[1].
    template <class V> void describe(V& v) {
        v.field("speed", speed);
        v.field("steps", steps);
    }
};

// Offers one operation for each argument kind: none, a text and a number. Each leaves its mark in
// a different field, so a test can tell which calls arrived and with what.
class Target : public Component {
public:
    std::string lastText;
    int hits = 0;
    float lastFloat = 0;
    void Hit() { ++hits; }
    void Say(const std::string& text) { lastText = text; }
    void Push(float f) { lastFloat = f; }
    template <class V> void describe(V& v) {
        v.action("Hit", &Target::Hit);
        v.action("Say", &Target::Say);
        v.action("Push", &Target::Push);
    }
};

// Has a field of each kind the tests load. The defaults differ from the values in the good scene,
// so a field the loader skipped would fail its check.
class Everything : public Component {
public:
    float life = 100;
    int count = 0;
    bool flag = false;
    std::string title;
    Vector3 offset{0};
    Vector4 colour{1};
    Quaternion turn{1, 0, 0, 0};
    Curve curve;
    Mood mood = Mood::Calm;
    Stats stats;
    Ref<SceneObject> camera;
    Ref<Target> target;
    std::vector<Ref<SceneObject>> points;
    ObjectTemplate drop;
    ActionList onUse;
    // The names given here must match the JSON keys exactly: a key that is not listed, such as
    // "lief", refuses the scene. Single references go through ref, while lists of references,
    // templates and action lists go through field.
    template <class V> void describe(V& v) {
        v.field("life", life);
        v.field("count", count);
        v.field("flag", flag);
        v.field("title", title);
        v.field("offset", offset);
        v.field("colour", colour);
        v.field("turn", turn);
        v.field("curve", curve);
        v.field("mood", mood);
        v.field("stats", stats);
        v.ref("camera", camera);
        v.ref("target", target);
        v.field("points", points);
        v.field("drop", drop);
        v.field("onUse", onUse);
    }
};

class SceneFileTest : public testing::Test {
protected:
    // Ties the "type" texts to the classes. A type left out here is reported as an unknown
    // component type.
    void SetUp() override {
        engine.Registry().Add<Everything>("Everything");
        engine.Registry().Add<Target>("Target");
    }
    Engine engine;
};

// "hero/Camera" starts from the object's id, not its name "Hero". "Box" is declared after the
// object that refers to it, so references can be resolved only once the objects exist. Two of the
// actions name no object and are expected to reach Box, the one scene object with a Target.
constexpr const char* kGood = R"J({
  "name": "Test",
  "templates": [ { "name": "Crate", "tag": "Crate", "components": [ { "type": "Target" } ] } ],
  "objects": [
    { "id": "hero", "name": "Hero", "tag": "Player", "layer": "Player", "position": [1, 2, 3],
      "rotation": [0, 90, 0],
      "components": [
        { "type": "Everything", "life": 250, "count": 3, "flag": true, "title": "Olá",
          "offset": [0, 1.5, 0], "colour": "#ff000080", "turn": [0, 180, 0],
          "curve": [[0, 0, 0, 0], [1, 1, 0, 0]], "mood": "Angry",
          "stats": { "speed": 2.5, "steps": [1, 2, 3] },
          "camera": "hero/Camera", "target": "Box", "points": ["Box", "hero"],
          "drop": "Crate",
          "onUse": [ "Target.Hit", "Target.Say(\"hello\")", { "call": "Target.Push", "target": "Box", "arg": 2.5 } ] }
      ],
      "children": [ { "name": "Camera", "tag": "MainCamera" } ] },
    { "name": "Box", "active": false, "components": [ { "type": "Target", "enabled": false } ] }
  ] })J";

TEST_F(SceneFileTest, LoadsEveryFieldKindReferencesAndActions) {
    ASSERT_TRUE(engine.Scenes().LoadFromText("Test", kGood, "test.json"));
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Test");
    SceneObject* hero = engine.FindWithTag("Player");
    ASSERT_NE(hero, nullptr);
    // The file gives the layer by name, and the object holds its number.
    EXPECT_EQ(hero->Layer(), 3);
    auto* e = hero->GetComponent<Everything>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->TypeName(), "Everything");
    EXPECT_FLOAT_EQ(e->life, 250);
    EXPECT_EQ(e->count, 3);
    EXPECT_TRUE(e->flag);
    EXPECT_EQ(e->title, "Olá");
    EXPECT_FLOAT_EQ(e->offset.y, 1.5f);
    // The last two hex digits are the alpha: 80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(e->colour.a, 128 / 255.0f, 1e-6);
    // The file gives the turn in degrees and the field holds a quaternion, so it is converted back
    // for the check, with a tolerance.
    EXPECT_NEAR(EulerAngles(e->turn).y, 180, 1e-3);
    EXPECT_FLOAT_EQ(e->curve.Evaluate(0.5f), 0.5f);
    EXPECT_EQ(e->mood, Mood::Angry);
    EXPECT_FLOAT_EQ(e->stats.speed, 2.5f);
    EXPECT_EQ(e->stats.steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(e->camera.Get(), engine.MainCamera());
    ASSERT_TRUE(e->target);
    // Box is inactive and its component disabled, yet the reference is set and the actions below
    // still reach it.
    EXPECT_FALSE(e->target->Enabled());
    ASSERT_EQ(e->points.size(), 2u);
    EXPECT_EQ(e->points[1].Get(), hero);

    Target& box = *e->target;
    // One Invoke runs all three ways to write an action: a bare name, a name with its argument in
    // brackets, and an object with its own target and arg.
    e->onUse.Invoke();
    EXPECT_EQ(box.hits, 1);
    EXPECT_EQ(box.lastText, "hello");
    EXPECT_FLOAT_EQ(box.lastFloat, 2.5f);

    SceneObject* crate = engine.Instantiate(e->drop, {4, 0, 0}, QuaternionIdentity());
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->Tag(), "Crate");
    EXPECT_NE(crate->GetComponent<Target>(), nullptr);
    EXPECT_FLOAT_EQ(crate->GetTransform().Position().x, 4);

    // The bound actions skip a destroyed target.
    engine.DestroyImmediate(&box.Object());
    // There is no result to compare: the test passes when this returns without calling into the
    // destroyed component.
    e->onUse.Invoke();
}

struct BadCase {
    const char* what;
    const char* json;
    const char* expected;  // fragment of the one error line
};

TEST_F(SceneFileTest, BadFileGivesOneErrorNamingFileObjectAndFieldAndKeepsCurrentScene) {
    // This scene is the one that must survive. Both its name and its object are looked up after
    // each bad file, so a load that tore it down before failing would be noticed.
    ASSERT_TRUE(engine.Scenes().LoadFromText("Good", R"J({"objects": [{"name": "Keep"}]})J", "good.json"));
    // List positions in the errors count from 0, so the text "2" in [1, "2"] is steps[1]. The
    // broken JSON is 13 characters long, which puts its error at column 14, just past the end. A
    // number with a fraction part is refused where a whole one is needed, even 3.0 for a layer.
    const BadCase cases[] = {
        {"unknown component", R"J({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})J",
         "bad.json: object 'A': component 'Nope': unknown component type"},
        {"unknown field", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "lief": 1}]}]})J",
         "bad.json: object 'A': component 'Everything': field 'lief': unknown field"},
        {"wrong type", R"J({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Everything", "life": "x"}]}]}]})J",
         "bad.json: object 'A/B': component 'Everything': field 'life': expected a number, found a text"},
        {"nested wrong type", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "stats": {"steps": [1, "2"]}}]}]})J",
         "field 'stats.steps[1]': expected a whole number"},
        {"whole number past any integer", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "stats": {"steps": [1e300]}}]}]})J",
         "field 'stats.steps[0]': expected a whole number"},
        {"unsigned past any integer", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "stats": {"steps": [18446744073709551615]}}]}]})J",
         "field 'stats.steps[0]': expected a whole number"},
        {"missing reference", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "camera": "Nowhere"}]}]})J",
         "field 'camera': no object 'Nowhere'"},
        {"reference of the wrong type", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "target": "A"}]}]})J",
         "field 'target': object 'A' has no component of the referenced type"},
        {"unknown operation", R"J({"objects": [{"name": "A", "components": [{"type": "Target"}, {"type": "Everything", "onUse": ["Target.Fly"]}]}]})J",
         "field 'onUse[0]': 'Target' has no operation 'Fly'"},
        {"argument of the wrong kind", R"J({"objects": [{"name": "A", "components": [{"type": "Target"}, {"type": "Everything", "onUse": ["Target.Say(3)"]}]}]})J",
         "'Target.Say' takes one text argument"},
        {"bad enum name", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "mood": "Sad"}]}]})J",
         "'Sad' is not one of: Calm, Angry"},
        {"not JSON", R"J({"objects": [)J", "bad.json: not valid JSON: line 1, column 14: "},
        {"unknown layer", R"J({"objects": [{"name": "A", "layer": "Nope"}]})J", "object 'A': field 'layer': unknown layer \"Nope\""},
        // 2^32 + 1 once wrapped round to layer 1.
        {"layer number past an int", R"J({"objects": [{"name": "A", "layer": 4294967297}]})J", "unknown layer 4294967297"},
        {"layer written as a fraction", R"J({"objects": [{"name": "A", "layer": 3.0}]})J", "unknown layer 3.0"},
        {"fraction for a whole number", R"J({"objects": [{"name": "A", "components": [{"type": "Everything", "count": 2.5}]}]})J",
         "field 'count': expected a whole number, found a number"},
    };
    for (const BadCase& c : cases) {
        // A new capture for each case starts the count at zero, so the check for exactly one error
        // is not upset by the case before.
        LogCapture log;
        EXPECT_FALSE(engine.Scenes().LoadFromText("Bad", c.json, "bad.json")) << c.what;
        ASSERT_EQ(log.CountAt(LogLevel::Error), 1) << c.what;
        std::string error;
        for (const auto& line : log.Lines())
            if (line.level == LogLevel::Error) error = line.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": got " << error;
        EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Good") << c.what;
        EXPECT_NE(engine.Find("Keep"), nullptr) << c.what;
    }
}

// A component that cannot work without some of its references: one of its
// own, one in a settings group, one in each entry of a list.
struct Aim {
    Ref<SceneObject> sight;
    // RequiredRef in place of ref is what makes an unset reference refuse the scene. A list entry
    // is checked as well, and its error names the position, as in aims[1].sight.
    template <class V> void describe(V& v) { RequiredRef(v, "sight", sight); }
};
class Wired : public Component {
public:
    Ref<SceneObject> camera;
    Ref<Target> spare;  // optional
    struct Settings {
        Ref<Target> target;
        template <class V> void describe(V& v) { RequiredRef(v, "target", target); }
    } settings;
    std::vector<Aim> aims;
    // The order here is the order in which missing references are reported. An empty aims list is
    // accepted, since it has no entry whose sight could be unset.
    template <class V> void describe(V& v) {
        RequiredRef(v, "camera", camera);
        v.ref("spare", spare);
        v.field("settings", settings);
        v.field("aims", aims);
    }
};

// A scene that leaves a reference a component needs unset is refused when it
// loads, with one line per missing reference naming the file (or the scene
// built by code), the object, the component and the field; the current scene
// stays. From a file, from code and in an asynchronous load alike.
TEST_F(SceneFileTest, AnUnsetRequiredReferenceRefusesTheSceneNamingObjectComponentAndField) {
    engine.Registry().Add<Wired>("Wired");
    // Sets each required reference and leaves out the optional spare, so the load also shows that
    // an unset plain ref is no error.
    constexpr const char* kWired = R"J({"objects": [{"name": "Rig", "components": [{"type": "Target"},
        {"type": "Wired", "camera": "Rig/Eye", "settings": {"target": "Rig"}, "aims": [{"sight": "Rig"}]}],
        "children": [{"name": "Eye"}]}]})J";
    ASSERT_TRUE(engine.Scenes().LoadFromText("Good", kWired, "good.json"));
    ASSERT_NE(engine.Find("Rig/Eye"), nullptr);

    // The settings group is left out altogether, yet its required target is still reported. Of the
    // two aims the first is set and the second is empty, so just aims[1] is named.
    constexpr const char* kUnwired = R"J({"objects": [{"name": "Rig", "children": [{"name": "Arm",
        "components": [{"type": "Wired", "aims": [{"sight": "Rig"}, {}]}]}]}]})J";
    LogCapture log;
    EXPECT_FALSE(engine.Scenes().LoadFromText("Bad", kUnwired, "bad.json"));
    std::vector<std::string> errors;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    const std::string where = "bad.json: object 'Rig/Arm': component 'Wired': field '";
    // Begins with the quote that closes the field name, so where + "camera" + missing reads as one
    // complete error line.
    const std::string missing = "': a required reference is not set";
    // All three missing references come out of a single load, so the check goes on after the first
    // one it finds.
    EXPECT_EQ(errors, (std::vector<std::string>{where + "camera" + missing, where + "settings.target" + missing,
                                                where + "aims[1].sight" + missing}));
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Good");

    // Built by code, loaded at once or in the background.
    engine.Scenes().RegisterBuilder("Built", [](SceneBuilder& b) {
        SceneObject& o = b.CreateObject("Rig");
        Wired& w = o.AddComponent<Wired>();
        w.camera = &o;
        w.settings.target = &o.AddComponent<Target>();
        // Makes one aim with no sight, the only required reference this builder leaves unset. The
        // builder still returns true, so the refusal comes from the check that follows it.
        w.aims.resize(1);
        return true;
    });
    log.Clear();
    EXPECT_FALSE(engine.Scenes().Load("Built"));
    ASSERT_EQ(log.CountAt(LogLevel::Error), 1);
    // A scene built by code has no file to name, so the line starts with the scene's name instead.
    EXPECT_EQ(log.Lines().back().text,
              "scene 'Built': object 'Rig': component 'Wired': field 'aims[0].sight" + missing);
    auto load = engine.Scenes().LoadAsync("Built");
    // A failed load also counts as done, so the loop ends early on failure. Three frames are the
    // limit, so a load that hangs fails the test and does not block it.
    for (int frame = 0; frame < 3 && !load->IsDone(); ++frame) engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(load->Failed());
    EXPECT_NE(load->Error().find("field 'aims[0].sight'"), std::string::npos) << load->Error();
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Good");
}

// Makes the templates it names (one, or one of a list) when asked.
class Spawner : public Component {
public:
    ObjectTemplate drop;
    std::vector<ObjectTemplate> drops;
    // The load finds templates through these fields. A declared template that no reachable field
    // names is refused, so leaving one out here would change which scenes load.
    template <class V> void describe(V& v) {
        v.field("drop", drop);
        v.field("drops", drops);
    }
};

// The Error lines a failed load logged.
std::vector<std::string> ErrorLines(const LogCapture& log) {
    std::vector<std::string> errors;
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    return errors;
}

// A template the scene can instantiate is built and checked when the scene
// loads, not when it is first instantiated: a Required reference it leaves
// unset, or a template that cannot be built, refuses the scene, each line
// naming the field that holds the template, the template, and the object,
// component and field inside it. References between a template's own
// objects are resolved by then and count as set. A declared template that
// no field names (in the scene or in a template it names) refuses it too.
TEST_F(SceneFileTest, ATemplateTheSceneCanInstantiateIsCheckedAtLoad) {
    engine.Registry().Add<Wired>("Wired");
    engine.Registry().Add<Spawner>("Spawner");
    // "Turret" is wired to its own objects; "Loop" instantiates itself.
    constexpr const char* kGoodTemplates = R"J({"templates": [
        {"name": "Turret", "components": [{"type": "Target"},
            {"type": "Wired", "camera": "Turret/Eye", "settings": {"target": "Turret"}}],
         "children": [{"name": "Eye"}]},
        {"name": "Loop", "components": [{"type": "Spawner", "drop": "Loop", "drops": ["Turret"]}]}],
      "objects": [{"name": "Spawner", "components": [{"type": "Spawner", "drop": "Turret", "drops": ["Loop"]}]}]})J";
    // "Loop" names itself, so the check has to stop at a template it has already met for this load
    // to finish.
    ASSERT_TRUE(engine.Scenes().LoadFromText("Good", kGoodTemplates, "good.json"));
    SceneObject* turret = engine.Instantiate(engine.Find("Spawner")->GetComponent<Spawner>()->drop, {}, {});
    ASSERT_NE(turret, nullptr);
    // The camera must be the Eye of this very instance, which shows that references inside a
    // template are resolved to the new objects.
    EXPECT_EQ(turret->GetComponent<Wired>()->camera.Get(), turret->FindChild("Eye"));

    const std::string missing = "': a required reference is not set";
    struct Case {
        const char* what;
        const char* json;
        std::vector<std::string> errors;
    };
    // "Nest" is listed twice but reported once, under drops[0], and its error follows the chain
    // from the scene's field through Nest to Bare. In the last case Orphan names Nest, but nothing
    // in the scene leads to Orphan, so both are refused. Those lines come sorted by name, not in
    // the order of declaration.
    const Case cases[] = {
        {"an unset reference in a template's child",
         R"J({"templates": [{"name": "Turret", "children": [{"name": "Arm", "components": [{"type": "Target"},
               {"type": "Wired", "settings": {"target": "Turret/Arm"}}]}]}],
             "objects": [{"name": "Spawner", "components": [{"type": "Spawner", "drop": "Turret"}]}]})J",
         {"bad.json: object 'Spawner': component 'Spawner': field 'drop': template 'Turret': object 'Turret/Arm': "
          "component 'Wired': field 'camera" + missing}},
        {"a template inside a template, named in a list",
         R"J({"templates": [{"name": "Bare", "components": [{"type": "Wired", "camera": "Bare"}]},
               {"name": "Nest", "components": [{"type": "Spawner", "drop": "Bare"}]}],
             "objects": [{"name": "Spawner", "components": [{"type": "Spawner", "drops": ["Nest", "Nest"]}]}]})J",
         {"bad.json: object 'Spawner': component 'Spawner': field 'drops[0]': template 'Nest': object 'Nest': "
          "component 'Spawner': field 'drop': template 'Bare': object 'Bare': component 'Wired': field "
          "'settings.target" + missing}},
        {"a template that cannot be built",
         R"J({"templates": [{"name": "Odd", "components": [{"type": "Nope"}]}],
             "objects": [{"name": "Spawner", "components": [{"type": "Spawner", "drop": "Odd"}]}]})J",
         {"bad.json: object 'Spawner': component 'Spawner': field 'drop': template 'Odd': cannot be built: "
          "bad.json: object 'Odd': component 'Nope': unknown component type"}},
        {"a template referring outside itself",
         R"J({"templates": [{"name": "Stray", "components": [{"type": "Wired", "camera": "Spawner"}]}],
             "objects": [{"name": "Spawner", "components": [{"type": "Spawner", "drop": "Stray"}]}]})J",
         {"bad.json: object 'Spawner': component 'Spawner': field 'drop': template 'Stray': cannot be built: "
          "bad.json: object 'Stray': component 'Wired': field 'camera': no object 'Spawner'"}},
        // Nothing could ever build these, so nothing else would report the
        // fault in "Odd", or that "Nest" is named only by "Orphan".
        {"templates no field names",
         R"J({"templates": [{"name": "Odd", "components": [{"type": "Nope"}]}, {"name": "Turret"},
               {"name": "Orphan", "components": [{"type": "Spawner", "drop": "Nest"}]}, {"name": "Nest"}],
             "objects": [{"name": "Spawner", "components": [{"type": "Spawner", "drop": "Turret"}]}]})J",
         {"bad.json: template 'Nest': declared, but no field names it",
          "bad.json: template 'Odd': declared, but no field names it",
          "bad.json: template 'Orphan': declared, but no field names it"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(engine.Scenes().LoadFromText("Bad", c.json, "bad.json")) << c.what;
        EXPECT_EQ(ErrorLines(log), c.errors) << c.what;
        EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Good") << c.what;
    }

    // Templates made by code: the one instantiation path checks them alike,
    // and a recipe that makes a new template at every build ends the check.
    auto wired = [](bool withCamera) {
        // The inner function runs later, when the template is built, so it holds withCamera by
        // value: the argument is gone once wired has returned. Each build makes a new object and
        // hands over its ownership.
        return ObjectTemplate("Crate", [withCamera](Engine&) {
            auto o = std::make_unique<SceneObject>("Crate");
            Wired& w = o->AddComponent<Wired>();
            if (withCamera) w.camera = o.get();
            w.settings.target = &o->AddComponent<Target>();
            return o;
        });
    };
    struct Endless {
        static ObjectTemplate Make() {
            return ObjectTemplate("Endless", [](Engine&) {
                auto o = std::make_unique<SceneObject>("Endless");
                // Make only wraps the recipe and does not run it, so each build goes one level
                // deeper and no further. Each level is a new template, unlike "Loop", so looking
                // for one already met would not end the check. The depth limit does.
                o->AddComponent<Spawner>().drop = Make();
                return o;
            });
        }
    };
    engine.Scenes().RegisterBuilder("Built", [&](SceneBuilder& b) {
        // The first template is complete and the second has no camera, so the one error must name
        // drops[1].
        b.CreateObject("Spawner").AddComponent<Spawner>().drops = {wired(true), wired(false)};
        return true;
    });
    engine.Scenes().RegisterBuilder("Endless", [](SceneBuilder& b) {
        b.CreateObject("Spawner").AddComponent<Spawner>().drop = Endless::Make();
        return true;
    });
    LogCapture log;
    EXPECT_FALSE(engine.Scenes().Load("Built"));
    EXPECT_EQ(ErrorLines(log), (std::vector<std::string>{"scene 'Built': object 'Spawner': component 'Spawner': field "
                                                         "'drops[1]': template 'Crate': object 'Crate': component "
                                                         "'Wired': field 'camera" + missing}));
    log.Clear();
    EXPECT_FALSE(engine.Scenes().Load("Endless"));
    const std::vector<std::string> errors = ErrorLines(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("template 'Endless': templates nested more than 8 deep"), std::string::npos) << errors[0];
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Good");
}

// `depth` copies of `open`, then `middle`, then as many of `close`.
std::string Nested(const std::string& open, const std::string& middle, const std::string& close, int depth) {
    // For example, a depth of 3 with "[", an empty middle and "]" gives [[[]]].
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += middle;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Deep nesting anywhere in a scene file (objects, a section, a template's
// value) is refused with the place named, before anything walks the tree.
TEST_F(SceneFileTest, NestingPastTheLimitIsRefusedWhereverItIs) {
    struct DeepCase {
        const char* what;
        std::string json;
        const char* expected;
    };
    // The objects case checks that a line and column are given, the other two that the limit of
    // 512 is named. Each must give a single error, however many levels lie past the limit.
    const DeepCase cases[] = {
        {"objects nested 10,000 deep",
         "{\"objects\": [" + Nested(R"({"name": "A", "children": [)", R"({"name": "B"})", "]}", 10000) + "]}",
         "deep.json: line 1, column "},
        {"a section nested 100,000 deep", R"({"navigation": )" + Nested("{\"a\": ", "1", "}", 100000) + "}",
         "nesting deeper than 512"},
        {"a template value nested 1,000,000 deep",
         R"({"templates": [{"name": "T", "tag": )" + Nested("[", "", "]", 1000000) + "}]}",
         "nesting deeper than 512"},
    };
    for (const DeepCase& c : cases) {
        LogCapture log;
        EXPECT_FALSE(engine.Scenes().LoadFromText("Deep", c.json, "deep.json")) << c.what;
        ASSERT_EQ(log.CountAt(LogLevel::Error), 1) << c.what;
        EXPECT_NE(log.Lines().back().text.find(c.expected), std::string::npos) << log.Lines().back().text;
    }
    // Within the limit, a deep chain of children loads.
    const std::string deep =
        "{\"objects\": [" + Nested(R"({"name": "A", "children": [)", R"({"name": "Leaf"})", "]}", 250) + "]}";
    ASSERT_TRUE(engine.Scenes().LoadFromText("Deep", deep, "deep.json"));
    std::string path;
    // Builds the full path of 250 names, so the lookup succeeds only if the whole chain was
    // loaded.
    for (int i = 0; i < 250; ++i) path += "A/";
    EXPECT_NE(engine.Find(path + "Leaf"), nullptr);
}

// A layers.json that leaves a layer the game needs without its name (guns
// would hit nothing, nothing could be used) is refused with one error, and the
// game plays with its own table, the same as the one it ships.
TEST(LayerNamesTest, AnUnusableLayerFileGivesOneErrorAndTheGamesOwnTable) {
    // The content root and the layer table are shared by the whole process, so the root is kept
    // here and put back at the end.
    const std::string saved = Assets::ContentRoot();
    // Drops whatever table is in use, so the names copied below come from the shipped file. They
    // are copied into strings of their own to outlast the reloads that follow.
    ReloadLayerNames();
    std::array<std::string, 32> shipped;
    for (int i = 0; i < 32; ++i) shipped[std::size_t(i)] = std::string(LayerToName(i));
    ASSERT_TRUE(LayerNamesFromFile());

    // mkdtemp replaces the six X characters in place, so the string must be writable, and
    // afterwards it holds the real folder name.
    std::string folder = testing::TempDir() + "gorvane-layers-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder.data()));
    const std::string deep = R"({"layers": )" + std::string(600, '[') + std::string(600, ']') + "}";
    // The list with a repeated name puts EnemyHitBox at 4 and Interactive at 5, while the lookups
    // below expect 7 and 8. Using any part of that refused file would therefore show.
    const std::pair<const char*, std::string> cases[] = {
        {"numbers", R"({"layers": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]})"},
        {"a needed name missing", R"({"layers": ["Default", "Player", "Interactive", "Ladder"]})"},
        {"a list, not an object", "[]"},
        {"an empty object", "{}"},
        {"a name twice", R"({"layers": ["Default", "Ignore Raycast", "Player", "NoRaycastTrigger",
                            "EnemyHitBox", "Interactive", "Ladder", "Player"]})"},
        {"not JSON", R"({"layers": ["Default")"},
        {"nested too deep", deep},
    };
    Assets::SetContentRoot(folder);
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // The stream is a temporary, so it is closed and its text written out by the end of this
        // statement, before the reload. Truncating removes the text of the case before.
        std::ofstream(folder + "/layers.json", std::ios::trunc) << text;
        ReloadLayerNames();
        // The capture starts after the reload and still sees the error, because the file is read
        // at the first lookup that follows.
        LogCapture log;
        EXPECT_EQ(LayerFromName("EnemyHitBox"), 7);
        EXPECT_EQ(LayerFromName("Interactive"), 8);
        EXPECT_FALSE(LayerNamesFromFile());
        ASSERT_EQ(log.CountAt(LogLevel::Error), 1);
        EXPECT_EQ(log.Count("content/layers.json: "), 1) << log.Lines()[0].text;
        // Compares all 32 entries, unnamed ones too, so the built-in table must equal the shipped
        // one and not just hold the needed names.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(LayerToName(i), shipped[std::size_t(i)]) << i;
    }
    // The root goes back and the table is dropped before the folder is removed, so later lookups
    // read the shipped file again.
    Assets::SetContentRoot(saved);
    ReloadLayerNames();
    std::filesystem::remove_all(folder);
}

TEST_F(SceneFileTest, HeldBackAsyncLoadStopsAtNinetyPercentUntilAllowed) {
    engine.Scenes().RegisterBuilder("Next", [](SceneBuilder& b) {
        b.CreateObject("NewThing");
        return true;
    });
    ASSERT_TRUE(engine.Scenes().LoadFromText("Old", R"J({"objects": [{"name": "OldThing"}]})J", "old.json"));
    auto load = engine.Scenes().LoadAsync("Next");
    // Set before the first step, so the load has had no chance to activate the scene.
    load->SetAllowActivation(false);
    EXPECT_FLOAT_EQ(load->Progress(), 0.0f);
    engine.Step(1.0f / 60.0f);
    // The first frame brings half of the 0.9 that can be reached before activation, and the second
    // brings the rest. From then on the progress stands still and the old scene stays in the
    // world.
    EXPECT_FLOAT_EQ(load->Progress(), 0.45f);
    for (int i = 0; i < 5; ++i) {
        engine.Step(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
        EXPECT_FALSE(load->IsDone());
        EXPECT_NE(engine.Find("OldThing"), nullptr);
    }
    load->SetAllowActivation(true);
    // Activation happens within this one frame: the old objects go, the new ones arrive and the
    // progress jumps from 0.9 to 1.
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(load->IsDone());
    EXPECT_FLOAT_EQ(load->Progress(), 1.0f);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Next");
    EXPECT_EQ(engine.Find("OldThing"), nullptr);
    EXPECT_NE(engine.Find("NewThing"), nullptr);
}

TEST_F(SceneFileTest, KeptObjectsSurviveSceneChangesAndFailedAsyncLoadsReportFailure) {
    SceneObject& service = engine.CreateObject("Service");
    // The service belongs to no scene file. Two loads follow, and the second removes X from the
    // first but must leave the service in place.
    engine.KeepAcrossScenes(&service);
    ASSERT_TRUE(engine.Scenes().LoadFromText("A", R"J({"objects": [{"name": "X"}]})J", "a.json"));
    ASSERT_TRUE(engine.Scenes().LoadFromText("B", R"J({"objects": [{"name": "Y"}]})J", "b.json"));
    EXPECT_NE(engine.Find("Service"), nullptr);
    EXPECT_EQ(engine.Find("X"), nullptr);

    LogCapture log;
    // An unknown name still returns a load object, and the failure is read from it after a step.
    // The current scene is left as it was.
    auto load = engine.Scenes().LoadAsync("No Such Scene");
    engine.Step(1.0f / 60.0f);  // reading fails at once
    EXPECT_TRUE(load->IsDone());
    EXPECT_TRUE(load->Failed());
    EXPECT_EQ(log.CountAt(LogLevel::Error), 1);
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "B");
}

}  // namespace
}  // namespace engine
