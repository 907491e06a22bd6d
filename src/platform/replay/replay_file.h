// ReplayFile: a recorded run read back. A recording (InputRecorder writes
// it) is text, one record a line, tokens separated by one space:
//
//   gorvane-replay 1              the format
//   version 0.1.0                 the build that recorded it
//   scene The%20Lobby             the run's settings (see ReplaySettings)
//   seed 1
//   quality 1
//   autoplay 0
//   ads-fault none
//   system-language en
//   pref text Difficulty Normal   stored preferences at launch
//   pref float Sensitivity 3f800000
//   script 0.0%20axis%20Vertical%201    each line of the input script
//   screen 44a00000 44340000      then the input, in the order it came:
//   key 119 1                     calls into the input layers between frames
//   frame 3c888889                ... and one line per frame, its frame time
//   end 600                       the number of frames
//   summary player%20at%20...     the state the run ended in
//
// Floats are the hexadecimal bits of their IEEE 754 single (exact, also
// for -0 and the infinities). Texts are percent-escaped: '%', space,
// control bytes and DEL as %XX, the empty text as a lone '%'. The input
// before a frame line is played right before that frame's step. Input
// made during a step (an input script's due events, touch controls writing
// their axes in a frame step) is not in the file: the replay re-creates it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input_tap.h"

namespace engine {

class Engine;

struct ReplayPreference {
    std::string key;
    bool isText = true;
    std::string text;
    float number = 0;
};

// What a run starts from besides its input.
struct ReplaySettings {
    std::string version;  // the recording build (Application::Version())
    std::string scene;
    std::uint64_t seed = 1;
    int quality = 0;      // the graphics quality level the run played at
    bool autoplay = false;
    std::string adsFault = "none";
    // The system's language code ("pt"): a game with no stored language
    // starts in it. The recorder writes this process's own.
    std::string systemLanguage = "en";
    std::vector<ReplayPreference> preferences;
    std::string script;   // the input script's text, "" for none
};

// One recorded call into the input layers (as InputCall, owning its name),
// or a change of the interface's screen size (x, y: px).
struct ReplayEvent {
    enum class Kind : std::uint8_t { Input, Screen };
    Kind kind = Kind::Input;
    InputOp op = InputOp::Key;
    int index = 0;
    float x = 0, y = 0;
    std::int64_t finger = 0;
    std::string name;
};

// Writes and reads the tokens of the format (shared with the recorder).
namespace replay_format {
constexpr std::string_view kMagic = "gorvane-replay 1";
void AppendText(std::string& out, std::string_view text);
void AppendFloat(std::string& out, float value);
void AppendInt(std::string& out, long long value);
// The line of one input call ("key 119 1"), without its newline.
void AppendCall(std::string& out, const InputCall& call);
}  // namespace replay_format

class ReplayFile {
public:
    // nullopt with "LABEL:LINE: reason" in `error` on the first bad line. A
    // file of another build is refused: "LABEL was recorded by gorvane X;
    // this is gorvane Y".
    static std::optional<ReplayFile> Parse(std::string_view text, std::string_view label, std::string* error);

    const ReplaySettings& Settings() const { return settings_; }
    std::size_t FrameCount() const { return frames_.size(); }
    float FrameTime(std::size_t frame) const { return frames_[frame].dt; }
    // Whether the file ends as a finished run does (its end line); a file
    // cut short by a crash plays up to its last whole frame.
    bool Complete() const { return complete_; }
    // The state the recorded run ended in ("" when cut short).
    const std::string& Summary() const { return summary_; }

    // Plays the recorded input of `frame` into the current engine's input
    // layers (call right before that frame's step).
    void ApplyInput(std::size_t frame) const;
    // Applies one recorded event to the current engine.
    static void Apply(const ReplayEvent& e);

private:
    class Reader;  // the steps of Parse
    struct Frame {
        float dt = 0;
        std::size_t firstEvent = 0, endEvent = 0;
    };
    ReplaySettings settings_;
    std::vector<ReplayEvent> events_;
    std::vector<Frame> frames_;
    bool complete_ = false;
    std::string summary_;
};

}  // namespace engine
