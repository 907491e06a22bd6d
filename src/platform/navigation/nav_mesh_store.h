// Built navigation meshes kept on disk, so that a level whose geometry has
// not changed loads its mesh instead of building it again (a build is tens
// of milliseconds, a load well under one). A stored mesh is the mesh's bytes
// (its packed Detour tiles) behind a small header: the key of what it was
// built from and a checksum of the bytes. A file whose key differs, or which
// is damaged or from another format, is refused and the mesh is built again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/navigation/nav_mesh_settings.h"
#include "platform/navigation/nav_mesh_source.h"

namespace engine {

// A 64-bit hash of everything a build reads: the source's surfaces, solids
// and seeds, the settings, and the version of the build itself.
std::uint64_t NavMeshKey(const NavMeshSource& source, const NavMeshSettings& settings);

// The reasons a stored mesh is passed over that are not damage: there is
// none yet, or the level or its settings changed since it was stored.
inline constexpr const char* kNoStoredNavMesh = "no stored mesh";
inline constexpr const char* kStoredNavMeshIsStale = "built from other geometry or settings";

// Reads the mesh stored at `path` for `key` into `data`. False with a reason
// in `why` when there is no file, the key differs, or the file is not a
// regular one, cannot be read, is of another format or is damaged. Never
// blocks on a special file (a pipe put where the mesh should be).
bool ReadStoredNavMesh(const std::string& path, std::uint64_t key, std::vector<unsigned char>& data, std::string& why);
// The same for a whole file's bytes already in memory.
bool ParseStoredNavMesh(const unsigned char* bytes, std::size_t size, std::uint64_t key,
                        std::vector<unsigned char>& data, std::string& why);
// The key a stored mesh's header names (false: too short for a header).
bool StoredNavMeshKey(const unsigned char* bytes, std::size_t size, std::uint64_t& key);
// Stores `data` at `path` under `key` (written beside and renamed into
// place, so a reader never sees half a file). False with a reason in `error`.
bool WriteStoredNavMesh(const std::string& path, std::uint64_t key, const std::vector<unsigned char>& data,
                        std::string& error);

}  // namespace engine
