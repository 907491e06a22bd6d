/*
 * Checks the reading of command-line options as a pure step from argument list to result. The
 * parser returns an outcome (run, refused, help or version), the options and an error text, and
 * these tests compare that result against tables of cases. Acting on the options is a separate
 * step that writes process-wide state, so the test that does it first notes the fault setting and
 * puts it back. The last test ties the README to the code by comparing its table with the text the
 * program generates.
 */
#include "platform/app/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storage/assets.h"

namespace engine {
namespace {

// Takes the list by value so that the program name can go in front, where argv[0] stands in a real
// call. The cases therefore list just the options, and an empty case still passes one argument.
CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "gorvane");
    return ParseCommandLine(int(args.size()), args.data());
}

TEST(CommandLine, ReadsEachOptionIntoTheOptions) {
    struct Case {
        std::vector<const char*> args;
        // A predicate rather than an expected Options value: a case names the few fields it cares
        // about and says nothing of the rest.
        std::function<bool(const Options&)> holds;
    };
    // The empty case pins the defaults: no frame limit is shown as -1 and the seed is 1. A
    // negative seed is accepted and wraps into the unsigned type, so -5 becomes 2^64 - 5. Either a
    // size or fullscreen marks the window as given, and a repeated option keeps its last value.
    const Case cases[] = {
        {{}, [](const Options& o) { return !o.headless && o.frames == -1 && o.seed == 1 && !o.windowGiven; }},
        {{"--headless", "--scene", "Sandbox", "--frames", "600"},
         [](const Options& o) { return o.headless && o.scene == "Sandbox" && o.frames == 600; }},
        {{"--width", "800", "--height", "64"},
         [](const Options& o) { return o.width == 800 && o.height == 64 && o.windowGiven && !o.fullscreen; }},
        {{"--fullscreen"}, [](const Options& o) { return o.fullscreen && o.windowGiven; }},
        {{"--seed", "-5"}, [](const Options& o) { return o.seedGiven && o.seed == static_cast<unsigned long long>(-5); }},
        {{"--quality", "2", "--gles", "--autoplay", "--timings"},
         [](const Options& o) { return o.quality == 2 && o.gles && o.autoplay && o.timings; }},
        {{"--ads-fault", "show-failure"}, [](const Options& o) { return o.adsFault == AdFault::ShowFailure; }},
        // A value is taken as it is, even one that looks like an option.
        {{"--record", "--scene"}, [](const Options& o) { return o.record == "--scene" && o.scene.empty(); }},
        {{"--data-dir", "a", "--data-dir", "b", "--content", "c"},
         [](const Options& o) { return o.dataDir == "b" && o.contentDir == "c"; }},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.args);
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        // Fatal, because the options of a line that was not accepted say nothing useful. It ends
        // the whole test, so later cases are not tried; the arguments and the parser's own error
        // are printed to show which case it was.
        ASSERT_EQ(line.outcome, CommandLine::Outcome::Run) << shown << line.error;
        EXPECT_TRUE(c.holds(line.options)) << shown;
    }
}

TEST(CommandLine, RefusesWhatItCannotHonourWithOneMessage) {
    struct Case {
        std::vector<const char*> args;
        std::string message;  // the first line of the refusal
        // True where the option itself is unknown or its value is missing. An option that is known
        // but has an unusable value gets the single line alone.
        bool usageFollows;
    };
    // The size limits are inclusive: 63 and 16385 are the nearest refused values, and 64 is
    // accepted in the table above. Trailing text is refused too, so "12x" is not read as 12.
    const Case cases[] = {
        {{"--bogus"}, "gorvane: unknown option '--bogus'", true},
        {{"--headless", "--scene"}, "gorvane: --scene needs a value", true},
        {{"--data-dir", ""}, "gorvane: --data-dir needs a value, not an empty text", false},
        {{"--frames", "-1"}, "gorvane: --frames needs a whole number >= 0, not '-1'", false},
        {{"--frames", "12x"}, "gorvane: --frames needs a whole number >= 0, not '12x'", false},
        {{"--height", "63"}, "gorvane: --height needs a number of pixels from 64 to 16384, not '63'", false},
        {{"--width", "16385"}, "gorvane: --width needs a number of pixels from 64 to 16384, not '16385'", false},
        {{"--quality", "3"}, "gorvane: --quality needs 0, 1 or 2, not '3'", false},
        {{"--seed", "one"}, "gorvane: --seed needs a whole number, not 'one'", false},
        {{"--ads-fault", "sometimes"},
         "gorvane: --ads-fault takes one of: none, init-failure, load-failure, show-failure, skip, unknown-completion",
         false},
        // The first fault ends the reading: a later --help is not reached.
        {{"--frames", "x", "--help"}, "gorvane: --frames needs a whole number >= 0, not 'x'", false},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.args);
        ASSERT_EQ(line.outcome, CommandLine::Outcome::Refused) << c.message;
        // Compares the whole text, so a second message or a missing line break fails as well as a
        // wrong word.
        EXPECT_EQ(line.error, c.message + "\n" + (c.usageFollows ? UsageText() : ""));
    }
}

TEST(CommandLine, HelpAndVersionStopTheReading) {
    // The unknown option after --help would be refused if the reading went on; getting Help shows
    // that it stopped there.
    EXPECT_EQ(Parse({"--help", "--bogus"}).outcome, CommandLine::Outcome::Help);
    EXPECT_EQ(Parse({"--headless", "-h"}).outcome, CommandLine::Outcome::Help);
    // The same for --version: "--frames x" alone is a refusal, but here it is never read.
    EXPECT_EQ(Parse({"--version", "--frames", "x"}).outcome, CommandLine::Outcome::Version);
}

// Reading the options sets nothing; applying them sets the folders and the
// advertisements' fault for the process.
TEST(CommandLine, ReadingChangesNothingApplyingSetsTheProcessWideChoices) {
    // Both values live outside this test and are shared by the process, so they are compared with
    // what was there before rather than with assumed defaults.
    const LocalAdSettings before = ads::DefaultSettings();
    const std::string contentBefore = Assets::ContentRoot();
    const CommandLine line = Parse({"--ads-fault", "skip", "--content", "/nonexistent/content"});
    // Must hold before the options are applied further down: a fatal failure here leaves the test
    // while the process-wide state is still untouched.
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run);
    EXPECT_EQ(ads::DefaultSettings().fault, before.fault);
    EXPECT_EQ(Assets::ContentRoot(), contentBefore);

    ApplyOptions(line.options);
    EXPECT_EQ(ads::DefaultSettings().fault, AdFault::Skip);
    EXPECT_EQ(Assets::ContentRoot(), "/nonexistent/content");
    // Tests that run later in the same process would otherwise meet ads that skip. The checks
    // above are non-fatal, so this is reached even when one of them fails.
    ads::SetFault(before.fault);
    Assets::SetContentRoot("");
}

// The README's table of options is the table the executable reads.
TEST(CommandLine, TheReadmeListsExactlyTheseOptions) {
    // The macro is joined to the path by literal concatenation, so the build has to define it as a
    // quoted string.
    std::ifstream file(GORVANE_SOURCE_DIR "/README.md");
    ASSERT_TRUE(file) << "cannot read README.md";
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string header = "| option | meaning |\n";
    const std::size_t start = readme.find(header);
    ASSERT_NE(start, std::string::npos) << "README.md has no table of options";
    const std::size_t end = readme.find("\n\n", start);
    // A blank line ends the table. The length keeps the line break of the last row: with start 100
    // and end 250 it takes 151 characters, the last being the break at 250. If no blank line
    // follows, npos is passed on and the rest of the file is taken.
    const std::string table = readme.substr(start, end == std::string::npos ? end : end + 1 - start);
    EXPECT_EQ(table, OptionsMarkdownTable()) << "README.md's table of options should read:\n" << OptionsMarkdownTable();
}

}  // namespace
}  // namespace engine
