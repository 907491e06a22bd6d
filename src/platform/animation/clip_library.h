// ClipLibrary: the animation clips of the run, by name. An EngineService
// made on first use; content code adds its clips at start-up, before the
// scenes that name them load, and the players look clips up when they play.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/animation/animation_clip.h"
#include "platform/scene/engine.h"

namespace engine {

class ClipLibrary final : public EngineService {
public:
    // The library of the running engine, and of a given one.
    static ClipLibrary& Get();
    static ClipLibrary& Of(Engine& engine);

    // Adds the clip under its name; a clip of the same name is replaced (a
    // player already playing the old one keeps it until it plays another).
    void Add(std::shared_ptr<const AnimationClip> clip);
    // nullptr when no clip has that name. Allocates nothing.
    std::shared_ptr<const AnimationClip> Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    std::size_t Size() const { return clips_.size(); }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>, NameHash, std::equal_to<>> clips_;
};

}  // namespace engine
