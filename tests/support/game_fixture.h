// A test fixture for game code: an Engine with every game-flow, menu and
// interface component registered, a private preference store in a fresh
// temporary folder, and the language store reset.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
    template <class T> T& Get(const char* path) {
        T* t = Find(path).GetComponent<T>();
        if (!t) ADD_FAILURE() << path << " has no such component";
        return *t;
    }
    void Frames(int n) { engine.Run(n, 1.0f / 60.0f); }

    std::filesystem::path dataDir;
    engine::Engine engine;
};
