/*
 * Keeps textures in a map by sprite name, inside a service that Of adds to the engine when
 * GetService finds none.
 */
#include "platform/render/sprite_library.h"

#include "platform/render/texture.h"

namespace engine {

SpriteLibrary& SpriteLibrary::Of(Engine& engine) {
    if (auto* s = engine.GetService<SpriteLibrary>()) return *s;
    return engine.AddService(std::make_unique<SpriteLibrary>());
}

SpriteLibrary& SpriteLibrary::Get() { return CachedService<SpriteLibrary>(); }

void SpriteLibrary::Add(std::string name, std::shared_ptr<Texture> texture) {
    if (!texture) {
        sprites_.erase(name);
        return;
    }
    sprites_[std::move(name)] = std::move(texture);
}

// The static null pointer gives a miss something lasting to refer to; a hit refers into the map,
// until Add removes that name.
const std::shared_ptr<Texture>& SpriteLibrary::Find(std::string_view name) const {
    static const std::shared_ptr<Texture> none;
    if (name.empty()) return none;
    auto it = sprites_.find(name);
    return it == sprites_.end() ? none : it->second;
}

}  // namespace engine
