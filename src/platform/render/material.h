// Material: how a surface looks (colour, main texture, emission). Shared
// through std::shared_ptr by every renderer that uses it, so changing a
// material changes every surface drawn with it; other systems (footsteps)
// look materials up by name. Plain data; the renderer reads it every frame.
#pragma once

#include <memory>
#include <string>

#include "platform/render/colour.h"
#include "platform/render/texture.h"

namespace engine {

class Material {
public:
    std::string name;
    // Multiplies the texture. An alpha below 1 draws the surface
    // translucent, after every opaque surface.
    Colour colour{1, 1, 1, 1};
    std::shared_ptr<Texture> mainTexture;  // nullptr: the plain colour
    // Texture coordinates are mesh uv * textureScale + textureOffset.
    Vector2 textureScale{1, 1};
    Vector2 textureOffset{0, 0};
    // Light the surface gives off itself (rgb): added after lighting, so it
    // shows in the dark; fog still covers it with distance.
    Colour emission{0, 0, 0, 1};

    bool Translucent() const { return colour.a < 0.999f; }
};

// A material as a scene file writes it, inside a MeshRenderer:
//   "material": {"name": "Carpet", "colour": "#8a7f6a", "texture": "grime",
//                "textureScale": [4, 4], "emission": [0, 0, 0]}
// Every field is optional. "texture" names a built-in texture
// (Texture::Named: white, checker, noise, grime, stripes, tiles, panels).
struct MaterialDescription {
    std::string name;
    Colour colour{1, 1, 1, 1};
    std::string texture;
    Vector2 textureScale{1, 1};
    Vector2 textureOffset{0, 0};
    Colour emission{0, 0, 0, 1};

    template <class V> void describe(V& v) {
        v.field("name", name);
        v.field("colour", colour);
        v.field("texture", texture);
        v.field("textureScale", textureScale);
        v.field("textureOffset", textureOffset);
        v.field("emission", emission);
    }

    // The shared material of this description: equal descriptions give the
    // same Material object while anyone holds it (so scenes batch well and a
    // change to one is seen by all). An unknown texture name logs one
    // warning and gives a plain-colour material.
    std::shared_ptr<Material> Build() const;
};

}  // namespace engine
