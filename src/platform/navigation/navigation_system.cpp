#include "platform/navigation/navigation_system.h"

#include <string>

#include "platform/core/log.h"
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
    mesh_ = NavMesh::Build(scratch_, settings, &error);
    if (!mesh_) {
        LogError("scene '", scene, "': no navigation mesh: ", error);
        return false;
    }
    return true;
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
