#include "platform/scene/scene_file.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "platform/scene/engine.h"
#include "platform/storage/json.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"

namespace engine::detail {
namespace {

using Json = nlohmann::json;

struct SceneError {
    std::string message;
};

// What one file (or one template of it) declares, shared by its templates.
struct FileData {
    std::string label;
    Json templates = Json::object();  // name -> object description
};

const char* KindName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a text";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "an unknown value";
    }
}

// Builds objects from JSON object descriptions and resolves their
// references once every object of the unit exists.
}  // namespace

class SceneFileLoader {
public:
    SceneFileLoader(Engine& engine, std::shared_ptr<const FileData> file) : engine_(engine), file_(std::move(file)) {}

    std::unique_ptr<SceneObject> BuildObject(const Json& desc, SceneObject* parent);
    void Resolve();

    [[noreturn]] void Fail(const std::string& what) const {
        std::string msg = file_->label;
        if (!objectPath_.empty()) msg += ": object '" + objectPath_ + "'";
        if (!componentType_.empty()) msg += ": component '" + componentType_ + "'";
        if (!fieldPath_.empty()) msg += ": field '" + fieldPath_ + "'";
        msg += ": " + what;
        throw SceneError{msg};
    }

    struct Where {
        std::string object, component, field;
    };
    struct PendingRef {
        RefBase* slot;
        std::string path;
        Component* (*find)(SceneObject&);  // nullptr: an object reference
        SceneObject* owner;
        Where where;
    };
    struct PendingActions {
        ActionList* list;
        Json entries;  // the list of bound actions as written
        SceneObject* owner;
        Where where;
    };

    void LoadComponent(SceneObject& object, const Json& desc);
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
    std::unordered_map<std::string, SceneObject*> ids_;
    std::vector<SceneObject*> roots_;
    std::vector<PendingRef> refs_;
    std::vector<PendingActions> actions_;
    std::string objectPath_, componentType_, fieldPath_;
};

namespace {

ObjectTemplate MakeTemplate(Engine& engine, std::shared_ptr<const FileData> file, const std::string& name);

// FieldReader over the JSON of one component.
class JsonFieldReader final : public FieldReader {
public:
    JsonFieldReader(SceneFileLoader& loader, SceneObject& owner, const Json& root) : loader_(loader), owner_(owner) {
        stack_.push_back({&root, loader.fieldPath_.size()});
        BeginStruct();
    }
    void Finish() { EndStruct(); }

    bool Enter(std::string_view name) override {
        const Json& cur = *stack_.back().node;
        auto it = cur.find(std::string(name));
        if (it == cur.end()) return false;
        if (!visited_.empty()) visited_.back().insert(std::string(name));
        std::size_t mark = loader_.fieldPath_.size();
        if (!loader_.fieldPath_.empty()) loader_.fieldPath_ += '.';
        loader_.fieldPath_ += name;
        stack_.push_back({&*it, mark});
        return true;
    }
    void Leave() override {
        loader_.fieldPath_.resize(stack_.back().pathMark);
        stack_.pop_back();
    }
    std::size_t ArraySize() override {
        if (!Cur().is_array()) Expected("an array");
        return Cur().size();
    }
    void EnterIndex(std::size_t index) override {
        std::size_t mark = loader_.fieldPath_.size();
        // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on
        // "[" + std::to_string(i) here.
        loader_.fieldPath_.append("[").append(std::to_string(index)).append("]");
        stack_.push_back({&Cur()[index], mark});
    }
    void BeginStruct() override {
        if (!Cur().is_object()) Expected("an object");
        visited_.emplace_back();
    }
    void EndStruct() override {
        for (const auto& [key, value] : Cur().items()) {
            if (visited_.back().count(key) || IsComponentKey(key)) continue;
            if (!loader_.fieldPath_.empty()) loader_.fieldPath_ += '.';
            loader_.fieldPath_ += key;
            loader_.Fail("unknown field");
        }
        visited_.pop_back();
    }

    void Read(bool& v) override {
        if (!Cur().is_boolean()) Expected("true or false");
        v = Cur().get<bool>();
    }
    void Read(long long& v) override {
        const Json& j = Cur();
        if (j.is_number_unsigned()) {
            if (j.get<unsigned long long>() <= (unsigned long long)std::numeric_limits<long long>::max()) {
                v = j.get<long long>();
                return;
            }
        } else if (j.is_number_integer()) {
            v = j.get<long long>();
            return;
        } else if (j.is_number_float()) {
            // Only a whole number within range converts (outside, the cast
            // is undefined): 2.0 reads as 2, 1e300 is refused.
            const double d = j.get<double>();
            constexpr double kLimit = 9223372036854775808.0;  // 2^63
            if (d >= -kLimit && d < kLimit && d == std::trunc(d)) {
                v = (long long)d;
                return;
            }
        }
        Expected("a whole number");
    }
    void Read(double& v) override {
        if (!Cur().is_number()) Expected("a number");
        v = Cur().get<double>();
    }
    void Read(std::string& v) override {
        if (!Cur().is_string()) Expected("a text");
        v = Cur().get<std::string>();
    }
    void Read(Vector2& v) override { ReadFloats(&v.x, 2, "[x, y]"); }
    void Read(Vector3& v) override { ReadFloats(&v.x, 3, "[x, y, z]"); }
    void Read(Vector4& v) override {
        // Colours may be written "#rrggbb" or "#rrggbbaa".
        if (Cur().is_string()) {
            std::string s = Cur().get<std::string>();
            unsigned value = 0;
            bool ok = s.size() > 1 && s[0] == '#' && (s.size() == 7 || s.size() == 9);
            if (ok) ok = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16).ec == std::errc{};
            if (!ok) Expected("a colour \"#rrggbb\" or [r, g, b, a]");
            if (s.size() == 7) value = (value << 8) | 0xffu;
            v = Vector4(float((value >> 24) & 0xff), float((value >> 16) & 0xff), float((value >> 8) & 0xff),
                        float(value & 0xff)) /
                255.0f;
            return;
        }
        if (Cur().is_array() && Cur().size() == 3) {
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
    void Read(Curve& v) override {
        // [[time, value, inTangent, outTangent], ...]; tangents default to 0.
        if (!Cur().is_array()) Expected("a list of keys [time, value, inTangent, outTangent]");
        Curve c;
        for (const Json& k : Cur()) {
            if (!k.is_array() || (k.size() != 2 && k.size() != 4))
                Expected("a list of keys [time, value, inTangent, outTangent]");
            float f[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < k.size(); ++i) {
                if (!k[i].is_number()) Expected("numbers in every key");
                f[i] = k[i].get<float>();
            }
            c.AddKey({f[0], f[1], f[2], f[3]});
        }
        v = std::move(c);
    }
    void ReadEnum(int& v, std::span<const std::string_view> names) override {
        if (Cur().is_string() && !names.empty()) {
            std::string s = Cur().get<std::string>();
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
    void ReadTemplate(ObjectTemplate& v) override {
        if (Cur().is_null()) {
            v = {};
            return;
        }
        if (!Cur().is_string()) Expected("the name of a template");
        std::string name = Cur().get<std::string>();
        if (!loader_.file_->templates.contains(name)) loader_.Fail("no template named '" + name + "'");
        v = MakeTemplate(loader_.engine_, loader_.file_, name);
    }
    [[noreturn]] void Fail(const std::string& what) override { loader_.Fail(what); }
    void ReadActions(ActionList& v) override {
        if (!Cur().is_array()) Expected("a list of actions");
        loader_.actions_.push_back({&v, Cur(), &owner_, loader_.Here()});
    }

private:
    struct Frame {
        const Json* node;
        std::size_t pathMark;
    };
    static bool IsComponentKey(const std::string& key) { return key == "type" || key == "enabled"; }
    const Json& Cur() const { return *stack_.back().node; }
    [[noreturn]] void Expected(const std::string& what) const {
        loader_.Fail(std::string("expected ") + what + ", found " + KindName(Cur()));
    }
    void ReadFloats(float* out, int n, const char* shape) {
        const Json& j = Cur();
        if (!j.is_array() || int(j.size()) != n) Expected(shape);
        for (int i = 0; i < n; ++i) {
            if (!j[std::size_t(i)].is_number()) Expected(shape);
            out[i] = j[std::size_t(i)].get<float>();
        }
    }
    void ReadRef(RefBase& v, Component* (*find)(SceneObject&)) {
        v.Reset();
        if (Cur().is_null()) return;
        if (!Cur().is_string()) Expected("an object path or id");
        loader_.refs_.push_back({&v, Cur().get<std::string>(), find, &owner_, loader_.Here()});
    }

    SceneFileLoader& loader_;
    SceneObject& owner_;
    std::vector<Frame> stack_;
    std::vector<std::unordered_set<std::string>> visited_;
};

const std::unordered_set<std::string>& ObjectKeys() {
    static const std::unordered_set<std::string> keys = {"id",       "name",  "tag",        "layer",   "active",
                                                         "position", "rotation", "scale", "components", "children"};
    return keys;
}

}  // namespace

std::unique_ptr<SceneObject> SceneFileLoader::BuildObject(const Json& desc, SceneObject* parent) {
    if (!desc.is_object()) Fail("an object must be a JSON object, found " + std::string(KindName(desc)));
    std::string name = "Object";
    if (auto it = desc.find("name"); it != desc.end()) {
        if (!it->is_string()) Fail("'name' must be a text");
        name = it->get<std::string>();
    }
    const std::string parentPath = objectPath_;
    objectPath_ = parent ? parentPath + "/" + name : name;
    componentType_.clear();
    fieldPath_.clear();

    auto object = std::make_unique<SceneObject>(name);
    SceneObject& o = *object;
    o.parent_ = parent;
    if (!parent) roots_.push_back(&o);
    for (const auto& [key, value] : desc.items()) {
        if (!ObjectKeys().count(key)) {
            fieldPath_ = key;
            Fail("unknown key");
        }
    }
    auto text = [&](const char* key, std::string& out) {
        if (auto it = desc.find(key); it != desc.end()) {
            fieldPath_ = key;
            if (!it->is_string()) Fail("expected a text, found " + std::string(KindName(*it)));
            out = it->get<std::string>();
            fieldPath_.clear();
            return true;
        }
        return false;
    };
    std::string id;
    if (text("id", id)) {
        if (!ids_.emplace(id, &o).second) {
            fieldPath_ = "id";
            Fail("the id '" + id + "' is used twice");
        }
    }
    std::string tag;
    if (text("tag", tag)) o.SetTag(tag);
    if (auto it = desc.find("layer"); it != desc.end()) {
        fieldPath_ = "layer";
        int layer = -1;
        if (it->is_string()) layer = LayerFromName(it->get<std::string>());
        else if (it->is_number_integer()) layer = it->get<int>();
        if (layer < 0 || layer > 31) Fail("unknown layer " + it->dump());
        o.SetLayer(layer);
        fieldPath_.clear();
    }
    if (auto it = desc.find("active"); it != desc.end()) {
        fieldPath_ = "active";
        if (!it->is_boolean()) Fail("expected true or false");
        o.activeSelf_ = it->get<bool>();
        fieldPath_.clear();
    }
    auto vec3 = [&](const char* key, Vector3& out) {
        auto it = desc.find(key);
        if (it == desc.end()) return false;
        fieldPath_ = key;
        if (!it->is_array() || it->size() != 3) Fail("expected [x, y, z]");
        for (std::size_t i = 0; i < 3; ++i) {
            if (!(*it)[i].is_number()) Fail("expected [x, y, z]");
            out[int(i)] = (*it)[i].get<float>();
        }
        fieldPath_.clear();
        return true;
    };
    Vector3 v;
    if (vec3("position", v)) o.GetTransform().SetLocalPosition(v);
    if (vec3("rotation", v)) o.GetTransform().SetLocalEulerAngles(v);
    if (vec3("scale", v)) o.GetTransform().SetLocalScale(v);

    if (auto it = desc.find("components"); it != desc.end()) {
        if (!it->is_array()) {
            fieldPath_ = "components";
            Fail("expected a list of components");
        }
        for (const Json& c : *it) LoadComponent(o, c);
        componentType_.clear();
        fieldPath_.clear();
    }
    if (auto it = desc.find("children"); it != desc.end()) {
        if (!it->is_array()) {
            fieldPath_ = "children";
            Fail("expected a list of objects");
        }
        for (const Json& c : *it) o.children_.push_back(BuildObject(c, &o));
    }
    objectPath_ = parentPath;
    return object;
}

void SceneFileLoader::LoadComponent(SceneObject& object, const Json& desc) {
    componentType_.clear();
    fieldPath_.clear();
    if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
        Fail("a component needs a \"type\" text");
    std::string typeName = desc["type"].get<std::string>();
    componentType_ = typeName;
    const ComponentType* type = engine_.Registry().Find(typeName);
    if (!type) Fail("unknown component type");
    std::unique_ptr<Component> c = engine_.Registry().Create(typeName);
    if (auto it = desc.find("enabled"); it != desc.end()) {
        fieldPath_ = "enabled";
        if (!it->is_boolean()) Fail("expected true or false");
        c->enabled_ = it->get<bool>();
        fieldPath_.clear();
    }
    c->object_ = &object;
    JsonFieldReader reader(*this, object, desc);
    type->load(*c, reader);
    reader.Finish();
    object.components_.push_back(std::move(c));
    fieldPath_.clear();
}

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
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        Restore(p.where);
        fieldPath_.append("[").append(std::to_string(i)).append("]");
        const Json& a = p.entries[i];
        std::string call, target;
        Json arg;
        bool hasArg = false;
        if (a.is_string()) {
            call = a.get<std::string>();
            if (auto open = call.find('('); open != std::string::npos) {
                if (call.back() != ')') Fail("an action's argument must end with ')'");
                std::string argText = call.substr(open + 1, call.size() - open - 2);
                call.resize(open);
                arg = Json::parse(argText, nullptr, false);
                if (arg.is_discarded() || arg.is_structured()) Fail("bad action argument '" + argText + "'");
                hasArg = true;
            }
        } else if (a.is_object() && a.contains("call") && a["call"].is_string()) {
            call = a["call"].get<std::string>();
            if (a.contains("target")) {
                if (!a["target"].is_string()) Fail("an action's target must be an object path");
                target = a["target"].get<std::string>();
            }
            if (a.contains("arg")) {
                arg = a["arg"];
                hasArg = true;
            }
        } else {
            Fail("an action is \"Type.Operation(argument)\" or {\"call\": ..., \"target\": ..., \"arg\": ...}");
        }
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
        if (hasArg) {
            switch (action->argKind) {
                case K::None: ok = false; break;
                case K::Text: ok = arg.is_string(); if (ok) value.text = arg.get<std::string>(); break;
                case K::Bool: ok = arg.is_boolean(); if (ok) value.boolean = arg.get<bool>(); break;
                case K::Float: ok = arg.is_number(); if (ok) value.number = arg.get<float>(); break;
                case K::Int: ok = arg.is_number_integer(); if (ok) value.integer = arg.get<int>(); break;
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

ObjectTemplate MakeTemplate(Engine& /*engine*/, std::shared_ptr<const FileData> file, const std::string& name) {
    // The template's own description identifies the recipe: every field that
    // names it shares one.
    const void* source = &file->templates.at(name);
    return ObjectTemplate(
        name,
        [file, name](Engine& engine) -> std::unique_ptr<SceneObject> {
            try {
                SceneFileLoader loader(engine, file);
                auto root = loader.BuildObject(file->templates.at(name), nullptr);
                loader.Resolve();
                return root;
            } catch (const SceneError& e) {
                throw std::runtime_error(e.message);
            } catch (const std::exception& e) {
                throw std::runtime_error(file->label + ": template '" + name + "': " + e.what());
            }
        },
        source);
}

}  // namespace

bool BuildSceneFromJson(std::string_view text, std::string_view label, SceneBuilder& builder,
                        const std::vector<std::string>& allowedSections, std::string* error) {
    auto file = std::make_shared<FileData>();
    file->label = std::string(label);
    try {
        // Nesting past the one limit would overflow the stack when the tree
        // is built, copied or dumped.
        if (auto deep = JsonNestingError(text)) throw SceneError{file->label + ": " + *deep};
        Json doc = Json::parse(text.begin(), text.end());
        if (!doc.is_object()) throw SceneError{file->label + ": a scene file is a JSON object"};
        for (const auto& [key, value] : doc.items()) {
            if (key == "name" || key == "objects" || key == "templates") continue;
            bool allowed = false;
            for (const auto& s : allowedSections) allowed = allowed || s == key;
            if (!allowed) throw SceneError{file->label + ": unknown key '" + key + "'"};
            builder.Sections()[key] = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        if (auto it = doc.find("templates"); it != doc.end()) {
            if (!it->is_array()) throw SceneError{file->label + ": 'templates' must be a list of objects"};
            for (const Json& t : *it) {
                if (!t.is_object() || !t.contains("name") || !t["name"].is_string())
                    throw SceneError{file->label + ": every template needs a name"};
                file->templates[t["name"].get<std::string>()] = t;
            }
        }
        SceneFileLoader loader(builder.GetEngine(), file);
        if (auto it = doc.find("objects"); it != doc.end()) {
            if (!it->is_array()) throw SceneError{file->label + ": 'objects' must be a list of objects"};
            for (const Json& o : *it) {
                auto root = loader.BuildObject(o, nullptr);
                builder.Roots().push_back(std::move(root));
            }
        }
        // Roots are known only now: references may point forward.
        loader.Resolve();
        return true;
    } catch (const SceneError& e) {
        if (error) *error = e.message;
    } catch (const Json::parse_error& e) {
        if (error) *error = file->label + ": not valid JSON: " + e.what();
    } catch (const std::exception& e) {
        if (error) *error = file->label + ": " + e.what();
    }
    return false;
}

}  // namespace engine::detail
