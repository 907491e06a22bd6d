/*
 * Converts recordings between text and events, and plays the events back. The Append functions
 * write values as tokens without spaces, and the Read helpers turn them back exactly. Reader takes
 * the lines in order, checks each, and builds a ReplayFile in which every frame owns a range of
 * the event list; ApplyInput then sends one frame's range to the input layers, before that frame
 * is stepped. Writing and reading calls share the table kOps, so a change to a row changes both
 * sides together.
 */
#include "platform/replay/replay_file.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "platform/app/application.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_pointer.h"

namespace engine {
namespace {

// The line of each input call: its word and its fields, in order:
//   i the index, f the finger, x and y the values, b x as 0 / 1, n the name.
struct OpFormat {
    std::string_view word;
    std::string_view fields;
    int indexEnd;  // the index is in [indexBegin, indexEnd)
    // Zero suits most rows; keys start at 1, so index 0 is refused for them.
    int indexBegin = 0;
};

// A bound for the file's values only: how many touch controls are really enabled is checked when
// the event is played.
constexpr int kTouchPlaces = 1 << 16;

// Rows stand in the order of InputOp: AppendCall picks a row by the op's number, and CallLine
// turns the row's number back into the op. A row whose fields lack an i leaves indexEnd at 0,
// which is then not looked at. As an example, key 5 going down is written "key 5 1".
constexpr OpFormat kOps[] = {
    {"key", "ib", kKeyCodeCount, 1},
    {"mouse", "xy", 0},
    {"wheel", "y", 0},
    {"pad-axis", "ix", int(GamepadAxis::Count)},
    {"pad-button", "ib", int(GamepadButton::Count)},
    {"script-axis", "nx", 0},
    {"script-button", "nb", 0},
    {"release-all", "", 0},
    {"virtual-axis", "nx", 0},
    {"virtual-clear", "n", 0},
    {"virtual-button", "nb", 0},
    {"pointer-down", "xy", 0},
    {"pointer-move", "xy", 0},
    {"pointer-up", "xy", 0},
    {"touch-down", "ifxy", kTouchPlaces},
    {"touch-move", "ifxy", kTouchPlaces},
    {"touch-up", "if", kTouchPlaces},
    {"touch-release", "i", kTouchPlaces},
    {"touch-use", "b", 0},
    {"focus", "b", 0},
};
// Catches a missing or extra row, but not two rows in the wrong order.
static_assert(std::size(kOps) == std::size_t(InputOp::Count));

// Spaces separate tokens, newlines end records and % starts an escape, so none may stand in a text
// as itself. Bytes from 0x80 up pass unchanged, which keeps UTF-8 readable; the unsigned parameter
// matters, since as negative chars they would count as below a space.
bool IsEscaped(unsigned char c) { return c <= ' ' || c == '%' || c == 0x7f; }

// Takes both cases, though AppendText writes capitals; -1 marks any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reverse of AppendText: "a%20b" gives "a b". On failure `out` may hold the part read so far,
// so callers must not use it.
bool ReadText(std::string_view token, std::string& out) {
    out.clear();
    // A lone % stands for the empty text; it can't be mistaken for a percent sign, which is
    // written %25.
    if (token == "%") return true;
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            out.push_back(token[i]);
            continue;
        }
        // Both digits must lie inside the token: in "ab%2" the % is at 2 and the size is 4, so 2 +
        // 2 reaches the end and the escape is refused.
        if (i + 2 >= token.size()) return false;
        const int hi = HexDigit(token[i + 1]), lo = HexDigit(token[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(char(hi * 16 + lo));
        // Skips the two digits; the loop's own step passes the %.
        i += 2;
    }
    return true;
}

// Reads the value's 32 bits in hexadecimal: "3f800000" is 1.0 and "0" is 0. Any bit pattern is
// accepted, infinities and NaN included, so callers that can't take those must test for them.
bool ReadFloat(std::string_view token, float& out) {
    std::uint32_t bits = 0;
    if (token.empty() || token.size() > 8) return false;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), bits, 16);
    // The whole token must be used up; "3f8x" stops at the x and is refused.
    if (ec != std::errc{} || end != token.data() + token.size()) return false;
    out = std::bit_cast<float>(bits);
    return true;
}

// The whole token must be a decimal number that fits T: "12a", "+5" and an overflowing value fail,
// and so does a minus sign when T is unsigned.
template <class T> bool ReadInt(std::string_view token, T& out) {
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
    return ec == std::errc{} && end == token.data() + token.size() && !token.empty();
}

// 'text', quoted for a message (appends: GCC 12 warns wrongly on "'" + s).
std::string Quoted(std::string_view text) {
    std::string out = "'";
    out.append(text).push_back('\'');
    return out;
}

// Splits at spaces, with a run of them counting as one, so an empty value would vanish; that is
// why empty texts are written as %. The views point into `line` and live no longer than its text.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

}  // namespace

namespace replay_format {

void AppendText(std::string& out, std::string_view text) {
    if (text.empty()) {
        out.push_back('%');
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        // Unsigned, so that the two halves of the byte are indices from 0 to 15 into kHex.
        const auto u = static_cast<unsigned char>(c);
        if (!IsEscaped(u)) {
            out.push_back(c);
            continue;
        }
        // A newline, byte 0x0A, becomes %0A: the high half first, then the low half.
        out.push_back('%');
        out.push_back(kHex[u >> 4]);
        out.push_back(kHex[u & 15]);
    }
}

// Writes the bits rather than a decimal, so the replay gets the identical value, with no rounding;
// even -0 keeps its sign, as 80000000. Eight digits at most, so the buffer can't be too small and
// the error code is ignored.
void AppendFloat(std::string& out, float value) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::bit_cast<std::uint32_t>(value), 16);
    (void)ec;
    out.append(buf, end);
}

void AppendInt(std::string& out, long long value) {
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    out.append(buf, end);
}

// Writes the word and then the fields in the order of the op's row, without the newline, which the
// caller adds. A touch-down at place 0 with finger 3 at (1, 2) gives "touch-down 0 3 3f800000
// 40000000".
void AppendCall(std::string& out, const InputCall& call) {
    const OpFormat& f = kOps[std::size_t(call.op)];
    out.append(f.word);
    for (char field : f.fields) {
        out.push_back(' ');
        switch (field) {
            case 'i': AppendInt(out, call.index); break;
            case 'f': AppendInt(out, call.finger); break;
            case 'x': AppendFloat(out, call.x); break;
            case 'y': AppendFloat(out, call.y); break;
            // A switch travels in x; any value other than 0 counts as on.
            case 'b': out.push_back(call.x != 0 ? '1' : '0'); break;
            case 'n': AppendText(out, call.name); break;
        }
    }
}

}  // namespace replay_format

// ---- reading a recording ---------------------------------------------------

namespace {

using TokenList = std::vector<std::string_view>;

// The run's settings, each a word and its values, before any input. Each
// reader gives "" or why the values are refused.
struct SettingFormat {
    std::string_view word;
    // How many tokens must follow the word, which is not counted itself.
    std::size_t values;
    const char* usage;  // the message when the count is wrong; null: "'word' takes one value"
    // Called only once the count has been checked, so t[1] up to t[values] exist; t[0] is the
    // word.
    std::string (*read)(const TokenList& t, ReplaySettings& s);
};

// Found by word, so the rows may stand in any order. A repeated line replaces the earlier value,
// except for pref and script, which add to what is there.
const SettingFormat kSettings[] = {
    {"scene", 1, nullptr,
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         // An empty name is refused because Reader takes an empty scene as a sign that no scene
         // line has been read.
         return !ReadText(t[1], s.scene) || s.scene.empty() ? "a bad scene name" : "";
     }},
    {"seed", 1, nullptr,
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         return ReadInt(t[1], s.seed) ? "" : "the seed is a whole number from 0 to 2^64 - 1";
     }},
    {"quality", 1, nullptr,
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         // The top level comes from the running program, not from the file.
         if (ReadInt(t[1], s.quality) && s.quality >= 0 && s.quality < Application::QualityLevelCount()) return "";
         return "the quality is a level from 0 to " + std::to_string(Application::QualityLevelCount() - 1);
     }},
    {"autoplay", 1, nullptr,
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         if (t[1] != "0" && t[1] != "1") return "autoplay is 0 or 1";
         s.autoplay = t[1] == "1";
         return "";
     }},
    {"ads-fault", 1, nullptr,
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         return ReadText(t[1], s.adsFault) ? "" : "a bad advertisement fault name";
     }},
    {"system-language", 1, nullptr,
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         // What a locale's language part can be: two or three letters.
         const std::string_view code = t[1];
         if (code.size() < 2 || code.size() > 3 ||
             !std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
             return "the system language is a code of two or three small letters";
         s.systemLanguage = std::string(code);
         return "";
     }},
    {"pref", 3, "a preference is 'pref text KEY VALUE' or 'pref float KEY BITS'",
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         ReplayPreference p;
         if (t[1] != "text" && t[1] != "float") return "a preference is of kind 'text' or 'float'";
         p.isText = t[1] == "text";
         if (!ReadText(t[2], p.key) || p.key.empty()) return "a bad preference key";
         // The NaN test belongs to the float branch alone: everything after the colon is one
         // operand. An infinite value passes.
         if (p.isText ? !ReadText(t[3], p.text) : !ReadFloat(t[3], p.number) || std::isnan(p.number))
             return "a bad preference value";
         // Kept in file order, so if a key occurs twice, RestorePreferences sets the later value
         // last.
         s.preferences.push_back(std::move(p));
         return "";
     }},
    {"script", 1, nullptr,
     [](const TokenList& t, ReplaySettings& s) -> std::string {
         std::string line;
         if (!ReadText(t[1], line)) return "a bad %-escape in the script line";
         // Puts back the newline at which the recorder split the script, so a script without a
         // final newline comes back with one.
         s.script.append(line).push_back('\n');
         return "";
     }},
};

// Null tells the caller that the line is not a setting and must be input, a frame or the end.
const SettingFormat* FindSetting(std::string_view word) {
    for (const SettingFormat& f : kSettings)
        if (f.word == word) return &f;
    return nullptr;
}

}  // namespace

// Reads a recording line by line, in the order the file has them: the
// format's line, the build's, the run's settings, its input and frames, the
// end line, the summary. Each step gives "" or why its line is refused.
class ReplayFile::Reader {
public:
    explicit Reader(std::string_view label) : label_(label) {}

    // Stops at the first refused line and returns nothing of what was read before it. A recording
    // without an end line is accepted. The result is moved out at the end, so a Reader serves for
    // one text.
    std::optional<ReplayFile> Read(std::string_view text, std::string* error) {
        // A recording cut short (the game killed mid-write) may end inside a
        // line: every record ends with its newline, so that piece is dropped
        // and the recording plays up to its last whole frame.
        if (std::size_t lastNewline = text.rfind('\n'); lastNewline != std::string_view::npos)
            text = text.substr(0, lastNewline + 1);
        std::size_t pos = 0;
        // The second condition runs the loop once for an empty text, so that it is refused for its
        // missing first line.
        while (pos < text.size() || lineNumber_ == 0) {
            std::size_t next = text.find('\n', pos);
            if (next == std::string_view::npos) next = text.size();
            std::string_view line = text.substr(pos, next - pos);
            // Without a last newline this goes one past the size, which still ends the loop.
            pos = next + 1;
            ++lineNumber_;
            // Lets a file with CRLF line ends be read as well.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (std::string why = Line(line); !why.empty()) return Fail(why, error);
            // Tested before the next line is read: another build's lines may differ, and an error
            // about one of them would hide the real reason.
            if (!wrongBuild_.empty()) {
                if (error) *error = wrongBuild_;
                return std::nullopt;
            }
        }
        // Reached when the file stops after its first two lines, or holds only settings without a
        // scene.
        if (file_.settings_.scene.empty()) return Fail("the recording names no scene", error);
        return std::move(file_);
    }

private:
    // Builds a message in the form "label:12: reason", with lines counted from 1.
    std::optional<ReplayFile> Fail(const std::string& why, std::string* error) const {
        if (error) {
            *error = std::string(label_);
            error->append(":").append(std::to_string(lineNumber_)).append(": ").append(why);
        }
        return std::nullopt;
    }

    // Picks the reader for a line by where the file has got to, then by its first word. The first
    // two lines are recognised by position alone, so a blank line is skipped only from the third
    // on.
    std::string Line(std::string_view line) {
        if (lineNumber_ == 1) return FormatLine(line);
        const TokenList t = Tokens(line);
        if (lineNumber_ == 2) return VersionLine(t);
        if (t.empty()) return "";
        if (sawSummary_) return "nothing follows the summary line";
        // Once the end line has been accepted, only the summary may come, so this stands before
        // the tests for settings and input.
        if (file_.complete_) return SummaryLine(t);
        if (const SettingFormat* setting = FindSetting(t[0])) return SettingLine(*setting, t);
        // The scene line comes first of all, so it is known by now.
        if (file_.settings_.scene.empty()) return "the scene line comes before the recorded input";
        // Closes the settings: a setting line after this point is refused, because the run is
        // taken to have begun.
        inInput_ = true;
        if (t[0] == "frame") return FrameLine(t);
        if (t[0] == "end") return EndLine(t);
        if (t[0] == "screen") return ScreenLine(t);
        return CallLine(t);
    }

    static std::string FormatLine(std::string_view line) {
        // Compared whole, so trailing spaces are refused too.
        if (line == replay_format::kMagic) return "";
        return "not a gorvane recording (its first line is " + Quoted(replay_format::kMagic) + ")";
    }

    // The recording build: only the build that made a recording replays it
    // (refused with a message of its own, without a line).
    std::string VersionLine(const TokenList& t) {
        // The recorder writes the version without escapes; one with a space in it would give three
        // tokens here and be refused.
        if (t.size() != 2 || t[0] != "version") return "the second line is 'version' and the recording build";
        std::string& version = file_.settings_.version;
        version = std::string(t[1]);
        if (version != Application::Version())
            wrongBuild_ = std::string(label_) + " was recorded by gorvane " + version + "; this is gorvane " +
                          std::string(Application::Version()) + " (a recording replays only on the build that made it)";
        return "";
    }

    std::string SummaryLine(const TokenList& t) {
        if (t[0] != "summary" || t.size() > 2) return "only a summary line follows the end line";
        // A summary line with no value is accepted and leaves the summary empty.
        if (t.size() == 2 && !ReadText(t[1], file_.summary_)) return "a bad %-escape in the summary";
        sawSummary_ = true;
        return "";
    }

    // The run's settings come before its input.
    std::string SettingLine(const SettingFormat& f, const TokenList& t) {
        if (inInput_) return Quoted(f.word) + " belongs before the recorded input";
        // The count includes the word: a pref line needs 3 + 1 = 4 tokens.
        if (t.size() != f.values + 1) return f.usage ? f.usage : Quoted(f.word) + " takes one value";
        return f.read(t, file_.settings_);
    }

    // The input since the last frame line is played right before this frame.
    std::string FrameLine(const TokenList& t) {
        Frame f;
        // Any wait a window saw (a debugger's pause too): the engine caps it.
        if (t.size() != 2 || !ReadFloat(t[1], f.dt) || !std::isfinite(f.dt) || f.dt < 0)
            return "a frame line gives its frame time's bits (a finite time of 0 s or more)";
        // The range is half open. Three events, a frame, two events and a frame give the ranges 0
        // to 3 and 3 to 5; a frame with no input before it gets an empty range.
        f.firstEvent = pendingEvents_;
        f.endEvent = file_.events_.size();
        pendingEvents_ = f.endEvent;
        file_.frames_.push_back(f);
        return "";
    }

    std::string EndLine(const TokenList& t) {
        std::size_t frames = 0;
        if (t.size() != 2 || !ReadInt(t[1], frames)) return "the end line gives the number of frames";
        // Shows up frame lines lost from or added to the middle of a file, which would otherwise
        // replay as a different run.
        if (frames != file_.frames_.size())
            return "the end line counts " + std::to_string(frames) + " frames, the file holds " +
                   std::to_string(file_.frames_.size());
        // Events after the last frame line belong to no frame's range, so they are not played.
        file_.complete_ = true;
        return "";
    }

    std::string ScreenLine(const TokenList& t) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Screen;
        // The ranges are written as negated tests so that NaN, for which every comparison is
        // false, is refused as well.
        if (t.size() != 3 || !ReadFloat(t[1], e.x) || !ReadFloat(t[2], e.y) || !(e.x >= 1 && e.x <= 65536) ||
            !(e.y >= 1 && e.y <= 65536))
            return "a screen line gives the width and height bits (1 to 65536 px)";
        file_.events_.push_back(std::move(e));
        return "";
    }

    // One call into the input layers, its fields as kOps gives them.
    std::string CallLine(const TokenList& t) {
        const std::string_view word = t[0];
        std::size_t op = 0;
        while (op < std::size(kOps) && kOps[op].word != word) ++op;
        if (op == std::size(kOps)) return "unknown record " + Quoted(word);
        const OpFormat& f = kOps[op];
        ReplayEvent e;
        // The row found is the op's number, as the table's order promises.
        e.op = InputOp(op);
        // Checked before the loop, which reads one token for each field.
        if (t.size() != f.fields.size() + 1)
            return Quoted(word) + " takes " + std::to_string(f.fields.size()) + " values";
        for (std::size_t k = 0; k < f.fields.size(); ++k) {
            const std::string_view v = t[k + 1];
            bool ok = true;
            switch (f.fields[k]) {
                // The table's range keeps the later casts to key codes, pad axes and pad buttons
                // within their enums.
                case 'i': ok = ReadInt(v, e.index) && e.index >= f.indexBegin && e.index < f.indexEnd; break;
                // Any whole number that fits is a finger; it is just an identity that joins a
                // touch's down, move and up.
                case 'f': ok = ReadInt(v, e.finger); break;
                case 'x': ok = ReadFloat(v, e.x) && std::isfinite(e.x); break;
                case 'y': ok = ReadFloat(v, e.y) && std::isfinite(e.y); break;
                case 'b':
                    ok = v == "0" || v == "1";
                    // Stored in x as the recorder had it; Apply reads it back as x != 0.
                    e.x = v == "1" ? 1.0f : 0.0f;
                    break;
                case 'n': ok = ReadText(v, e.name); break;
            }
            if (!ok) return Quoted(word) + ": bad value " + Quoted(v);
        }
        file_.events_.push_back(std::move(e));
        return "";
    }

    // A view, so the caller's label must outlive the Reader.
    std::string_view label_;
    // Filled line by line, and handed out only when every line has been accepted.
    ReplayFile file_;
    std::size_t lineNumber_ = 0;
    // Both go from false to true once and stay there: the first shuts out settings, the second any
    // further record.
    bool inInput_ = false, sawSummary_ = false;
    std::size_t pendingEvents_ = 0;  // first event of the frame being gathered
    std::string wrongBuild_;         // the refusal of another build's recording
};

// The label appears in messages only. The Reader lives just for this call, so its view of the
// label is valid throughout.
std::optional<ReplayFile> ReplayFile::Parse(std::string_view text, std::string_view label, std::string* error) {
    return Reader(label).Read(text, error);
}

// Call this before stepping the same frame, and with `frame` below the number of frames, as the
// index is not checked. Events go out in recorded order, so a screen size takes effect before the
// pointer calls that followed it.
void ReplayFile::ApplyInput(std::size_t frame) const {
    const Frame& f = frames_[frame];
    for (std::size_t i = f.firstEvent; i < f.endEvent; ++i) Apply(events_[i]);
}

void ReplayFile::Apply(const ReplayEvent& e) {
    // A size is not an input call: it carries only x and y, and its op means nothing.
    if (e.kind == ReplayEvent::Kind::Screen) {
        UiScreen::SetSize({e.x, e.y});
        return;
    }
    InputManager& input = InputManager::Get();
    VirtualInput& virtualInput = VirtualInput::Get();
    // x and y serve several kinds of call: as a switch, as values, or together as a position.
    const bool on = e.x != 0;
    const Vector2 at(e.x, e.y);
    // Looks the control up anew for each event, because the enabled list may have changed since
    // the last one. Where the list is shorter than the index the result is null and the event is
    // dropped.
    auto touch = [&]() -> TouchControls* {
        const auto& list = TouchControls::Enabled();
        return std::size_t(e.index) < list.size() ? list[std::size_t(e.index)] : nullptr;
    };
    switch (e.op) {
        case InputOp::Key: input.ReportKey(KeyCode(e.index), on); break;
        case InputOp::MouseMotion: input.ReportMouseMotion(e.x, e.y); break;
        case InputOp::MouseWheel: input.ReportMouseWheel(e.y); break;
        case InputOp::PadAxis: input.ReportGamepadAxis(GamepadAxis(e.index), e.x); break;
        case InputOp::PadButton: input.ReportGamepadButton(GamepadButton(e.index), on); break;
        case InputOp::ScriptAxis: input.ScriptAxis(e.name, e.x); break;
        case InputOp::ScriptButton: input.ScriptButton(e.name, on); break;
        case InputOp::ReleaseAll: input.ReleaseAll(); break;
        case InputOp::VirtualAxis: virtualInput.SetVirtualAxis(e.name, e.x); break;
        case InputOp::ClearVirtualAxis: virtualInput.ClearVirtualAxis(e.name); break;
        case InputOp::VirtualButton: virtualInput.SetVirtualButton(e.name, on); break;
        case InputOp::PointerDown: UiPointer::Get().Down(at); break;
        case InputOp::PointerMove: UiPointer::Get().Move(at); break;
        case InputOp::PointerUp: UiPointer::Get().Up(at); break;
        case InputOp::TouchDown:
            if (TouchControls* t = touch()) t->FingerDown(e.finger, at);
            break;
        case InputOp::TouchMove:
            if (TouchControls* t = touch()) t->FingerMove(e.finger, at);
            break;
        case InputOp::TouchUp:
            if (TouchControls* t = touch()) t->FingerUp(e.finger);
            break;
        case InputOp::TouchRelease:
            if (TouchControls* t = touch()) t->ReleaseAll();
            break;
        case InputOp::TouchInUse: TouchControls::SetTouchInUse(on); break;
        case InputOp::Focus: Application::ReportFocus(on); break;
        // Not a call but the number of ops; CallLine refuses a word that reaches it.
        case InputOp::Count: break;
    }
}

}  // namespace engine
