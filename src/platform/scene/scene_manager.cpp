#include "platform/scene/scene_manager.h"

#include "platform/core/log.h"
#include "platform/scene/engine.h"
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

void FindMissingRefs(const ComponentRegistry& registry, const SceneObject& object, const std::string& label,
                     std::string& out) {
    std::vector<std::string> fields;
    for (const auto& c : object.Components()) {
        const ComponentType* type = registry.Find(*c);
        if (!type) continue;
        fields.clear();
        type->missingRefs(*c, fields);
        for (const std::string& field : fields) {
            if (!out.empty()) out += '\n';
            out += label + ": object '" + object.Path() + "': component '" + type->name + "': field '" + field +
                   "': a required reference is not set";
        }
    }
    for (const auto& child : object.Children()) FindMissingRefs(registry, *child, label, out);
}

}  // namespace

// Every Required reference of the staged scene is set; else nullptr, with a
// line per missing one in `error`.
std::unique_ptr<SceneBuilder> SceneManager::CheckWiring(std::unique_ptr<SceneBuilder> staged, const std::string& label,
                                                        std::string* error) const {
    if (!staged) return nullptr;
    std::string missing;
    for (const auto& root : staged->Roots()) FindMissingRefs(engine_.Registry(), *root, label, missing);
    if (missing.empty()) return staged;
    *error = std::move(missing);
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
