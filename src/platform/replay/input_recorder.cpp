/*
 * Turns a run into text lines, gathered in one buffer and moved to the file in blocks. Begin
 * writes the settings and the starting state, then makes the recorder the InputTap's sink; from
 * there Heard adds a line for each input call and Step adds a line for each frame. The order of
 * lines carries the meaning: input stands before the line of the frame that consumes it. End
 * closes the recording with the frame count, which the reader checks.
 */
#include "platform/replay/input_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/app/application.h"
#include "platform/scene/engine.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/touch_controls.h"

namespace engine {
namespace {

// The size is checked after lines are appended, so flushing at 48 KiB leaves 16 KiB of the
// reserved space for what comes before the next check.
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::size_t kFlushBytes = 48 * 1024;
// Counted in frames, not in time: one second at 60 frames a second, two at 30.
constexpr std::size_t kFlushFrames = 60;

}  // namespace

std::unique_ptr<InputRecorder> InputRecorder::Open(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<InputRecorder>(new InputRecorder(f));
}

InputRecorder::InputRecorder() { buffer_.reserve(kBufferBytes); }

InputRecorder::InputRecorder(std::FILE* file) : file_(file) { buffer_.reserve(kBufferBytes); }

InputRecorder::~InputRecorder() {
    // The sink is cleared only while it is still this recorder, so one installed since then stays.
    if (InputTap::Sink() == this) InputTap::SetSink(nullptr);
    // A run that never reached End keeps what it recorded, without an end.
    Flush();
    if (file_) std::fclose(file_);
}

void InputRecorder::Begin(const ReplaySettings& s) {
    using namespace replay_format;
    std::string& o = buffer_;
    o.append(kMagic).append("\nversion ").append(Application::Version());
    o.append("\nscene ");
    AppendText(o, s.scene);
    o.append("\nseed ").append(std::to_string(s.seed));
    o.append("\nquality ");
    AppendInt(o, s.quality);
    o.append("\nautoplay ").append(s.autoplay ? "1" : "0");
    o.append("\nads-fault ");
    AppendText(o, s.adsFault);
    o.append("\nsystem-language ");
    AppendText(o, Application::SystemLanguage().code);
    for (const ReplayPreference& p : s.preferences) {
        o.append(p.isText ? "\npref text " : "\npref float ");
        AppendText(o, p.key);
        o.push_back(' ');
        if (p.isText) AppendText(o, p.text);
        else AppendFloat(o, p.number);
    }
    // One record for each script line: "a\nb" and "a\nb\n" both give two, and an empty line in the
    // middle is kept as an escaped empty text.
    for (std::size_t at = 0; at < s.script.size();) {
        std::size_t end = s.script.find('\n', at);
        if (end == std::string::npos) end = s.script.size();
        o.append("\nscript ");
        AppendText(o, std::string_view(s.script).substr(at, end - at));
        at = end + 1;
    }
    // Ends the last setting; the records from here on end with their own newline.
    o.push_back('\n');
    NoteScreen();
    Heard({InputOp::TouchInUse, 0, TouchControls::TouchInUse() ? 1.0f : 0.0f});
    Heard({InputOp::Focus, 0, Application::HasFocus() ? 1.0f : 0.0f});
    listening_ = true;
    InputTap::SetSink(this);
}

void InputRecorder::NoteScreen() {
    const Vector2 size = UiScreen::Size();
    // Only changes are written. screen_ starts at zero, so the first real size is written too.
    if (size == screen_) return;
    screen_ = size;
    buffer_.append("screen ");
    replay_format::AppendFloat(buffer_, size.x);
    buffer_.push_back(' ');
    replay_format::AppendFloat(buffer_, size.y);
    buffer_.push_back('\n');
}

void InputRecorder::Heard(const InputCall& call) {
    // The window sets the interface's size as its events arrive: a pointer
    // lands where the interface was laid out at that moment.
    NoteScreen();
    replay_format::AppendCall(buffer_, call);
    buffer_.push_back('\n');
    if (file_ && buffer_.size() >= kFlushBytes) Flush();
}

void InputRecorder::Step(Engine& engine, float dt) {
    NoteScreen();
    // Where this frame's line starts, for the rotation below. A flush before that would empty the
    // buffer and make the offset wrong.
    const std::size_t frameLine = buffer_.size();
    buffer_.append("frame ");
    replay_format::AppendFloat(buffer_, dt);
    buffer_.push_back('\n');
    ++frames_;
    // What the step does to the input layers, the replay's step does too.
    if (listening_) InputTap::SetSink(nullptr);
    engine.Step(dt);
    if (listening_) InputTap::SetSink(this);
    // The renderer sets the interface's size at the step's start, before
    // anything reads it: the replay must have it before that step too.
    if (UiScreen::Size() != screen_) {
        std::string& b = buffer_;
        const std::size_t end = b.size();
        NoteScreen();
        // Swaps the two lines in place: with the frame line at bytes 100 to 114 and the screen
        // line at 114 to 139, the screen line ends up at 100 and the frame line at 125.
        std::rotate(b.begin() + std::ptrdiff_t(frameLine), b.begin() + std::ptrdiff_t(end), b.end());
    }
    if (file_ && (frames_ % kFlushFrames == 0 || buffer_.size() >= kFlushBytes)) Flush();
}

bool InputRecorder::End(std::string_view summary, std::string* error) {
    if (InputTap::Sink() == this) InputTap::SetSink(nullptr);
    // Without this a later Step would install the sink again.
    listening_ = false;
    buffer_.append("end ").append(std::to_string(frames_)).append("\nsummary ");
    replay_format::AppendText(buffer_, summary);
    buffer_.push_back('\n');
    Flush();
    if (failed_ && error) *error = std::string("cannot write the recording: ") + std::strerror(errno);
    return !failed_;
}

void InputRecorder::Flush() {
    // Without a file nothing is cleared, which is how a memory recording stays whole for Text().
    if (!file_ || buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() || std::fflush(file_) != 0)
        failed_ = true;
    // Emptied after a failed write too, so the buffer does not keep growing; failed_ remembers the
    // loss for End.
    buffer_.clear();
}

std::vector<ReplayPreference> CapturePreferences() {
    std::vector<ReplayPreference> out;
    PreferenceStore& store = PreferenceStore::Shared();
    for (const std::string& key : store.Keys()) {
        ReplayPreference p;
        p.key = key;
        p.text = store.GetString(key);
        // A text key reads 0 as a float and a float key "" as a text.
        p.isText = !p.text.empty() || store.GetFloat(key) == 0.0f;
        // Reached with an empty text and a float other than 0, such as 0.5.
        if (!p.isText) p.number = store.GetFloat(key);
        out.push_back(std::move(p));
    }
    return out;
}

// Sets the listed keys only; other keys in the store keep their values.
void RestorePreferences(const std::vector<ReplayPreference>& preferences) {
    PreferenceStore& store = PreferenceStore::Shared();
    for (const ReplayPreference& p : preferences) {
        if (p.isText) store.SetString(p.key, p.text);
        else store.SetFloat(p.key, p.number);
    }
}

}  // namespace engine
