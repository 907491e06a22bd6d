#include "platform/navigation/navigation_system.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/navigation/nav_mesh_store.h"
#include "platform/storage/data_paths.h"
#include "platform/scene/scene_manager.h"

namespace engine {

namespace {
constexpr const char* kSection = "navigation";
}

NavigationSystem::NavigationSystem(Engine& engine) : engine_(engine) {
    engine.Scenes().AllowSection(kSection);
    // The scene manager goes before the services when the engine ends, so
    // this subscription never outlives the system and needs no unsubscribe.
    engine.Scenes().SceneLoaded().Subscribe([this](const std::string&) { BuildForActiveScene(); });
}

NavigationSystem::~NavigationSystem() = default;

NavigationSystem& NavigationSystem::Of(Engine& engine) {
    if (auto* s = engine.GetService<NavigationSystem>()) return *s;
    return engine.AddService(std::make_unique<NavigationSystem>(engine));
}

NavigationSystem& NavigationSystem::Get() { return CachedService<NavigationSystem>(); }

bool NavigationSystem::BuildForActiveScene() {
    mesh_.reset();
    lastStored_ = lastShipped_ = false;
    const std::string& scene = engine_.Scenes().ActiveSceneName();
    std::string section = engine_.Scenes().ActiveSection(kSection);
    if (section.empty()) return false;
    NavMeshSettings settings;
    // Bad values are reported and keep their defaults; the mesh is still built.
    settings.ReadJson(section, "scene '" + scene + "'");
    if (!collector_) {
        LogWarning("scene '", scene, "': no navigation mesh, nothing hands over the level's geometry");
        return false;
    }
    scratch_.Clear();
    collector_(engine_, scratch_);
    std::string error;
    const std::uint64_t key = storeFolder_.empty() && shippedFolder_.empty() ? 0 : NavMeshKey(scratch_, settings);
    // A stored mesh at `path` under this key, else the reason in `why`. A
    // file that is there but damaged, unreadable or of another format is
    // refused with a warning naming it (it is built again and, for the
    // store, written over); a missing or stale one is the usual course.
    const auto load = [&](const char* which, const std::string& path, std::string& why) {
        std::vector<unsigned char> data;
        if (ReadStoredNavMesh(path, key, data, why)) {
            mesh_ = NavMesh::FromData(std::move(data), settings, &why);
            if (!mesh_) why = "damaged (" + why + ")";
        }
        if (!mesh_ && why != kNoStoredNavMesh && why != kStoredNavMeshIsStale)
            LogWarning("scene '", scene, "': the ", which, " navigation mesh ", path, " is refused: ", why,
                       "; it is built again");
        return mesh_ != nullptr;
    };
    std::string shippedWhy, storedWhy;
    if (!shippedFolder_.empty() &&
        load("shipped", (std::filesystem::path(shippedFolder_) / FileName(scene)).string(), shippedWhy)) {
        lastStored_ = lastShipped_ = true;
        return true;
    }
    if (!storeFolder_.empty()) {
        if (load("stored", StorePath(scene), storedWhy)) {
            lastStored_ = true;
            return true;
        }
        LogInfo("scene '", scene, "': building the navigation mesh (stored one: ", storedWhy,
                shippedFolder_.empty() ? "" : "; shipped one: ", shippedWhy, ")");
    }
    mesh_ = NavMesh::Build(scratch_, settings, &error);
    if (!mesh_) {
        LogError("scene '", scene, "': no navigation mesh: ", error);
        return false;
    }
    if (!storeFolder_.empty() && !WriteStoredNavMesh(StorePath(scene), key, mesh_->Data(), error) && !warnedStore_) {
        warnedStore_ = true;
        LogWarning("navigation meshes are not stored: ", error);
    }
    return true;
}

std::string NavigationSystem::FileName(const std::string& scene) {
    // A name never reaches outside the folder. Two names that come out the
    // same share a file, and the key tells their meshes apart.
    std::string file;
    for (char c : scene) file += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    return file + ".navmesh";
}

std::string NavigationSystem::StorePath(const std::string& scene) const {
    const std::filesystem::path folder(storeFolder_);
    return ((folder.is_absolute() ? folder : std::filesystem::path(DataDir()) / folder) / FileName(scene)).string();
}

bool NavigationSystem::Build(const NavMeshSource& source, const NavMeshSettings& settings) {
    std::string error;
    mesh_ = NavMesh::Build(source, settings, &error);
    if (!mesh_) LogError("navigation mesh: ", error);
    return mesh_ != nullptr;
}

NavPoint NavigationSystem::NearestPoint(const Vector3& position, float maxDistance) const {
    return mesh_ ? mesh_->NearestPoint(position, maxDistance) : NavPoint{};
}

bool NavigationSystem::ComputePath(const Vector3& from, const Vector3& to, NavPath& path) const {
    if (mesh_) return mesh_->ComputePath(from, to, path);
    path.Clear();
    return false;
}

}  // namespace engine
