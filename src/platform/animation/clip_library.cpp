/*
 * Keeps shared clips in a map keyed by their own names, inside an engine service; a null clip is
 * ignored on adding.
 */
#include "platform/animation/clip_library.h"

#include <utility>

namespace engine {

ClipLibrary& ClipLibrary::Get() { return CachedService<ClipLibrary>(); }

ClipLibrary& ClipLibrary::Of(Engine& engine) {
    if (auto* library = engine.GetService<ClipLibrary>()) return *library;
    return engine.AddService(std::make_unique<ClipLibrary>());
}

void ClipLibrary::Add(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    // Copied out first, because the next line moves the clip pointer away.
    std::string name = clip->Name();
    clips_.insert_or_assign(std::move(name), std::move(clip));
}

std::shared_ptr<const AnimationClip> ClipLibrary::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

}  // namespace engine
