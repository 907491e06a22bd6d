// ObjectTemplate: a recipe for a tree of scene objects that can be created
// many times (a pick-up, a crate, a plane). Scene files declare templates
// under "templates"; code can make them from a builder function. Copies share
// the recipe. An empty template builds nothing.
//
// Every template a scene can instantiate (named by a component's field,
// also inside another template) is built once when the scene loads and
// checked like the scene's own objects; see SceneManager.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Engine;
class SceneObject;

class ObjectTemplate {
public:
    // Builds the objects outside the world; the Engine places them. A recipe
    // that fails throws (its message is the error) or returns nullptr.
    using Builder = std::function<std::unique_ptr<SceneObject>(Engine&)>;

    ObjectTemplate() = default;
    // `source` identifies the recipe where one recipe is wrapped more than
    // once (a file's template read from several fields); by default the
    // builder itself.
    ObjectTemplate(std::string name, Builder builder, const void* source = nullptr)
        : name_(std::move(name)), builder_(std::make_shared<const Builder>(std::move(builder))),
          source_(source ? source : builder_.get()) {}

    const std::string& Name() const { return name_; }
    bool Valid() const { return builder_ != nullptr; }
    // Whether two templates build from the same recipe.
    bool SameRecipe(const ObjectTemplate& other) const { return source_ && source_ == other.source_; }
    // nullptr when the template is empty or its recipe fails: with the reason
    // in `error` when one is given, else logged.
    std::unique_ptr<SceneObject> Build(Engine& engine, std::string* error = nullptr) const;

private:
    std::string name_;
    std::shared_ptr<const Builder> builder_;
    const void* source_ = nullptr;
};

}  // namespace engine
