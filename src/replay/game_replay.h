// Playing a recording back into a fresh engine: the recorded advertisement
// fault, preferences and seed, the game's set-up, the recorded quality,
// scene and input script, then each frame's input and step as recorded.
// The recorded system language goes into this process's environment.
#pragma once

#include <string>

namespace engine {
class Engine;
class ReplayFile;
}  // namespace engine

// The recorded preferences go into the shared preference store: give the
// replay a scratch one. False with the reason when the run cannot start.
bool StartReplay(engine::Engine& engine, const engine::ReplayFile& file, std::string* error);
void PlayReplay(engine::Engine& engine, const engine::ReplayFile& file);
