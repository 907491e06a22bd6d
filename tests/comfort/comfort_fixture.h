// A fixture for the comfort options: the game's own set-up on a private
// preference store in a fresh folder, so that a second engine made in the
// same test reads what the first one stored (a restart).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/scene/engine.h"

class ComfortFixture : public testing::Test {
protected:
    ComfortFixture();
    ~ComfortFixture() override;

    // The running engine, set up as the game sets itself up.
    engine::Engine& Game() { return *engine_; }
    // Ends this engine and starts another on the same store, as a second
    // run of the game does.
    void Restart();
    // Loads a gameplay level and lets it start.
    void LoadLevel(const char* name = "The Lobby");
    // An object of the gameplay interface (panels may be inactive).
    engine::SceneObject* Interface(const char* path);
    void Frames(int n) { engine_->Run(n, 1.0f / 60.0f); }

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Engine> engine_;
};
