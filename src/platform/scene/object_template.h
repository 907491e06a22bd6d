// ObjectTemplate: a recipe for a tree of scene objects that can be created
// many times (a pick-up, a crate, a plane). Scene files declare templates
// under "templates"; code can make them from a builder function. Copies share
// the recipe. An empty template builds nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Engine;
class SceneObject;

class ObjectTemplate {
public:
    // Builds the objects outside the world; the Engine places them.
    using Builder = std::function<std::unique_ptr<SceneObject>(Engine&)>;

    ObjectTemplate() = default;
    ObjectTemplate(std::string name, Builder builder)
        : name_(std::move(name)), builder_(std::make_shared<const Builder>(std::move(builder))) {}

    const std::string& Name() const { return name_; }
    bool Valid() const { return builder_ != nullptr; }
    // nullptr when the template is empty or its recipe fails (logged).
    std::unique_ptr<SceneObject> Build(Engine& engine) const;

private:
    std::string name_;
    std::shared_ptr<const Builder> builder_;
};

}  // namespace engine
