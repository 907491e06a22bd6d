/*
 * Turns a material description into a shared Material, found by a text key in a cache of weak
 * pointers, so the cache itself keeps no material alive.
 */
#include "platform/render/material.h"

#include <iomanip>
#include <sstream>
#include <unordered_map>

#include "platform/core/log.h"

namespace engine {

std::shared_ptr<Material> MaterialDescription::Build() const {
    static std::unordered_map<std::string, std::weak_ptr<Material>> cache;
    std::ostringstream key;
    // Nine significant digits tell different floats apart. The separator keeps name "ab" with
    // texture "c" distinct from "a" with "bc".
    key << std::setprecision(9) << name << '\x1f' << texture;
    for (float f : {colour.r, colour.g, colour.b, colour.a, textureScale.x, textureScale.y, textureOffset.x,
                    textureOffset.y, emission.r, emission.g, emission.b})
        key << '\x1f' << f;
    std::string k = key.str();
    if (auto it = cache.find(k); it != cache.end())
        if (auto alive = it->second.lock()) return alive;

    auto m = std::make_shared<Material>();
    m->name = name;
    m->colour = colour;
    m->textureScale = textureScale;
    m->textureOffset = textureOffset;
    m->emission = emission;
    if (!texture.empty()) {
        m->mainTexture = Texture::Named(texture);
        if (!m->mainTexture) LogWarning("material '", name, "': no built-in texture named '", texture, "'");
    }
    // Also overwrites the entry of a material that has since expired.
    cache[k] = m;
    return m;
}

}  // namespace engine
