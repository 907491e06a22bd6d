// VirtualInput: the input layer the Player reads. It answers named axes and
// buttons from the engine's named input (InputManager) merged with virtual
// ones that on-screen touch controls set (a move stick writes "Horizontal"
// and "Vertical", a touch button presses "Jump"), and it holds the cursor's
// lock and visibility, which the window applies. An EngineService; virtual
// button edges are committed at each frame's start like the device ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/button_edge.h"
#include "platform/scene/engine.h"

namespace engine {

class VirtualInput final : public EngineService {
public:
    static VirtualInput& Get();
    static VirtualInput& Of(Engine& engine);

    // A virtual axis, while set, replaces the named axis (smoothed and raw).
    void SetVirtualAxis(std::string_view name, float value);
    void ClearVirtualAxis(std::string_view name);
    // A virtual button adds to the named button.
    void SetVirtualButton(std::string_view name, bool held);

    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // Cursor: locked to the window's centre (relative mouse motion) and/or
    // hidden. Applied by the window every frame.
    bool CursorLocked() const { return cursorLocked_; }
    bool CursorVisible() const { return cursorVisible_; }
    void SetCursorLocked(bool locked) { cursorLocked_ = locked; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

    // The game is paused behind a panel or an advertisement: nothing in the
    // world reacts to gameplay buttons then (the interface still does).
    // Kept by the game's pause; a scene change clears it.
    bool GamePaused() const { return gamePaused_; }
    void SetGamePaused(bool paused) { gamePaused_ = paused; }

    void FrameBegin() override;
    // A new scene starts with the cursor free and the game running: a scene
    // with a player locks the cursor again in its first look step, one
    // without (the menu, the splash) keeps the pointer for its interface.
    void SceneUnloaded() override;

private:
    struct Axis {
        std::string name;
        float value = 0;
        bool set = false;
    };
    struct Button {
        std::string name;
        ButtonEdges edges;
    };
    const Axis* FindAxis(std::string_view name) const;
    const Button* FindButton(std::string_view name) const;

    std::vector<Axis> axes_;
    std::vector<Button> buttons_;
    bool cursorLocked_ = false;
    bool cursorVisible_ = true;
    bool gamePaused_ = false;
};

}  // namespace engine
