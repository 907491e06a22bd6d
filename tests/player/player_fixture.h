// The controller test level loaded, with the player standing on the floor
// before the first frame, and the named input ready for scripted values.
#pragma once

#include <gtest/gtest.h>

#include "content/controller_test_level.h"
#include "platform/input/input_manager.h"
#include "platform/physics/capsule_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "player/player.h"

class PlayerFixture : public testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        controller_test_level::Register(engine, controller_test_level::Fitting::Bare);
        ASSERT_TRUE(engine.Scenes().Load("ControllerTest"));
        playerObject = engine.FindWithTag("Player");
        ASSERT_NE(playerObject, nullptr);
        player = playerObject->GetComponent<Kestrum::Player>();
        capsule = playerObject->GetComponent<engine::CapsuleController>();
        // Standing on the floor before the first frame, as after a spawn.
        capsule->Move({0, -0.01f, 0});
        ASSERT_TRUE(capsule->IsGrounded());
    }
    // Puts the player somewhere and lets it settle for a few frames.
    void PlaceAt(engine::Vector3 p, int frames = 10) {
        player->TeleportTo(p + engine::Vector3(0, 0.05f, 0), true);
        engine.Run(frames, kDt);
    }
    engine::Vector3 Position() const { return playerObject->GetTransform().Position(); }
    void Hold(const char* axis, float v) { input.ScriptAxis(axis, v); }
    void Press(const char* button, bool held) { input.ScriptButton(button, held); }

    engine::Engine engine;
    engine::InputManager& input = engine::InputManager::Of(engine);
    engine::SceneObject* playerObject = nullptr;
    Kestrum::Player* player = nullptr;
    engine::CapsuleController* capsule = nullptr;
};
