// NavigationSystem: the navigation mesh of the running scene and the queries
// on it. An EngineService, created by NavigationSystem::Of(engine) at start-up
// (before the first scene loads, so scene files may carry a "navigation"
// section) and owned by the engine. When a scene has loaded it builds the
// mesh: the agent settings from the scene's "navigation" section, the
// geometry from the geometry collector (the physics hands over its static
// colliders there). A scene without that section has no mesh.
#pragma once

#include <functional>
#include <memory>

#include "platform/navigation/nav_mesh.h"
#include "platform/scene/engine.h"

namespace engine {

class NavigationSystem final : public EngineService {
public:
    // Fills a source with the level's geometry (world space).
    using GeometryCollector = std::function<void(Engine&, NavMeshSource&)>;

    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    static NavigationSystem& Of(Engine& engine);
    // The system of the running engine (cached look-up).
    static NavigationSystem& Get();

    // Where the scene's geometry comes from; replaces any earlier collector.
    void SetGeometryCollector(GeometryCollector collector) { collector_ = std::move(collector); }
    // A folder to keep each scene's built mesh in ("" keeps none, the
    // default; a relative one is inside the data folder, found at each
    // load so a changed data folder counts): a scene whose geometry and settings have the key of its
    // stored mesh loads that instead of building; any other is built and
    // stored again. A folder that cannot be written costs one warning and
    // nothing else.
    void SetStoreFolder(std::string folder) { storeFolder_ = std::move(folder); }
    // A folder of meshes made when the game was built (read only, files
    // named as in the store), tried before the store: a level shipped with
    // its mesh loads it on the very first run. A shipped mesh whose key
    // differs (the level or the build changed since) is passed over for the
    // store, then a build. "" (the default) ships none.
    void SetShippedFolder(std::string folder) { shippedFolder_ = std::move(folder); }
    // How the last scene's mesh came: built, or loaded (from the shipped
    // folder or the store; LastMeshWasShipped tells the first).
    bool LastMeshWasStored() const { return lastStored_; }
    bool LastMeshWasShipped() const { return lastShipped_; }
    // The file a scene's mesh is kept in, inside a store or shipped folder:
    // the scene's name with anything but letters, digits and '-' as '_'.
    static std::string FileName(const std::string& scene);

    // What a scene load does: reads the active scene's "navigation" section
    // and builds from the collector's geometry. False (no mesh) when the
    // scene has no such section, there is no collector, or the build fails
    // (one log line says why).
    bool BuildForActiveScene();
    // Builds from explicit input (scenes made in code, tests, tools) and
    // replaces the current mesh. False, no mesh and one error line on failure.
    bool Build(const NavMeshSource& source, const NavMeshSettings& settings);
    void Clear() { mesh_.reset(); }

    // The current mesh; null when there is none.
    const NavMesh* Mesh() const { return mesh_.get(); }
    const std::shared_ptr<const NavMesh>& SharedMesh() const { return mesh_; }

    // The queries of the current mesh (see NavMesh); without a mesh nothing is
    // found and no path exists.
    NavPoint NearestPoint(const Vector3& position, float maxDistance) const;
    bool ComputePath(const Vector3& from, const Vector3& to, NavPath& path) const;

    void SceneUnloaded() override { Clear(); }

private:
    Engine& engine_;
    // The store's file of `scene`.
    std::string StorePath(const std::string& scene) const;

    GeometryCollector collector_;
    std::string storeFolder_, shippedFolder_;
    bool lastStored_ = false, lastShipped_ = false;
    bool warnedStore_ = false;
    std::shared_ptr<const NavMesh> mesh_;
    NavMeshSource scratch_;  // the collector's output, kept for its capacity
};

}  // namespace engine
