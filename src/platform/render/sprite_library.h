// SpriteLibrary: the pictures that interface images name (UiImage::sprite),
// as textures registered by name by the code that makes them (menus, level
// pictures, icons). An EngineService, made by Of() on first use; headless
// runs may fill it too (textures are plain data). The renderer draws an
// image whose sprite is not here as its colour alone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/engine.h"

namespace engine {

class Texture;

class SpriteLibrary final : public EngineService {
public:
    static SpriteLibrary& Of(Engine& engine);
    static SpriteLibrary& Get();

    // Adds or replaces the picture of that name; a null texture removes it.
    void Add(std::string name, std::shared_ptr<Texture> texture);
    // nullptr for an unknown (or empty) name.
    const std::shared_ptr<Texture>& Find(std::string_view name) const;
    std::size_t Count() const { return sprites_.size(); }

private:
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> sprites_;
};

}  // namespace engine
