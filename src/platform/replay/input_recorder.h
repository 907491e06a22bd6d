// InputRecorder: writes a recording of a run (the format: replay_file.h).
// It listens at the input layers' entry points (InputTap) between frames and
// steps the engine itself, so that it knows each frame's time and hears
// nothing that the step makes. Lines gather in a buffer that goes to the
// file every second of frames and at the end: a crash loses at most that
// second, and a frame costs no allocation.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input_tap.h"
#include "platform/replay/replay_file.h"

namespace engine {

class Engine;

class InputRecorder final : public InputSink {
public:
    // Records into the file at `path` (created, or emptied); nullptr with
    // the reason in `error` when it cannot be opened.
    static std::unique_ptr<InputRecorder> Open(const std::string& path, std::string* error);
    // Records into memory only: Text() holds the recording.
    InputRecorder();
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Writes the settings (the version is this build's) and the
    // interface's state (screen size, touch in use), then listens.
    void Begin(const ReplaySettings& settings);
    // One frame: its time goes to the recording, then `engine` steps.
    void Step(Engine& engine, float dt);
    // Writes the end with the run's final state and stops listening; false
    // with the reason when the file could not be written.
    bool End(std::string_view summary, std::string* error = nullptr);

    std::size_t Frames() const { return frames_; }
    // The recording so far (memory recordings only).
    const std::string& Text() const { return buffer_; }

    void Heard(const InputCall& call) override;

private:
    explicit InputRecorder(std::FILE* file);
    void NoteScreen();
    void Flush();

    std::FILE* file_ = nullptr;
    std::string buffer_;
    std::size_t frames_ = 0;
    Vector2 screen_{0.0f};
    bool listening_ = false;
    bool failed_ = false;
};

// Every preference the game's store holds (difficulty, look, bindings,
// unlocked levels: many change how a run plays), and putting them back.
std::vector<ReplayPreference> CapturePreferences();
void RestorePreferences(const std::vector<ReplayPreference>& preferences);

}  // namespace engine
