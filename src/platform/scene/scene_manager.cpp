#include "platform/scene/scene_manager.h"

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/object_template.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/storage/assets.h"

namespace engine {

SceneBuilder::~SceneBuilder() {
    // Staged objects never entered the world: no hooks to run.
    roots_.clear();
}

SceneObject& SceneBuilder::CreateObject(std::string name) {
    roots_.push_back(std::make_unique<SceneObject>(std::move(name)));
    return *roots_.back();
}

namespace {

// An error of several lines (each missing reference of a scene) as that many log lines.
void LogErrorLines(std::string_view error) {
    while (true) {
        const std::size_t end = error.find('\n');
        LogError(error.substr(0, end));
        if (end == std::string_view::npos) return;
        error.remove_prefix(end + 1);
    }
}

}  // namespace

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() = default;

void SceneManager::RegisterBuilder(std::string name, Builder builder) { builders_[std::move(name)] = std::move(builder); }

void SceneManager::RegisterText(std::string name, std::string json) { texts_[std::move(name)] = std::move(json); }

// What a scene is made from: a builder registered by code, or a file's text.
struct SceneSource {
    std::string name;
    const SceneManager::Builder* builder = nullptr;
    std::string text;
    std::string label;
};

SceneLoad::SceneLoad() = default;
SceneLoad::~SceneLoad() = default;

bool SceneManager::Exists(std::string_view name) const {
    const std::string key(name);
    return builders_.count(key) || texts_.count(key) || Assets::Exists("/scenes/" + key + ".json");
}

std::unique_ptr<SceneSource> SceneManager::Read(std::string_view name, std::string* error) {
    auto source = std::make_unique<SceneSource>();
    source->name = std::string(name);
    if (auto it = builders_.find(source->name); it != builders_.end()) {
        source->builder = &it->second;
        return source;
    }
    if (auto it = texts_.find(source->name); it != texts_.end()) {
        source->text = it->second;
        source->label = source->name + ".json";
        return source;
    }
    std::string path = "/scenes/" + source->name + ".json";
    std::string readError;
    auto text = Assets::ReadText(path, &readError);
    if (!text) {
        *error = "scene '" + source->name + "': " + readError;
        return nullptr;
    }
    source->text = std::move(*text);
    source->label = "content" + path;
    return source;
}

namespace {

// The load-time wiring check over a staged scene: every Required reference is
// set, in the scene's objects and in every template the scene can instantiate
// (a component's template field, also inside another template). Each template
// is built once, outside the world, as Instantiate would build it, and its
// copy is checked like the scene's objects, then dropped: references between
// a template's own objects are resolved by then and count as set. What the
// instantiating code fills in only after Instantiate returns is not there,
// and the copy's components were created without it: such a reference is
// not Required.
class WiringCheck {
public:
    WiringCheck(Engine& engine, std::string& out) : engine_(engine), out_(out) {}

    // `where` begins each line: the scene's label, or the way to a template.
    void Tree(const SceneObject& object, const std::string& where, int depth) {
        for (const auto& c : object.Components()) {
            const ComponentType* type = engine_.Registry().Find(*c);
            if (!type) continue;
            ComponentWiring wiring;
            type->wiring(*c, wiring);
            const std::string at = where + ": object '" + object.Path() + "': component '" + type->name + "': field '";
            for (const std::string& field : wiring.missing) Line(at + field + "': a required reference is not set");
            for (const ComponentWiring::TemplateField& t : wiring.templates)
                Template(*t.value, at + t.field + "': template '" + t.value->Name() + "'", depth + 1);
        }
        for (const auto& child : object.Children()) Tree(*child, where, depth);
    }

private:
    // Deeper than this, a chain of templates is taken for a recipe that makes
    // a new template each time it builds, which would never end.
    static constexpr int kMaxDepth = 8;

    void Template(const ObjectTemplate& tmpl, const std::string& where, int depth) {
        for (const ObjectTemplate& done : checked_)
            if (done.SameRecipe(tmpl)) return;
        checked_.push_back(tmpl);
        if (depth > kMaxDepth) {
            Line(where + ": templates nested more than " + std::to_string(kMaxDepth) + " deep");
            return;
        }
        std::string error;
        std::unique_ptr<SceneObject> copy = tmpl.Build(engine_, &error);
        if (!copy) {
            Line(where + ": cannot be built: " + error);
            return;
        }
        Tree(*copy, where, depth);
    }

    void Line(const std::string& line) {
        if (!out_.empty()) out_ += '\n';
        out_ += line;
    }

    Engine& engine_;
    std::string& out_;
    std::vector<ObjectTemplate> checked_;  // copies: a built copy's templates go with it
};

}  // namespace

// Every Required reference of the staged scene and of the templates it can
// instantiate is set, and every such template builds; else nullptr, with a
// line per fault in `error`.
std::unique_ptr<SceneBuilder> SceneManager::CheckWiring(std::unique_ptr<SceneBuilder> staged, const std::string& label,
                                                        std::string* error) const {
    if (!staged) return nullptr;
    std::string faults;
    WiringCheck check(engine_, faults);
    for (const auto& root : staged->Roots()) check.Tree(*root, label, 0);
    if (faults.empty()) return staged;
    *error = std::move(faults);
    return nullptr;
}

std::unique_ptr<SceneBuilder> SceneManager::Build(const SceneSource& source, std::string* error) {
    if (source.builder) {
        auto staged = std::make_unique<SceneBuilder>(engine_);
        if (!(*source.builder)(*staged)) {
            *error = "scene '" + source.name + "' could not be built";
            return nullptr;
        }
        return CheckWiring(std::move(staged), "scene '" + source.name + "'", error);
    }
    return StageText(source.text, source.label, error);
}

std::unique_ptr<SceneBuilder> SceneManager::Stage(std::string_view name, std::string* error) {
    auto source = Read(name, error);
    return source ? Build(*source, error) : nullptr;
}

std::unique_ptr<SceneBuilder> SceneManager::StageText(std::string_view json, std::string_view label,
                                                      std::string* error) {
    auto staged = std::make_unique<SceneBuilder>(engine_);
    if (!detail::BuildSceneFromJson(json, label, *staged, allowedSections_, error)) return nullptr;
    return CheckWiring(std::move(staged), std::string(label), error);
}

void SceneManager::Commit(std::string name, std::unique_ptr<SceneBuilder> staged) {
    engine_.UnloadSceneObjects();
    activeName_ = std::move(name);
    activeSections_ = std::move(staged->Sections());
    engine_.AdoptRoots(staged->Roots());
    sceneLoaded_.Raise(activeName_);
}

bool SceneManager::Load(std::string_view name) {
    std::string error;
    return Replace(name, Stage(name, &error), error);
}

bool SceneManager::LoadFromText(std::string_view name, std::string_view json, std::string_view label) {
    std::string error;
    return Replace(name, StageText(json, label, &error), error);
}

bool SceneManager::Replace(std::string_view name, std::unique_ptr<SceneBuilder> staged, const std::string& error) {
    if (!staged) {
        LogErrorLines(error);
        return false;
    }
    if (engine_.InFrame()) {  // hooks of the old scene may be running
        pendingName_ = std::string(name);
        pending_ = std::move(staged);
    } else {
        Commit(std::string(name), std::move(staged));
    }
    return true;
}

std::shared_ptr<SceneLoad> SceneManager::LoadAsync(std::string_view name) {
    auto load = std::make_shared<SceneLoad>();
    load->name_ = std::string(name);
    loads_.push_back(load);
    return load;
}

std::string SceneManager::ActiveSection(std::string_view key) const {
    auto it = activeSections_.find(std::string(key));
    return it == activeSections_.end() ? std::string() : it->second;
}

void SceneManager::FrameEnd() {
    if (pending_) {
        auto staged = std::move(pending_);
        Commit(std::move(pendingName_), std::move(staged));
    }
    for (std::size_t i = 0; i < loads_.size(); ++i) {
        std::shared_ptr<SceneLoad> load = loads_[i];
        std::string error;
        if (!load->source_ && !load->staged_) {
            load->source_ = Read(load->name_, &error);
            if (load->source_) load->progress_ = 0.45f;
        } else if (load->source_) {
            load->staged_ = Build(*load->source_, &error);
            load->source_.reset();
            if (load->staged_) load->progress_ = 0.9f;
        }
        if (!error.empty()) {
            LogErrorLines(error);
            load->failed_ = true;
            load->done_ = true;
            load->error_ = error;
            continue;
        }
        if (load->staged_ && load->allowActivation_) {
            auto staged = std::move(load->staged_);
            load->progress_ = 1.0f;
            load->done_ = true;
            Commit(load->name_, std::move(staged));
        }
    }
    std::erase_if(loads_, [](const std::shared_ptr<SceneLoad>& l) { return l->done_; });
}

}  // namespace engine
