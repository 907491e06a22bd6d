/*
 * Turns the argument list into an Options value by looking each argument up in one constant table
 * and calling the function that its row holds. Those functions share one contract: store the value
 * and return an empty string, or return the text of a refusal, which ends the parse. The usage
 * text and the Markdown table are built from the same rows, so a changed row shows in both.
 * Nothing reaches process-wide settings until ApplyOptions is called with the finished options.
 */
#include "platform/app/command_line.h"

#include <algorithm>
#include <charconv>

#include "platform/app/application.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"

namespace engine {
namespace {

using Outcome = CommandLine::Outcome;

// The usage text's meanings start in this column.
constexpr std::size_t kMeaningColumn = 22;

// Succeeds only when the digits fill the whole text: "12x" stops at the x and fails, as do an
// empty text, a leading '+' and a number too large for long long.
bool ParseNumber(std::string_view text, long long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

// Options that only set a flag or keep their text.
template <bool Options::*Flag>
std::string SetFlag(Options& o, std::string_view, std::string_view) {
    o.*Flag = true;
    return {};
}
template <std::string Options::*Text>
std::string KeepText(Options& o, std::string_view, std::string_view v) {
    o.*Text = std::string(v);
    return {};
}

std::string TakeFrames(Options& o, std::string_view, std::string_view v) {
    long long n = 0;
    if (!ParseNumber(v, n) || n < 0) return "--frames needs a whole number >= 0, not " + Quoted(v);
    o.frames = n;
    return {};
}

// Serves both --width and --height and tells them apart by name, so any name other than "--width"
// sets the height.
std::string TakeWindowSize(Options& o, std::string_view name, std::string_view v) {
    long long n = 0;
    if (!ParseNumber(v, n) || n < 64 || n > 16384)
        return std::string(name) + " needs a number of pixels from 64 to 16384, not " + Quoted(v);
    (name == "--width" ? o.width : o.height) = n;
    // Set even when the size equals the default, so --width 1280 still counts as a choice made on
    // the command line.
    o.windowGiven = true;
    return {};
}

std::string TakeFullscreen(Options& o, std::string_view, std::string_view) {
    o.fullscreen = true;
    o.windowGiven = true;
    return {};
}

std::string TakeQuality(Options& o, std::string_view, std::string_view v) {
    long long n = 0;
    if (!ParseNumber(v, n) || n < 0 || n >= Application::QualityLevelCount())
        return "--quality needs 0, 1 or 2, not " + Quoted(v);
    o.quality = n;
    return {};
}

std::string TakeSeed(Options& o, std::string_view, std::string_view v) {
    long long n = 0;
    if (!ParseNumber(v, n)) return "--seed needs a whole number, not " + Quoted(v);
    // A negative seed is accepted and wraps modulo 2^64: -1 becomes 18446744073709551615.
    o.seed = static_cast<unsigned long long>(n);
    o.seedGiven = true;
    return {};
}

std::string TakeAdsFault(Options& o, std::string_view, std::string_view v) {
    o.adsFault = ads::ParseFault(v);
    if (!o.adsFault) return "--ads-fault takes one of: " + std::string(ads::FaultNames());
    return {};
}

// Row order is the order of the usage text and the Markdown table. A row may leave its function
// null only if its outcome is not Run, since the parser returns on such a row before it would call
// the function.
constexpr OptionInfo kOptions[] = {
    {"--headless", "", "run without a window, at a fixed frame time of 1/60 s", SetFlag<&Options::headless>},
    {"--scene", "NAME", "the scene to open (default Startup: the splash, then the menu)", KeepText<&Options::scene>},
    {"--frames", "N", "run N frames, then exit (headless runs need it)", TakeFrames},
    {"--screenshot", "FILE", "write frame N (of --frames N) as a PNG file, then exit", KeepText<&Options::screenshot>},
    {"--width", "W", "window width (default 1280)", TakeWindowSize},
    {"--height", "H", "window height (default 720)", TakeWindowSize},
    {"--fullscreen", "", "start in fullscreen (F11 toggles it)", TakeFullscreen},
    {"--quality", "L",
     "graphics quality 0 (low), 1 (medium) or 2 (high), chosen as on the quality toggles (stored: later runs keep "
     "it)",
     TakeQuality},
    {"--gles", "", "draw through OpenGL ES 3.0, as on phones", SetFlag<&Options::gles>},
    {"--seed", "S", "seed of the random source (default 1)", TakeSeed},
    {"--input", "FILE", "play timed input from a script (see README: input scripts)", KeepText<&Options::input>},
    {"--autoplay", "", "the autoplay bot plays (through the touch controls' input layer)", SetFlag<&Options::autoplay>},
    {"--record", "FILE", "record the run (settings, frame times, input) to FILE", KeepText<&Options::record>},
    {"--replay", "FILE", "play a recorded run back headless and print its end state", KeepText<&Options::replay>},
    {"--ads-fault", "KIND",
     "make the local advertisements fail: none, init-failure, load-failure,\n"
     "show-failure, skip or unknown-completion",
     TakeAdsFault},
    {"--data-dir", "DIR",
     "where preferences and the log are kept\n"
     "(default $XDG_DATA_HOME/gorvane, else ~/.local/share/gorvane;\n"
     "the environment variable GORVANE_DATA_DIR does the same)",
     KeepText<&Options::dataDir>},
    {"--content", "DIR", "the content folder (default: found beside the executable)", KeepText<&Options::contentDir>},
    {"--timings", "",
     "print when each scene's first frame is shown (ms after start) and its\n"
     "frame times (median, worst) once its loading panel is gone; and where\n"
     "start-up's time went",
     SetFlag<&Options::timings>},
    {"--version", "", "print the version and exit", nullptr, Outcome::Version},
    {"--help", "", "print this text and exit", nullptr, Outcome::Help, "-h"},
};

std::string Synopsis(const OptionInfo& option) {
    std::string s(option.name);
    if (!option.value.empty()) s += " " + std::string(option.value);
    return s;
}

const OptionInfo* Find(std::string_view name) {
    // The test for an empty alias matters: without it, an empty argument would match the first row
    // that has no alias.
    for (const OptionInfo& option : kOptions)
        if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
    return nullptr;
}

// The usage text is added for an unknown option or a missing value; a value that was given but is
// not accepted gets the message alone.
CommandLine Refuse(std::string message, bool withUsage) {
    CommandLine r;
    r.outcome = Outcome::Refused;
    r.error = "gorvane: " + message + "\n" + (withUsage ? UsageText() : "");
    return r;
}

}  // namespace

std::span<const OptionInfo> OptionTable() { return kOptions; }

std::string UsageText() {
    std::string text = "usage: gorvane [options]\n";
    for (const OptionInfo& option : kOptions) {
        std::string line = "  " + Synopsis(option);
        std::string_view meaning = option.meaning;
        for (bool first = true;; first = false) {
            const std::size_t end = meaning.find('\n');
            if (!first) line.clear();
            // Pads to the meaning column but leaves at least one space. "  --scene NAME" has 14
            // characters and grows to 22, while a synopsis of 22 or more would get a single space.
            // A continuation line starts out empty and becomes 22 spaces.
            line.resize(std::max(line.size() + 1, kMeaningColumn), ' ');
            text += line;
            text += meaning.substr(0, end);
            text += '\n';
            if (end == std::string_view::npos) break;
            meaning.remove_prefix(end + 1);
        }
    }
    text += "In a window, F11 toggles fullscreen and F12 saves a screenshot in the pictures folder.\n";
    return text;
}

std::string VersionLine() { return "gorvane " + std::string(Application::Version()) + "\n"; }

std::string OptionsMarkdownTable() {
    std::string table = "| option | meaning |\n|---|---|\n";
    for (const OptionInfo& option : kOptions) {
        std::string meaning(option.meaning);
        // A line break inside a cell would end the Markdown row early.
        for (char& c : meaning)
            if (c == '\n') c = ' ';
        table += "| `" + Synopsis(option) + "` | " + meaning + " |\n";
    }
    return table;
}

// Reads from left to right and stops at the first refusal, or at an option such as --help, so
// "--help --bogus" gives Help but "--bogus --help" is refused. A repeated option overwrites its
// earlier value.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine r;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        const OptionInfo* option = Find(name);
        if (!option) return Refuse("unknown option '" + std::string(name) + "'", true);
        if (option->outcome != Outcome::Run) {
            r.outcome = option->outcome;
            return r;
        }
        std::string_view value;
        if (!option->value.empty()) {
            if (i + 1 >= argc) return Refuse(std::string(name) + " needs a value", true);
            // Takes the next argument whatever it looks like: "--scene --headless" sets the scene
            // to "--headless" and leaves headless off.
            value = argv[++i];
            // An empty name would quietly mean "the default" (--data-dir "").
            if (value.empty()) return Refuse(std::string(name) + " needs a value, not an empty text", false);
        }
        // Passes the table's name rather than the typed one, so an alias would reach the function
        // as the main name.
        if (std::string error = option->take(r.options, option->name, value); !error.empty())
            return Refuse(std::move(error), false);
    }
    return r;
}

// Touches only what was given: an empty folder or an absent fault leaves the current setting
// alone. The remaining options are not applied here and stay for the caller to read.
void ApplyOptions(const Options& o) {
    if (!o.dataDir.empty()) SetDataDirOverride(o.dataDir);
    if (!o.contentDir.empty()) Assets::SetContentRoot(o.contentDir);
    if (o.adsFault) ads::SetFault(*o.adsFault);
}

}  // namespace engine
