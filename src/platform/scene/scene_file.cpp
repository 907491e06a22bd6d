/*
 * Turns scene JSON into objects with components and hands them to a SceneBuilder, or gives back an
 * error text saying where the load stopped. Work runs in two passes: building creates objects and
 * reads component fields through a JSON-backed FieldReader, queueing references and action lists
 * with a note of where they were written; resolving then fills those slots once their targets
 * exist. Templates stay as JSON, wrapped in recipes that repeat both passes with a fresh loader at
 * each build. The loader and the reader share the current object, component and field path, which
 * must be kept in step because error messages are made from them.
 */
#include "platform/scene/scene_file.h"

#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/storage/json.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

namespace engine::detail {
namespace {

// Thrown by Fail and by the file-level checks with the complete message. It does not derive from
// std::exception, so code that lets a load run must catch it separately, as MakeTemplate and
// BuildSceneFromJson do.
struct SceneError {
    std::string message;
};

// What one file (or one template of it) declares, shared by its templates.
struct FileData {
    std::string label;
    // A std::map keeps each entry at a fixed address, which MakeTemplate relies on when it uses
    // the address of a description as the identity of a recipe.
    std::map<std::string, JsonNode> templates;  // name -> object description
    // The templates some field has named so far, in the scene's objects or in
    // a template as it builds. Complete once the load has built every named
    // one: later builds (Instantiate) find their names here and add nothing.
    mutable std::set<std::string> named;
};

// The words carry their own article because they complete "expected ..., found ...".
const char* KindName(const JsonNode& j) {
    if (j.IsObject()) return "an object";
    if (j.IsArray()) return "an array";
    if (j.IsString()) return "a text";
    if (j.IsBool()) return "a bool";
    if (j.IsNumber()) return "a number";
    return "null";
}

// Builds objects from JSON object descriptions and resolves their
// references once every object of the unit exists.
}  // namespace

class SceneFileLoader {
public:
    SceneFileLoader(Engine& engine, std::shared_ptr<const FileData> file) : engine_(engine), file_(std::move(file)) {}

    std::unique_ptr<SceneObject> BuildObject(const JsonNode& desc, SceneObject* parent);
    void Resolve();

    // Puts the parts of the current position that are set in front of the reason, for example
    // "label: object 'Hud/Score': component 'T': field 'items[2].name': expected a text, found
    // null". It throws, so callers need no cleanup of the path strings: the loader is given up
    // after a failure.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string msg = file_->label;
        if (!objectPath_.empty()) msg += ": object '" + objectPath_ + "'";
        if (!componentType_.empty()) msg += ": component '" + componentType_ + "'";
        if (!fieldPath_.empty()) msg += ": field '" + fieldPath_ + "'";
        msg += ": " + what;
        throw SceneError{msg};
    }

    // A copy of the three position strings. Resolving happens long after a field was read, so each
    // queued item brings its own position back for the message.
    struct Where {
        std::string object, component, field;
    };
    // A reference read but not yet looked up. slot points into the component that holds the field,
    // so that field must stay at the same address until Resolve has run.
    struct PendingRef {
        RefBase* slot;
        std::string path;
        Component* (*find)(SceneObject&);  // nullptr: an object reference
        SceneObject* owner;
        Where where;
    };
    // A list of actions waiting for its targets. The same rule holds for list as for a reference's
    // slot: it must not move before Resolve. owner is where the search for an unnamed target
    // begins.
    struct PendingActions {
        ActionList* list;
        JsonNode entries;  // the list of bound actions as written
        SceneObject* owner;
        Where where;
    };

    void LoadComponent(SceneObject& object, const JsonNode& desc);
    SceneObject* ResolvePath(const std::string& path) const;
    Component* ResolveActionTarget(const ComponentType& type, SceneObject& owner, const std::string& path);
    void BindActions(const PendingActions& p);
    Where Here() const { return {objectPath_, componentType_, fieldPath_}; }
    void Restore(const Where& w) {
        objectPath_ = w.object;
        componentType_ = w.component;
        fieldPath_ = w.field;
    }

    Engine& engine_;
    std::shared_ptr<const FileData> file_;
    // Ids belong to one loader, and each template build makes its own. Two templates may therefore
    // use the same id, and a path inside a template does not find the ids of the scene.
    std::unordered_map<std::string, SceneObject*> ids_;
    // Pointers without ownership. The objects are held by unique_ptr elsewhere, and moving that
    // pointer into the builder leaves the object's address as it was.
    std::vector<SceneObject*> roots_;
    std::vector<PendingRef> refs_;
    std::vector<PendingActions> actions_;
    // The position Fail reports. Each step sets its part before a check and clears or restores it
    // afterwards; a part left behind would put the blame for a later error in the wrong place.
    std::string objectPath_, componentType_, fieldPath_;
};

namespace {

// Declared ahead because ReadTemplate, inside the reader below, needs it.
ObjectTemplate MakeTemplate(Engine& engine, std::shared_ptr<const FileData> file, const std::string& name);

// FieldReader over the JSON of one component.
class JsonFieldReader final : public FieldReader {
public:
    // Starts with the component's own description as the open struct. The matching end is Finish,
    // which must be called after the fields are read, or unknown keys at the top level go
    // unreported.
    JsonFieldReader(SceneFileLoader& loader, SceneObject& owner, const JsonNode& root) : loader_(loader), owner_(owner) {
        stack_.push_back({root, loader.fieldPath_.size()});
        BeginStruct();
    }
    void Finish() { EndStruct(); }

    // Returns false for an absent member and changes nothing, so the caller keeps its default and
    // must not call Leave. A true result must be paired with one Leave. The name is noted in the
    // enclosing struct's set, since the member's own BeginStruct comes later.
    bool Enter(std::string_view name) override {
        JsonNode member = Cur()[name];
        if (!member.Exists()) return false;
        if (!visited_.empty()) visited_.back().insert(std::string(name));
        // The length before the name is added is all that Leave needs to undo it. With the path
        // "items[2]" the mark is 8; entering "name" gives "items[2].name", and Leave cuts it back
        // to 8 characters.
        std::size_t mark = loader_.fieldPath_.size();
        if (!loader_.fieldPath_.empty()) loader_.fieldPath_ += '.';
        loader_.fieldPath_ += name;
        stack_.push_back({std::move(member), mark});
        return true;
    }
    void Leave() override {
        loader_.fieldPath_.resize(stack_.back().pathMark);
        stack_.pop_back();
    }
    std::size_t ArraySize() override {
        if (!Cur().IsArray()) Expected("an array");
        return Cur().Size();
    }
    // Also undone by Leave. Elements have no name, so nothing is noted as visited; the list itself
    // was noted when it was entered.
    void EnterIndex(std::size_t index) override {
        std::size_t mark = loader_.fieldPath_.size();
        // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on
        // "[" + std::to_string(i) here.
        loader_.fieldPath_.append("[").append(std::to_string(index)).append("]");
        stack_.push_back({Cur().At(index), mark});
    }
    // Opens a set for the names that will be asked for in this object. Calls nest, so visited_
    // holds one set for each struct still open, the innermost last.
    void BeginStruct() override {
        if (!Cur().IsObject()) Expected("an object");
        visited_.emplace_back();
    }
    // Compares the keys written in the JSON with the names Enter was asked for, so a misspelt
    // field is an error and not a silent default. It must run while the struct's node is still
    // current, before the Leave that pops it.
    void EndStruct() override {
        for (const std::string& key : Cur().Keys()) {
            if (visited_.back().count(key) || IsComponentKey(key)) continue;
            if (!loader_.fieldPath_.empty()) loader_.fieldPath_ += '.';
            loader_.fieldPath_ += key;
            loader_.Fail("unknown field");
        }
        visited_.pop_back();
    }

    void Read(bool& v) override {
        if (!Cur().IsBool()) Expected("true or false");
        v = Cur().AsBool();
    }
    void Read(long long& v) override {
        // 2.0 reads as 2; 1.5 and 1e300 are refused.
        std::optional<long long> whole = Cur().AsWhole();
        if (!whole) Expected("a whole number");
        v = *whole;
    }
    void Read(double& v) override {
        if (!Cur().IsNumber()) Expected("a number");
        v = Cur().AsDouble();
    }
    void Read(std::string& v) override {
        if (!Cur().IsString()) Expected("a text");
        v = Cur().ToText();
    }
    void Read(Vector2& v) override { ReadFloats(&v.x, 2, "[x, y]"); }
    void Read(Vector3& v) override { ReadFloats(&v.x, 3, "[x, y, z]"); }
    // Accepts three forms: a colour text, a list of three numbers and a list of four. Lists of
    // other lengths fall through to the last line and are refused there.
    void Read(Vector4& v) override {
        // Colours may be written "#rrggbb" or "#rrggbbaa".
        if (Cur().IsString()) {
            std::string s = Cur().ToText();
            unsigned value = 0;
            bool ok = s.size() > 1 && s[0] == '#' && (s.size() == 7 || s.size() == 9);
            if (ok) ok = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16).ec == std::errc{};
            if (!ok) Expected("a colour \"#rrggbb\" or [r, g, b, a]");
            // Six digits have no alpha, so they move up one byte and take a full one: "#ff8000" is
            // 0xff8000, becomes 0xff8000ff, and splits into 255, 128, 0, 255, which is about (1,
            // 0.5, 0, 1) after the division.
            if (s.size() == 7) value = (value << 8) | 0xffu;
            v = Vector4(float((value >> 24) & 0xff), float((value >> 16) & 0xff), float((value >> 8) & 0xff),
                        float(value & 0xff)) /
                255.0f;
            return;
        }
        // A colour without alpha is opaque.
        if (Cur().IsArray() && Cur().Size() == 3) {
            ReadFloats(&v.x, 3, "[r, g, b, a]");
            v.w = 1;
            return;
        }
        ReadFloats(&v.x, 4, "[x, y, z, w]");
    }
    void Read(Quaternion& v) override {
        Vector3 euler;
        ReadFloats(&euler.x, 3, "Euler angles [x, y, z] in degrees");
        v = Euler(euler);
    }
    // The keys go into a local curve that replaces v at the end, so a bad key leaves v untouched.
    // A key [0.5, 1] becomes time 0.5, value 1 and two zero tangents; a key of three numbers is
    // refused, as one tangent alone would be unclear.
    void Read(Curve& v) override {
        // [[time, value, inTangent, outTangent], ...]; tangents default to 0.
        if (!Cur().IsArray()) Expected("a list of keys [time, value, inTangent, outTangent]");
        Curve c;
        for (std::size_t n = 0; n < Cur().Size(); ++n) {
            const JsonNode k = Cur().At(n);
            if (!k.IsArray() || (k.Size() != 2 && k.Size() != 4))
                Expected("a list of keys [time, value, inTangent, outTangent]");
            float f[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < k.Size(); ++i) {
                if (!k.At(i).IsNumber()) Expected("numbers in every key");
                f[i] = float(k.At(i).AsDouble());
            }
            c.AddKey({f[0], f[1], f[2], f[3]});
        }
        v = std::move(c);
    }
    // Takes either a name or its index. With the names "left", "center", "right", both "center"
    // and 1 give 1, while 3 is out of range. Without names only a whole number is accepted, and
    // the range check is skipped.
    void ReadEnum(int& v, std::span<const std::string_view> names) override {
        if (Cur().IsString() && !names.empty()) {
            std::string s = Cur().ToText();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == s) {
                    v = int(i);
                    return;
                }
            std::string list;
            for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
            loader_.Fail("'" + s + "' is not one of: " + list);
        }
        long long i = 0;
        Read(i);
        if (!names.empty() && (i < 0 || i >= (long long)names.size())) loader_.Fail("value out of range");
        v = int(i);
    }
    void ReadObjectRef(RefBase& v) override { ReadRef(v, nullptr); }
    void ReadComponentRef(RefBase& v, Component* (*find)(SceneObject&)) override { ReadRef(v, find); }
    // Makes a recipe and does not build the template, so a template may name itself or one
    // declared later in the file. The name is recorded for RefuseUnnamedTemplates; null stands for
    // no template.
    void ReadTemplate(ObjectTemplate& v) override {
        if (Cur().IsNull()) {
            v = {};
            return;
        }
        if (!Cur().IsString()) Expected("the name of a template");
        std::string name = Cur().ToText();
        if (!loader_.file_->templates.contains(name)) loader_.Fail("no template named '" + name + "'");
        if (!loader_.file_->named.contains(name)) loader_.file_->named.insert(name);
        v = MakeTemplate(loader_.engine_, loader_.file_, name);
    }
    [[noreturn]] void Fail(const std::string& what) override { loader_.Fail(what); }
    // Nothing inside the list is checked here beyond its being a list; BindActions reads the
    // entries once the possible targets exist.
    void ReadActions(ActionList& v) override {
        if (!Cur().IsArray()) Expected("a list of actions");
        loader_.actions_.push_back({&v, Cur(), &owner_, loader_.Here()});
    }

private:
    struct Frame {
        JsonNode node;
        std::size_t pathMark;
    };
    // LoadComponent reads these two itself, without Enter, so they never appear in visited_ and
    // EndStruct would otherwise call them unknown.
    static bool IsComponentKey(const std::string& key) { return key == "type" || key == "enabled"; }
    const JsonNode& Cur() const { return stack_.back().node; }
    [[noreturn]] void Expected(const std::string& what) const {
        loader_.Fail(std::string("expected ") + what + ", found " + KindName(Cur()));
    }
    // Writes n floats one after another from out, so callers pass the first member of a vector
    // whose members lie side by side. The list must have exactly n entries.
    void ReadFloats(float* out, int n, const char* shape) {
        const JsonNode& j = Cur();
        if (!j.IsArray() || int(j.Size()) != n) Expected(shape);
        for (int i = 0; i < n; ++i) {
            const JsonNode number = j.At(std::size_t(i));
            if (!number.IsNumber()) Expected(shape);
            out[i] = float(number.AsDouble());
        }
    }
    // Clears the slot first, so null gives an empty reference with nothing queued. find tells
    // Resolve what to store: null for the object itself, otherwise the component it returns.
    void ReadRef(RefBase& v, Component* (*find)(SceneObject&)) {
        v.Reset();
        if (Cur().IsNull()) return;
        if (!Cur().IsString()) Expected("an object path or id");
        loader_.refs_.push_back({&v, Cur().ToText(), find, &owner_, loader_.Here()});
    }

    SceneFileLoader& loader_;
    SceneObject& owner_;
    std::vector<Frame> stack_;
    std::vector<std::unordered_set<std::string>> visited_;
};

// The keys BuildObject accepts. A new key must be added here as well as read there, or each object
// that uses it is refused.
const std::unordered_set<std::string>& ObjectKeys() {
    static const std::unordered_set<std::string> keys = {"id",       "name",  "tag",        "layer",   "active",
                                                         "position", "rotation", "scale", "components", "children"};
    return keys;
}

}  // namespace

// Builds one object with its components and, by recursion, its children, and returns it to be
// owned by the caller. The name is read first because the position in later messages depends on
// it. References are still unset on return; Resolve must follow once the last root is built.
std::unique_ptr<SceneObject> SceneFileLoader::BuildObject(const JsonNode& desc, SceneObject* parent) {
    if (!desc.IsObject()) Fail("an object must be a JSON object, found " + std::string(KindName(desc)));
    std::string name = "Object";
    if (const JsonNode n = desc["name"]; n.Exists()) {
        if (!n.IsString()) Fail("'name' must be a text");
        name = n.ToText();
    }
    const std::string parentPath = objectPath_;
    // A child "Score" of "Hud" is reported as "Hud/Score". The parent's path is put back at the
    // end, so the next sibling starts from "Hud" again.
    objectPath_ = parent ? parentPath + "/" + name : name;
    componentType_.clear();
    fieldPath_.clear();

    auto object = std::make_unique<SceneObject>(name);
    SceneObject& o = *object;
    o.parent_ = parent;
    if (!parent) roots_.push_back(&o);
    // Unknown keys are refused before the other keys are applied, whatever their order in the
    // file.
    for (const std::string& key : desc.Keys()) {
        if (!ObjectKeys().count(key)) {
            fieldPath_ = key;
            Fail("unknown key");
        }
    }
    auto text = [&](const char* key, std::string& out) {
        if (const JsonNode n = desc[key]; n.Exists()) {
            fieldPath_ = key;
            if (!n.IsString()) Fail("expected a text, found " + std::string(KindName(n)));
            out = n.ToText();
            fieldPath_.clear();
            return true;
        }
        return false;
    };
    std::string id;
    if (text("id", id)) {
        // emplace does not replace an existing entry, so a second use of an id shows as false. The
        // text helper has cleared the field path by then, hence setting it again for the message.
        if (!ids_.emplace(id, &o).second) {
            fieldPath_ = "id";
            Fail("the id '" + id + "' is used twice");
        }
    }
    std::string tag;
    if (text("tag", tag)) o.SetTag(tag);
    if (const JsonNode n = desc["layer"]; n.Exists()) {
        fieldPath_ = "layer";
        // Starts out of range, so a value that is neither a text nor an integer, such as true,
        // fails the check below like an unknown name does. Valid layers are 0 to 31.
        int layer = -1;
        if (n.IsString()) layer = LayerFromName(n.ToText());
        else if (n.IsInteger()) layer = n.AsInt(-1);
        if (layer < 0 || layer > 31) Fail("unknown layer " + n.ToJson());
        o.SetLayer(layer);
        fieldPath_.clear();
    }
    if (const JsonNode n = desc["active"]; n.Exists()) {
        fieldPath_ = "active";
        if (!n.IsBool()) Fail("expected true or false");
        o.activeSelf_ = n.AsBool();
        fieldPath_.clear();
    }
    // Returns false when the key is absent, which leaves that part of the transform at its
    // default. A true result means that all three numbers were written, so the variable can be
    // shared by the three calls below.
    auto vec3 = [&](const char* key, Vector3& out) {
        const JsonNode n = desc[key];
        if (!n.Exists()) return false;
        fieldPath_ = key;
        if (!n.IsArray() || n.Size() != 3) Fail("expected [x, y, z]");
        for (std::size_t i = 0; i < 3; ++i) {
            if (!n.At(i).IsNumber()) Fail("expected [x, y, z]");
            out[int(i)] = float(n.At(i).AsDouble());
        }
        fieldPath_.clear();
        return true;
    };
    Vector3 v;
    if (vec3("position", v)) o.GetTransform().SetLocalPosition(v);
    if (vec3("rotation", v)) o.GetTransform().SetLocalEulerAngles(v);
    if (vec3("scale", v)) o.GetTransform().SetLocalScale(v);

    if (const JsonNode list = desc["components"]; list.Exists()) {
        if (!list.IsArray()) {
            fieldPath_ = "components";
            Fail("expected a list of components");
        }
        for (std::size_t i = 0; i < list.Size(); ++i) LoadComponent(o, list.At(i));
        // Without this, an error in a child's description would still name this object's last
        // component.
        componentType_.clear();
        fieldPath_.clear();
    }
    if (const JsonNode list = desc["children"]; list.Exists()) {
        if (!list.IsArray()) {
            fieldPath_ = "children";
            Fail("expected a list of objects");
        }
        for (std::size_t i = 0; i < list.Size(); ++i) o.children_.push_back(BuildObject(list.At(i), &o));
    }
    objectPath_ = parentPath;
    return object;
}

// Creates one component, fills it from its description and adds it to the object. It joins the
// object's list only after its fields have loaded and unknown keys were refused. Its heap address
// is the same before and after, which keeps the slots queued during loading valid.
void SceneFileLoader::LoadComponent(SceneObject& object, const JsonNode& desc) {
    componentType_.clear();
    fieldPath_.clear();
    if (!desc["type"].IsString()) Fail("a component needs a \"type\" text");
    std::string typeName = desc["type"].ToText();
    componentType_ = typeName;
    const ComponentType* type = engine_.Registry().Find(typeName);
    if (!type) Fail("unknown component type");
    std::unique_ptr<Component> c = engine_.Registry().Create(typeName);
    if (const JsonNode n = desc["enabled"]; n.Exists()) {
        fieldPath_ = "enabled";
        if (!n.IsBool()) Fail("expected true or false");
        c->enabled_ = n.AsBool();
        fieldPath_.clear();
    }
    // Set before the fields are read, so the component already knows its object while load runs.
    c->object_ = &object;
    JsonFieldReader reader(*this, object, desc);
    type->load(*c, reader);
    reader.Finish();
    object.components_.push_back(std::move(c));
    fieldPath_.clear();
}

// Takes the text before the first slash as an id, then as the name of a root of this unit, then as
// that of a root kept from earlier scenes; the first match wins. For "Hud/Panel/Score" it looks up
// "Hud" and asks it for "Panel/Score". An id may belong to an object at any depth, so a path can
// start in the middle of a tree. Returns null when nothing matches.
SceneObject* SceneFileLoader::ResolvePath(const std::string& path) const {
    std::size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    SceneObject* start = nullptr;
    if (auto it = ids_.find(head); it != ids_.end()) start = it->second;
    if (!start)
        for (SceneObject* r : roots_)
            if (r->Name() == head) {
                start = r;
                break;
            }
    if (!start)  // objects kept from earlier scenes
        for (const auto& r : engine_.Roots())
            if (r->KeptAcrossScenes() && r->Name() == head) {
                start = r.get();
                break;
            }
    if (!start) return nullptr;
    return rest.empty() ? start : start->FindChild(rest);
}

// With a path, only the named object itself is searched, not its children. Without one, the search
// goes from the owner to this unit's roots and then to the roots kept across scenes, so the
// nearest component is preferred. Null means no component of the type; a path that leads to no
// object fails here.
Component* SceneFileLoader::ResolveActionTarget(const ComponentType& type, SceneObject& owner, const std::string& path) {
    auto findOn = [&](SceneObject& o) -> Component* {
        for (const auto& c : o.Components())
            if (type.isInstance(*c)) return c.get();
        return nullptr;
    };
    if (!path.empty()) {
        SceneObject* o = ResolvePath(path);
        if (!o) Fail("no object '" + path + "' for the action target");
        return findOn(*o);
    }
    if (Component* c = findOn(owner)) return c;
    // Depth first, each object before its children: when a parent and its child both have the
    // type, the parent's component is chosen. It is a struct because a lambda cannot call itself
    // by name.
    struct Walk {
        static Component* In(SceneObject& o, const decltype(findOn)& f) {
            if (Component* c = f(o)) return c;
            for (const auto& ch : o.Children())
                if (Component* c = In(*ch, f)) return c;
            return nullptr;
        }
    };
    for (SceneObject* r : roots_)
        if (Component* c = Walk::In(*r, findOn)) return c;
    for (const auto& r : engine_.Roots())
        if (r->KeptAcrossScenes())
            if (Component* c = Walk::In(*r, findOn)) return c;
    return nullptr;
}

// An action is "Type.Operation", "Type.Operation(argument)" with a JSON
// argument ("text", true, 2.5, 3), or {"target": "path", "call": "Type.Op",
// "arg": value} to name the target object.
void SceneFileLoader::BindActions(const PendingActions& p) {
    for (std::size_t i = 0; i < p.entries.Size(); ++i) {
        // Done for each entry, since the index is appended to the path: without it the second
        // entry would be reported as "[0][1]".
        Restore(p.where);
        fieldPath_.append("[").append(std::to_string(i)).append("]");
        const JsonNode a = p.entries.At(i);
        std::string call, target;
        JsonNode arg;
        bool hasArg = false;
        if (a.IsString()) {
            call = a.ToText();
            // Cuts at the first '(' and drops the last ')', so brackets inside a text argument
            // survive. In Sound.Play("click") the bracket is at 10 of 19 characters, so 7 are
            // taken from 11 on, "click" with its quotes, and the call shrinks to Sound.Play.
            if (auto open = call.find('('); open != std::string::npos) {
                if (call.back() != ')') Fail("an action's argument must end with ')'");
                std::string argText = call.substr(open + 1, call.size() - open - 2);
                call.resize(open);
                std::optional<JsonNode> parsed = JsonNode::Parse(argText);
                if (!parsed || parsed->IsObject() || parsed->IsArray()) Fail("bad action argument '" + argText + "'");
                arg = *parsed;
                hasArg = true;
            }
        } else if (a["call"].IsString()) {
            call = a["call"].ToText();
            if (a.Has("target")) {
                if (!a["target"].IsString()) Fail("an action's target must be an object path");
                target = a["target"].ToText();
            }
            if (a.Has("arg")) {
                arg = a["arg"];
                hasArg = true;
            }
        } else {
            Fail("an action is \"Type.Operation(argument)\" or {\"call\": ..., \"target\": ..., \"arg\": ...}");
        }
        // The last dot divides type from operation, so a type name may contain dots itself. The
        // argument is already cut off here; otherwise the dot in a value like 2.5 would be taken
        // for it.
        std::size_t dot = call.rfind('.');
        if (dot == std::string::npos) Fail("an action is named \"Type.Operation\", found '" + call + "'");
        std::string typeName = call.substr(0, dot), opName = call.substr(dot + 1);
        const ComponentType* type = engine_.Registry().Find(typeName);
        if (!type) Fail("unknown component type '" + typeName + "'");
        const ActionInfo* action = type->FindAction(opName);
        if (!action) Fail("'" + typeName + "' has no operation '" + opName + "'");
        ActionArg value;
        value.kind = action->argKind;
        using K = ActionArg::Kind;
        // An operation with an argument may leave it open: the control that
        // invokes the list then passes its own value (a toggle's state).
        bool dynamic = !hasArg && action->argKind != K::None;
        bool ok = true;
        // The JSON kind must match what the operation declares; a text "3" is not turned into a
        // number. An argument given to an operation that takes none is refused too.
        if (hasArg) {
            switch (action->argKind) {
                case K::None: ok = false; break;
                case K::Text: ok = arg.IsString(); if (ok) value.text = arg.ToText(); break;
                case K::Bool: ok = arg.IsBool(); if (ok) value.boolean = arg.AsBool(); break;
                case K::Float: ok = arg.IsNumber(); if (ok) value.number = float(arg.AsDouble()); break;
                case K::Int: {  // written as a whole number ("3", not "3.0"), within an int
                    std::optional<long long> n = arg.IsInteger() ? arg.AsWhole() : std::nullopt;
                    ok = n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max();
                    if (ok) value.integer = int(*n);
                    break;
                }
            }
        }
        if (!ok)
            Fail("'" + call + "' takes " +
                 (action->argKind == K::None ? std::string("no argument")
                                             : "one " + std::string(ActionArgKindName(action->argKind)) + " argument"));
        Component* targetComponent = ResolveActionTarget(*type, *p.owner, target);
        if (!targetComponent) Fail("no '" + typeName + "' component to call '" + opName + "' on");
        p.list->Add(*targetComponent, *action, std::move(value), dynamic);
    }
}

// Call once, after the last root of the unit is built: the queues are not emptied, so a second
// call would add each action again. References are set before actions are bound.
void SceneFileLoader::Resolve() {
    for (const PendingRef& r : refs_) {
        Restore(r.where);
        SceneObject* o = ResolvePath(r.path);
        if (!o) Fail("no object '" + r.path + "'");
        if (!r.find) {
            r.slot->SetHandled(o);
            continue;
        }
        Component* c = r.find(*o);
        if (!c) Fail("object '" + r.path + "' has no component of the referenced type");
        r.slot->SetHandled(c);
    }
    for (const PendingActions& p : actions_) BindActions(p);
}

namespace {

// The recipe captures the file by shared_ptr, so the JSON outlives the load for as long as a
// template made from it exists. The name must be declared, since at() throws otherwise. The engine
// is the one passed at each build.
ObjectTemplate MakeTemplate(Engine& /*engine*/, std::shared_ptr<const FileData> file, const std::string& name) {
    // The template's own description identifies the recipe: every field that
    // names it shares one.
    const void* source = &file->templates.at(name);
    return ObjectTemplate(
        name,
        [file, name](Engine& engine) -> std::unique_ptr<SceneObject> {
            try {
                // A new loader for each build gives every copy its own ids, roots and pending
                // references, so references inside a template lead to the copy being built.
                SceneFileLoader loader(engine, file);
                auto root = loader.BuildObject(file->templates.at(name), nullptr);
                loader.Resolve();
                return root;
            } catch (const SceneError& e) {
                // Callers of a recipe cannot see SceneError, so it leaves as a standard exception.
                // Its message already names the file and object; other exceptions get the file and
                // template added below.
                throw std::runtime_error(e.message);
            } catch (const std::exception& e) {
                throw std::runtime_error(file->label + ": template '" + name + "': " + e.what());
            }
        },
        source);
}

// A template that no field names, of the scene's objects or of a template so
// named, can never be built: it is content that nothing reads, refused as an
// unknown key or field is (else a fault in it, or a field that should name it
// and does not, would go unseen). Each named template is built once here,
// outside the world, to find the names in its own fields; what is wrong in it
// is the load's wiring check's to report.
void RefuseUnnamedTemplates(Engine& engine, const std::shared_ptr<const FileData>& file) {
    std::set<std::string> built;
    // Repeats until a pass builds nothing new. If the scene names A and A names B, the first pass
    // builds A and so learns of B, the second builds B, and the third finds nothing and ends.
    for (bool more = true; more;) {
        more = false;
        // Building may add names to the set, so each pass works on a copy and leaves the new ones
        // to the next.
        const std::vector<std::string> named(file->named.begin(), file->named.end());
        for (const std::string& name : named) {
            // Skips what was built before, which also ends the loop when two templates name each
            // other.
            if (!built.insert(name).second) continue;
            more = true;
            std::string ignored;
            MakeTemplate(engine, file, name).Build(engine, &ignored);
        }
    }
    std::string unnamed;  // a line each
    for (const auto& [name, description] : file->templates)
        if (!file->named.contains(name))
            unnamed += (unnamed.empty() ? "" : "\n") + file->label + ": template '" + name +
                       "': declared, but no field names it";
    if (!unnamed.empty()) throw SceneError{unnamed};
}

}  // namespace

// Returns true when the whole file was loaded. On false the message goes to error, if one is
// given, and the builder may already hold sections and roots from before the failure, so its
// content should not be used.
bool BuildSceneFromJson(std::string_view text, std::string_view label, SceneBuilder& builder,
                        const std::vector<std::string>& allowedSections, std::string* error) {
    auto file = std::make_shared<FileData>();
    file->label = std::string(label);
    try {
        std::string parseError;
        std::optional<JsonNode> parsed = JsonNode::Parse(text, &parseError);
        if (!parsed) {
            // Nesting past the one limit is said as the place it starts.
            if (auto deep = JsonNestingError(text)) throw SceneError{file->label + ": " + *deep};
            throw SceneError{file->label + ": not valid JSON: " + parseError};
        }
        const JsonNode doc = *parsed;
        if (!doc.IsObject()) throw SceneError{file->label + ": a scene file is a JSON object"};
        for (const std::string& key : doc.Keys()) {
            if (key == "name" || key == "objects" || key == "templates") continue;
            bool allowed = false;
            for (const auto& s : allowedSections) allowed = allowed || s == key;
            if (!allowed) throw SceneError{file->label + ": unknown key '" + key + "'"};
            // Sections this loader does not interpret are passed on as JSON text under their key.
            builder.Sections()[key] = doc[key].ToJson();
        }
        // Gathered before the objects are built, wherever they stand in the file, because
        // ReadTemplate looks a name up at once. A name declared again replaces the earlier
        // description.
        if (const JsonNode list = doc["templates"]; list.Exists()) {
            if (!list.IsArray()) throw SceneError{file->label + ": 'templates' must be a list of objects"};
            for (std::size_t i = 0; i < list.Size(); ++i) {
                const JsonNode t = list.At(i);
                if (!t["name"].IsString()) throw SceneError{file->label + ": every template needs a name"};
                file->templates[t["name"].ToText()] = t;
            }
        }
        SceneFileLoader loader(builder.GetEngine(), file);
        if (const JsonNode list = doc["objects"]; list.Exists()) {
            if (!list.IsArray()) throw SceneError{file->label + ": 'objects' must be a list of objects"};
            for (std::size_t i = 0; i < list.Size(); ++i) {
                auto root = loader.BuildObject(list.At(i), nullptr);
                builder.Roots().push_back(std::move(root));
            }
        }
        // Roots are known only now: references may point forward.
        loader.Resolve();
        // Comes after the objects are built, since their fields supply the first template names.
        // An error in the scene itself is thrown before this check.
        RefuseUnnamedTemplates(builder.GetEngine(), file);
        return true;
    } catch (const SceneError& e) {
        if (error) *error = e.message;
    } catch (const std::exception& e) {
        if (error) *error = file->label + ": " + e.what();
    }
    return false;
}

}  // namespace engine::detail
