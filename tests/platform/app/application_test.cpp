#include "platform/app/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void Set(const char* name, const char* value) {
        const char* old = getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Records what the opener receives; restores the default opener afterwards.
class OpenAddressTest : public testing::Test {
protected:
    void SetUp() override {
        Application::SetAddressOpener([this](const std::string& url) {
            opened_.push_back(url);
            return openerResult_;
        });
    }
    void TearDown() override { Application::SetAddressOpener(nullptr); }

    std::vector<std::string> opened_;
    bool openerResult_ = true;
};

TEST_F(OpenAddressTest, WebAddressesReachTheOpenerUnchanged) {
    const char* accepted[] = {
        "http://example.com",
        "https://example.com/store/app?id=7&ref=menu#top",
        "HTTPS://Example.COM/Path",
        "https://user:secret@example.com:8443/",
        "http://[::1]:8080/",
        "https://example.com/?q=$(id)&quote='x'",
    };
    for (const char* url : accepted) {
        SCOPED_TRACE(url);
        LogCapture capture;
        opened_.clear();
        EXPECT_TRUE(Application::OpenAddress(url));
        EXPECT_EQ(opened_, std::vector<std::string>{url});
        EXPECT_TRUE(capture.Lines().empty());
    }
    openerResult_ = false;
    EXPECT_FALSE(Application::OpenAddress("https://example.com"));
}

TEST_F(OpenAddressTest, AnythingElseIsRefusedWithOneWarning) {
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/",
        "http:example.com",
        "//example.com",
        "http://",
        "https:///path",
        "http://user@/",
        "http://:8080/",
        "http://[]/",
        "http:// example.com",
        "https://example.com/a b",
        "https://example.com/\nSet-Cookie",
        std::string("https://example.com/\0x", 22),
        "https://example.com/\x7f",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        LogCapture capture;
        EXPECT_FALSE(Application::OpenAddress(url));
        EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
        EXPECT_EQ(capture.Lines().size(), 1u);
    }
    EXPECT_TRUE(opened_.empty());
}

class DefaultOpenerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "gorvane-open-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        Application::SetAddressOpener(nullptr);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(DefaultOpenerTest, WithoutXdgOpenItFailsWithOneWarning) {
    ScopedEnv env;
    env.Set("PATH", folder_.c_str());  // an empty folder: no xdg-open in reach
    LogCapture capture;
    EXPECT_FALSE(Application::OpenAddress("https://example.com"));
    EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
    EXPECT_EQ(capture.Count("xdg-open"), 1);
}

// A stand-in xdg-open writes the argument it got: the address must arrive as
// one argument, with no shell having expanded "$(...)" or split it.
TEST_F(DefaultOpenerTest, RunsXdgOpenWithTheAddressAsItsOneArgument) {
    fs::path script = folder_ / "xdg-open";
    fs::path received = folder_ / "received.txt";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$GORVANE_TEST_RECEIVED.tmp\"\n"
                             "mv \"$GORVANE_TEST_RECEIVED.tmp\" \"$GORVANE_TEST_RECEIVED\"\n";
    fs::permissions(script, fs::perms::owner_all);
    ScopedEnv env;
    env.Set("PATH", (folder_.string() + ":/usr/bin:/bin").c_str());
    env.Set("GORVANE_TEST_RECEIVED", received.c_str());

    const std::string url = "https://example.com/?q=$(touch${IFS}pwned)&x='y';z";
    ASSERT_TRUE(Application::OpenAddress(url));
    for (int i = 0; i < 500 && !fs::exists(received); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(received);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "1|" + url);
    EXPECT_FALSE(fs::exists("pwned"));
}

// Stand-ins for xdg-open that talk on stdout and stderr, as the real one
// does when there is no browser ("no method available"), and end as told;
// one leaves a child holding its output open, as a browser it started would.
// What they say reaches the log and never the game's own stdout or stderr;
// a failure ends the opening as Failed with one warning that quotes it, and
// an opener that ends well is Opened as soon as it ends.
TEST_F(DefaultOpenerTest, WhatXdgOpenSaysGoesToTheLogAndItsFailureIsKnown) {
    struct Case {
        const char* what;
        const char* body;
        AddressOpening::State end;
        const char* problem;  // in the warning and the opening's problem; nullptr: no warning
        const char* info;     // in an info line; nullptr: none
    } cases[] = {
        {"no browser", "echo \"xdg-open: no method available for opening '$1'\" >&2\necho tried\nexit 3\n",
         AddressOpening::State::Failed, "status 3: xdg-open: no method available for opening 'https://example.com' / tried",
         nullptr},
        {"killed", "kill -9 $$\n", AddressOpening::State::Failed, "killed by signal 9", nullptr},
        {"opened", "echo opening >&2\nexit 0\n", AddressOpening::State::Opened, nullptr, "xdg-open: opening"},
        {"a browser left running", "(sleep 2; echo late) &\nexit 0\n", AddressOpening::State::Opened, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path script = folder_ / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n" << c.body;
        fs::permissions(script, fs::perms::owner_all);
        ScopedEnv env;
        env.Set("PATH", (folder_.string() + ":/usr/bin:/bin").c_str());
        LogCapture capture;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const auto started = std::chrono::steady_clock::now();
        auto opening = Application::WatchOpenAddress("https://example.com");
        for (int i = 0; i < 500 && opening->Current() == AddressOpening::State::Running; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto took = std::chrono::steady_clock::now() - started;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // anything late would be on the streams by now
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(opening->Current(), c.end);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, "");
        EXPECT_LT(took, std::chrono::seconds(1)) << "the opening waited for what its opener left running";
        if (c.problem) {
            EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
            EXPECT_EQ(capture.Count(c.problem), 1);
            EXPECT_NE(opening->Problem().find(c.problem), std::string::npos) << opening->Problem();
        } else {
            EXPECT_EQ(capture.CountAt(LogLevel::Warning), 0);
        }
        EXPECT_EQ(capture.CountAt(LogLevel::Info), c.info ? 1 : 0);
        if (c.info) EXPECT_EQ(capture.Count(c.info), 1);
    }
}

TEST(SystemLanguageTest, LocaleValuesMapToLanguageCodes) {
    struct Case {
        const char* locale;
        const char* code;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "pt"},
        {"pt_PT", "pt"},
        {"es_ES.UTF-8@euro", "es"},
        {"ru_RU.KOI8-R", "ru"},
        {"en_GB.UTF-8", "en"},
        {"EN_us", "en"},
        {"pt-BR", "pt"},
        {"de_DE.UTF-8", "de"},
        {"fil_PH", "fil"},
        {"C", "en"},
        {"C.UTF-8", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"x", "en"},
        {"1234", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        LanguageInfo language = Application::LanguageOfLocale(c.locale);
        EXPECT_EQ(language.code, c.code);
    }
}

TEST(SystemLanguageTest, TheFirstLocaleVariableSetWins) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
    };
    const Case cases[] = {
        {"es_ES.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8", "es"},
        {"", "ru_RU.UTF-8", "pt_BR.UTF-8", "ru"},
        {nullptr, nullptr, "pt_BR.UTF-8", "pt"},
        {nullptr, "", "C", "en"},
        {nullptr, nullptr, nullptr, "en"},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.Set("LC_ALL", c.all);
        env.Set("LC_MESSAGES", c.messages);
        env.Set("LANG", c.lang);
        EXPECT_EQ(Application::SystemLanguage().code, c.code) << (c.lang ? c.lang : "(unset)");
    }
}

TEST(QualityLevelTest, LevelsAreClampedAndChangesRaiseTheEvent) {
    std::vector<int> raised;
    SubscriptionId id = Application::QualityChanged().Subscribe([&](int level) { raised.push_back(level); });
    const int start = Application::QualityLevel();

    Application::SetQualityLevel(0);
    Application::SetQualityLevel(9);
    EXPECT_EQ(Application::QualityLevel(), 2);
    Application::SetQualityLevel(2);  // no change, no event
    Application::SetQualityLevel(-4);
    EXPECT_EQ(Application::QualityLevel(), 0);
    Application::SetQualityLevel(1);

    std::vector<int> expected = {2, 0, 1};
    if (start != 0) expected.insert(expected.begin(), 0);
    EXPECT_EQ(raised, expected);
    EXPECT_EQ(Application::QualityLevelCount(), 3);

    Application::QualityChanged().Unsubscribe(id);
    Application::SetQualityLevel(start);
}

TEST(ApplicationTest, VersionAndPlatform) {
    // "major.minor.patch", each a number.
    std::string version(Application::Version());
    int major = -1, minor = -1, patch = -1, length = 0;
    EXPECT_EQ(std::sscanf(version.c_str(), "%d.%d.%d%n", &major, &minor, &patch, &length), 3) << version;
    EXPECT_EQ(std::size_t(length), version.size()) << version;
    EXPECT_EQ(Application::CurrentPlatform(), PlatformKind::Desktop);
    Application::SetPlatformOverride(PlatformKind::IPhone);
    EXPECT_EQ(Application::CurrentPlatform(), PlatformKind::IPhone);
    Application::SetPlatformOverride(std::nullopt);
    EXPECT_EQ(Application::CurrentPlatform(), PlatformKind::Desktop);
}

}  // namespace
}  // namespace engine
