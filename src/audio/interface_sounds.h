// The sounds of the player's own actions and of the interface, made by the
// program: a pick-up chime, a healing rise, a hurt thud, a button click.
// Installed in the audio service's clip library by the game's set-up; the
// pick-ups, the life controller and every button play them through Play.
#pragma once

#include <string_view>

namespace engine {
class AudioSource;
class AudioSystem;
}  // namespace engine

namespace interface_sounds {

inline constexpr const char* kPickUp = "PickUp";
inline constexpr const char* kHeal = "Heal";
inline constexpr const char* kHurt = "Hurt";
inline constexpr const char* kClick = "InterfaceClick";

// Adds (or replaces) the clips above in `audio`'s library.
void AddInterfaceSounds(engine::AudioSystem& audio);

// AddInterfaceSounds, and every usable button's click plays kClick.
void Install(engine::AudioSystem& audio);

// Plays the library clip `name` once, heard the same everywhere, through the
// "Interface" mixer group (kClick) or "Effects" (the rest). Nothing without a
// running engine, its audio service or a clip of that name, so code and tests
// that never installed the sounds stay silent.
void Play(std::string_view name);

// Plays `source` when it has a clip, else Play(fallback): the levels built in
// code give their pick-ups and the life controller sources without clips.
void PlaySourceOr(engine::AudioSource* source, std::string_view fallback);

}  // namespace interface_sounds
