// The executable's options: one table (name, value, meaning, how it is
// read) from which the parser, the usage text and the README's option table
// all follow. Parsing only reads argv into an Options value; the program
// applies it afterwards (ApplyOptions), so a refused command line changes
// nothing and a test can parse as often as it likes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ads/local_ad_service.h"

namespace engine {

struct Options {
    bool headless = false;
    std::string scene;
    long long frames = -1;  // -1: not given
    unsigned long long seed = 1;
    bool seedGiven = false;
    std::string screenshot;
    long long width = 1280, height = 720;
    bool fullscreen = false;
    bool windowGiven = false;  // --width, --height or --fullscreen: over the stored display settings
    long long quality = -1;    // -1: the stored level
    bool gles = false;
    std::string input;
    bool autoplay = false;
    bool timings = false;
    std::string record, replay;
    std::optional<AdFault> adsFault;
    std::string dataDir;     // empty: the usual search (data_paths.h)
    std::string contentDir;  // empty: the usual search (assets.h)
};

struct CommandLine {
    enum class Outcome {
        Run,      // go on with `options`
        Help,     // print UsageText() on the standard output, exit 0
        Version,  // print VersionLine(), exit 0
        Refused,  // print `error` on the error output, exit 2
    };
    Outcome outcome = Outcome::Run;
    Options options;
    std::string error;  // the whole refusal, ending in a newline (some end with the usage text)
};

// One option of the table. `meaning` is the usage text's lines, separated by
// '\n' (the README's table joins them with spaces).
struct OptionInfo {
    std::string_view name;   // "--scene"
    std::string_view value;  // "NAME"; empty for an option without a value
    std::string_view meaning;
    // Takes the value (empty for an option without one) into `o`; "" when it
    // is taken, else the refusal's text (without "gorvane: " and newline).
    std::string (*take)(Options& o, std::string_view name, std::string_view value);
    CommandLine::Outcome outcome = CommandLine::Outcome::Run;  // Help, Version: stop there
    std::string_view alias = {};  // a second name the usage text leaves out ("-h")
};

std::span<const OptionInfo> OptionTable();

// "usage: gorvane [options]", a line (or more) per option, the window's keys.
std::string UsageText();
// "gorvane 0.1.0\n".
std::string VersionLine();
// The README's table of options: its header and a row per option.
std::string OptionsMarkdownTable();

// Reads argv[1..argc) (argv[0] is the program). Changes nothing outside the
// value it returns.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Sets what the options choose for the whole process: the data folder, the
// content folder and the advertisements' fault. Before anything reads them.
void ApplyOptions(const Options& o);

}  // namespace engine
