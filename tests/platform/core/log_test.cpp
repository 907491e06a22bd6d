#include "platform/core/log.h"
#include "platform/core/log_once.h"

#include <gtest/gtest.h>

#include "allocation_counter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(LogTest, CaptureSeesLinesAndTheirLevels) {
    LogCapture capture;
    LogDebug("below the stderr level, still captured");
    LogInfo("speed ", 3.5, " m/s");
    LogWarning("missing ", "key");
    LogError("code ", 42);
    Log(LogLevel::Info, "plain");

    ASSERT_EQ(capture.Lines().size(), 5u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Debug);
    EXPECT_EQ(capture.Lines()[1].level, LogLevel::Info);
    EXPECT_EQ(capture.Lines()[1].text, "speed 3.5 m/s");
    EXPECT_EQ(capture.Lines()[2].level, LogLevel::Warning);
    EXPECT_EQ(capture.Lines()[2].text, "missing key");
    EXPECT_EQ(capture.Lines()[3].level, LogLevel::Error);
    EXPECT_EQ(capture.Lines()[3].text, "code 42");
    EXPECT_EQ(capture.CountAt(LogLevel::Info), 2);
    EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
    EXPECT_EQ(capture.Count("key"), 1);
    EXPECT_EQ(capture.Count("e"), 4);  // a fragment counts lines, not occurrences
    EXPECT_EQ(capture.Count("absent"), 0);
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(LogTest, CapturesNestAndTheInnermostReceives) {
    LogCapture outer;
    LogInfo("one");
    {
        LogCapture inner;
        LogInfo("two");
        EXPECT_EQ(inner.Count("two"), 1);
        EXPECT_EQ(inner.Lines().size(), 1u);
    }
    LogInfo("three");
    ASSERT_EQ(outer.Lines().size(), 2u);
    EXPECT_EQ(outer.Lines()[0].text, "one");
    EXPECT_EQ(outer.Lines()[1].text, "three");
}

TEST(LogTest, ARepeatedMessageIsLoggedOnceThenCountedUntilTheFlush) {
    LogCapture capture;
    RepeatedLog repeated;
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(repeated.Report(LogLevel::Error, "no camera"), frame == 0);
        if (frame % 2 == 0) repeated.Report(LogLevel::Warning, "no sound");
    }
    repeated.Report(LogLevel::Error, "once only");
    EXPECT_EQ(repeated.Count("no camera"), 5);
    EXPECT_EQ(repeated.Count("no sound"), 3);
    EXPECT_EQ(repeated.Count("never"), 0);
    ASSERT_EQ(capture.Lines().size(), 3u);

    // One line per message that came again, in the order they first came; a
    // message that came once has been said in full already.
    repeated.Flush();
    ASSERT_EQ(capture.Lines().size(), 5u);
    EXPECT_EQ(capture.Lines()[3].text, "no camera (5 times in all)");
    EXPECT_EQ(capture.Lines()[3].level, LogLevel::Error);
    EXPECT_EQ(capture.Lines()[4].text, "no sound (3 times in all)");
    EXPECT_EQ(capture.Lines()[4].level, LogLevel::Warning);

    // After the flush a message is news again.
    EXPECT_TRUE(repeated.Report(LogLevel::Error, "no camera"));
    EXPECT_EQ(repeated.Count("no camera"), 1);
}

TEST(LogTest, ARepeatedLogKeepsABoundedNumberOfMessages) {
    LogCapture capture;
    RepeatedLog repeated;
    for (std::size_t i = 0; i <= RepeatedLog::kMaxMessages; ++i)
        for (int twice = 0; twice < 2; ++twice) repeated.Report(LogLevel::Error, "failure " + std::to_string(i));
    // The newest message came after the first ones were flushed with their counts.
    EXPECT_EQ(capture.Count("failure 0 (2 times in all)"), 1);
    EXPECT_EQ(repeated.Count("failure 0"), 0);
    EXPECT_EQ(repeated.Count("failure " + std::to_string(RepeatedLog::kMaxMessages)), 2);
}

TEST(LogTest, FileLogReceivesLines) {
    const std::string path = testing::TempDir() + "gorvane_log_test.log";
    std::remove(path.c_str());
    LogCapture quiet;  // keeps the lines off stderr
    ASSERT_TRUE(SetLogFile(path));
    LogInfo("hello ", 1);
    LogDebug("debug reaches the file too");
    LogError("bad thing");
    ASSERT_TRUE(SetLogFile(""));  // closes it
    LogInfo("after closing");

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"[info] hello 1", "[debug] debug reaches the file too",
                                               "[error] bad thing"}));
    EXPECT_EQ(quiet.Lines().size(), 4u);
    std::remove(path.c_str());
}

TEST(LogTest, UnopenableFileIsReportedAndNotUsed) {
    LogCapture capture;
    EXPECT_FALSE(SetLogFile(testing::TempDir() + "no_such_dir/x/y.log"));
    EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
    EXPECT_EQ(capture.Count("no_such_dir"), 1);
    LogInfo("still works");
    EXPECT_EQ(capture.Count("still works"), 1);
}

TEST(LogTest, LevelNames) {
    EXPECT_EQ(LogLevelName(LogLevel::Debug), "debug");
    EXPECT_EQ(LogLevelName(LogLevel::Info), "info");
    EXPECT_EQ(LogLevelName(LogLevel::Warning), "warning");
    EXPECT_EQ(LogLevelName(LogLevel::Error), "error");
}

// Lines are put together in one reused stream: what one line sets on it
// (a manipulator) must not reach the next, and once its buffer has grown a
// line costs no heap allocation (the creature logs a line per blow in play).
TEST(LogTest, TheReusedLineStreamStartsEachLineAfresh) {
    {
        LogCapture capture;
        LogInfo("hex ", std::hex, 255, " fixed ", std::fixed, 1.5);
        LogInfo("plain ", 255, " ", 1.5);
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[0].text, "hex ff fixed 1.500000");
        EXPECT_EQ(capture.Lines()[1].text, "plain 255 1.5");
    }
    SetLogStderrLevel(LogLevel::Error);
    LogInfo("GorvaneAI: persistence roll ", 999, " of a long enough line");
    const long long before = AllocationCount();
    for (int i = 0; i < 10; ++i) LogInfo("GorvaneAI: persistence roll ", i, " of a long enough line");
    EXPECT_EQ(AllocationCount() - before, 0);
    SetLogStderrLevel(LogLevel::Info);
}

// The crash report's copy of the last lines: the newest 64, oldest first,
// each cut at 256 bytes, and never more than the buffer holds.
TEST(LogTest, RecentLinesKeepTheNewestSixtyFourCutToFit) {
    LogCapture capture;
    for (int i = 0; i < 70; ++i) LogInfo("recent ", i);
    LogWarning(std::string(1000, 'x'));
    std::string all(64 * 256 + 64, '\0');
    all.resize(CopyRecentLogLines(all.data(), all.size()));
    EXPECT_EQ(all.rfind("[info] recent 7\n", 0), 0u) << all.substr(0, 40);
    EXPECT_EQ(all.find("recent 6\n"), std::string::npos);
    const std::string cut = "[warning] " + std::string(256 - 10, 'x') + "\n";
    EXPECT_EQ(all.size() - all.rfind("\n[info] recent 69\n") - 1, std::string("[info] recent 69\n").size() + cut.size());
    EXPECT_EQ(all.substr(all.size() - cut.size()), cut);

    char small[10];
    ASSERT_EQ(CopyRecentLogLines(small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small, sizeof small), "[info] rec");
}

}  // namespace
}  // namespace engine
