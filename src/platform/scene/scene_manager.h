// SceneManager: loads scenes by name, replacing the current one, at once or
// asynchronously. A scene comes from a builder registered by code (levels
// made from maps, tests) or from the file content/scenes/NAME.json. Owned by
// the Engine; loads advance at the end of each frame.
//
// A load is all or nothing: the new scene's objects are built and checked
// (types, fields, references, and that every reference a component needs
// is set) outside the world first; on an error the current scene stays and
// an error line names the file, object, component and field (one line for
// each reference missing). The templates the scene can instantiate are
// built once and checked the same way, their lines naming the field that
// holds the template, the template, and the object, component and field
// inside it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/event.h"

namespace engine {

class Engine;
class SceneObject;
class ObjectTemplate;

// Where code builds a scene: objects created here stay outside the world
// until the whole scene is ready.
class SceneBuilder {
public:
    explicit SceneBuilder(Engine& engine) : engine_(engine) {}
    ~SceneBuilder();
    Engine& GetEngine() { return engine_; }
    SceneObject& CreateObject(std::string name);
    std::vector<std::unique_ptr<SceneObject>>& Roots() { return roots_; }
    // Scene-wide settings sections (as JSON text), as a file's extra keys.
    std::unordered_map<std::string, std::string>& Sections() { return sections_; }

private:
    Engine& engine_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::unordered_map<std::string, std::string> sections_;
};

struct SceneSource;

// The handle of an asynchronous load. A load takes at least two frames: the
// frame that begins it ends with the scene's file read (progress 0.45), the
// next with its objects built outside the world (0.9); it is switched in at
// the end of the first frame in which activation is allowed (1, done).
class SceneLoad {
public:
    SceneLoad();
    ~SceneLoad();
    // 0 to 1. While activation is held back, progress stops at 0.9.
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }
    const std::string& SceneName() const { return name_; }
    bool AllowActivation() const { return allowActivation_; }
    // Allowing activation lets the load finish at the end of this frame.
    void SetAllowActivation(bool allow) { allowActivation_ = allow; }

private:
    friend class SceneManager;
    std::string name_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool allowActivation_ = true;
    std::string error_;
    std::unique_ptr<SceneSource> source_;
    std::unique_ptr<SceneBuilder> staged_;
};

class SceneManager {
public:
    using Builder = std::function<bool(SceneBuilder&)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // A scene made by code; takes precedence over a file of the same name.
    void RegisterBuilder(std::string name, Builder builder);
    // A scene given as JSON text (tools, tests); precedence as a builder.
    void RegisterText(std::string name, std::string json);
    // Top-level keys a scene file may carry besides its objects ("navigation").
    void AllowSection(std::string key) { allowedSections_.push_back(std::move(key)); }

    // Loads and replaces the current scene. During a frame the switch happens
    // at the end of the frame; outside one at once. False (and one error line)
    // when the scene cannot be built; the current scene then stays.
    bool Load(std::string_view name);
    // Begins an asynchronous load; activation is allowed unless the caller
    // holds it back (SetAllowActivation(false)) right away.
    std::shared_ptr<SceneLoad> LoadAsync(std::string_view name);
    // Builds a scene from JSON text (tools, tests); `label` names it in errors.
    bool LoadFromText(std::string_view name, std::string_view json, std::string_view label);

    // Whether a scene of that name can be loaded: made by code, given as
    // text, or a file under the content's scenes/ (whether it builds is
    // another matter).
    bool Exists(std::string_view name) const;

    const std::string& ActiveSceneName() const { return activeName_; }
    // JSON text of a section of the active scene ("" when absent).
    std::string ActiveSection(std::string_view key) const;
    // Raised after a new scene's objects are in the world, with its name.
    Event<const std::string&>& SceneLoaded() { return sceneLoaded_; }

    // Called by the Engine at the end of each frame.
    void FrameEnd();

private:
    // Reading a scene (its file's text, or its builder) and building it.
    std::unique_ptr<SceneSource> Read(std::string_view name, std::string* error);
    std::unique_ptr<SceneBuilder> Build(const SceneSource& source, std::string* error);
    std::unique_ptr<SceneBuilder> Stage(std::string_view name, std::string* error);
    std::unique_ptr<SceneBuilder> StageText(std::string_view json, std::string_view label, std::string* error);
    std::unique_ptr<SceneBuilder> CheckWiring(std::unique_ptr<SceneBuilder> staged, const std::string& label,
                                              std::string* error) const;
    void Commit(std::string name, std::unique_ptr<SceneBuilder> staged);
    // Switches to a staged scene now or at the frame's end; logs `error` and
    // keeps the current scene when nothing was staged.
    bool Replace(std::string_view name, std::unique_ptr<SceneBuilder> staged, const std::string& error);

    Engine& engine_;
    std::unordered_map<std::string, Builder> builders_;
    std::unordered_map<std::string, std::string> texts_;
    std::vector<std::string> allowedSections_;
    std::string activeName_;
    std::unordered_map<std::string, std::string> activeSections_;
    std::vector<std::shared_ptr<SceneLoad>> loads_;
    std::string pendingName_;
    std::unique_ptr<SceneBuilder> pending_;
    Event<const std::string&> sceneLoaded_;
};

}  // namespace engine
