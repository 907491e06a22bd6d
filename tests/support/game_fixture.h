// A test fixture for game code: an Engine with every game-flow, menu and
// interface component registered, a private preference store in a fresh
// temporary folder, and the language store reset.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/scene/engine.h"

class GameFixture : public testing::Test {
protected:
    GameFixture();
    ~GameFixture() override;

    // Loads a scene from JSON text at once; fails the test when it does not load.
    void LoadScene(const char* name, const char* json);
    // Registers a scene made from JSON text under `name` for later loads.
    void RegisterScene(const std::string& name, std::string json);
    engine::SceneObject& Find(const char* path);
    // The component T of the object at `path`. A missing object or component
    // fails the running test and ends it (GoogleTest reports the exception),
    // where a null reference would crash the whole test binary.
    template <class T> T& Get(const char* path) {
        T* t = Find(path).GetComponent<T>();
        if (!t) throw MissingComponent(std::string(path) + " has no such component");
        return *t;
    }
    struct MissingComponent : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    void Frames(int n) { engine.Run(n, 1.0f / 60.0f); }

    std::filesystem::path dataDir;
    engine::Engine engine;
};
