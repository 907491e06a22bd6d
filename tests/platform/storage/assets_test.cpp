/*
 * Checks that assets are read, probed and listed only from within the content root, and that
 * failures come back as values with an error text. Each test gets a fresh folder tree on disk,
 * including symbolic links that stay inside the root or lead out of it. The root is static state
 * shared through Assets, so the fixture points it at the tree before a test and clears it
 * afterwards. The last test clears it midway to let the environment variable choose the folder.
 */
#include "platform/storage/assets.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A temp folder holding a content root and, beside it, a secret file that no
// asset path may reach:
//   <tmp>/secret.txt
//   <tmp>/content/Localizations/{English.json, Spanish.json, notes.txt}
//   <tmp>/content/Localizations/Alias.json -> English.json       (stays inside)
//   <tmp>/content/Localizations/Escape.json -> ../../secret.txt  (leads out)
//   <tmp>/content/Outside -> <tmp>                               (a folder out)
class AssetsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "gorvane-assets-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the string's writable buffer; afterwards
        // pattern holds the real folder name. A failure here is fatal, and the test body is then
        // skipped.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        root_ = base_ / "content";
        fs::create_directories(root_ / "Localizations");
        Write(base_ / "secret.txt", "secret");
        Write(root_ / "Localizations/English.json", "{\"Hello\": \"Hello\"}");
        Write(root_ / "Localizations/Spanish.json", "{\"Hello\": \"Hola\"}");
        Write(root_ / "Localizations/notes.txt", "notes");
        fs::create_symlink("English.json", root_ / "Localizations/Alias.json");
        // A relative link target resolves from the folder holding the link: up from Localizations
        // to content, then up to the temp folder where secret.txt lies.
        fs::create_symlink("../../secret.txt", root_ / "Localizations/Escape.json");
        fs::create_directory_symlink(base_, root_ / "Outside");
        Assets::SetContentRoot(root_.string());
    }
    void TearDown() override {
        Assets::SetContentRoot("");
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing. remove_all deletes
        // symbolic links without following them, so the Outside link back to base_ causes no loop.
        fs::remove_all(base_, ignored);
    }
    // The temporary stream closes at the end of the statement, so the text is written before the
    // next step. Parent folders must already exist.
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path base_;
    fs::path root_;
};

TEST_F(AssetsTest, ReadsAFileByItsAssetPath) {
    // The leading slash is optional and a doubled slash counts as one.
    for (const char* path : {"/Localizations/Spanish.json", "Localizations/Spanish.json", "/Localizations//Spanish.json"}) {
        SCOPED_TRACE(path);
        std::string error;
        std::optional<std::string> text = Assets::ReadText(path, &error);
        ASSERT_TRUE(text.has_value()) << error;
        EXPECT_EQ(*text, "{\"Hello\": \"Hola\"}");
        EXPECT_TRUE(Assets::Exists(path));
    }
    // A link that stays inside the content folder is an ordinary file.
    EXPECT_EQ(Assets::ReadText("/Localizations/Alias.json"), "{\"Hello\": \"Hello\"}");
}

TEST_F(AssetsTest, AnAbsentFileOrAFolderIsAnErrorValue) {
    for (const char* path : {"/Localizations/Russian.json", "/Nowhere/English.json", "/Localizations", "/"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(Assets::ReadText(path, &error).has_value());
        // The error must quote the path just as the caller gave it.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_FALSE(Assets::Exists(path));
    }
    EXPECT_FALSE(Assets::ReadText("/Localizations/Russian.json").has_value());  // no error text asked for
}

TEST_F(AssetsTest, PathsThatLeaveTheContentFolderAreRefused) {
    const char* paths[] = {
        "../secret.txt",
        "/../secret.txt",
        "/Localizations/../../secret.txt",
        "/Localizations/../Localizations/English.json",  // ".." is refused even when it comes back
        "/Localizations/Escape.json",
        "/Outside/secret.txt",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(Assets::ReadText(path, &error).has_value());
        // Either wording counts as a refusal; a plain "not found" message would not pass, so the
        // test tells the two apart.
        EXPECT_TRUE(error.find("outside") != std::string::npos || error.find("leaves") != std::string::npos) << error;
        EXPECT_FALSE(Assets::Exists(path));
    }
}

TEST_F(AssetsTest, ListsTheFilesOfAFolderSortedAndLeavesOutLinksThatEscape) {
    EXPECT_EQ(Assets::List("/Localizations", ".json"),
              (std::vector<std::string>{"/Localizations/Alias.json", "/Localizations/English.json",
                                        "/Localizations/Spanish.json"}));
    EXPECT_EQ(Assets::List("Localizations/", ".txt"), (std::vector<std::string>{"/Localizations/notes.txt"}));
    // An empty extension matches every file: of the five entries, Escape.json is left out and four
    // remain.
    EXPECT_EQ(Assets::List("/Localizations", "").size(), 4u);
    EXPECT_TRUE(Assets::List("/Scenes", ".json").empty());
    // A folder that is absent, reached through an escaping link or named with ".." gives an empty
    // list rather than an error.
    EXPECT_TRUE(Assets::List("/Outside", "").empty());
    EXPECT_TRUE(Assets::List("/..", "").empty());
    // Listed paths read back as they are.
    for (const std::string& path : Assets::List("/Localizations", ".json")) EXPECT_TRUE(Assets::ReadText(path)) << path;
}

TEST_F(AssetsTest, TheRootSetInCodeWinsOverTheEnvironment) {
    const char* old = getenv("GORVANE_CONTENT_DIR");
    // Copied before setenv runs, since changing the environment may invalidate the pointer getenv
    // returned. After that, old only tells whether the variable was set.
    std::string saved = old ? old : "";
    fs::create_directories(base_ / "other/Localizations");
    Write(base_ / "other/Localizations/English.json", "other");
    setenv("GORVANE_CONTENT_DIR", (base_ / "other").c_str(), 1);

    // The root from SetUp still applies although the variable now names another folder.
    EXPECT_EQ(Assets::ContentRoot(), root_.string());
    LogCapture capture;  // the search names the folder it found
    // An empty root drops the one set in code, so the next lookup falls back to the variable.
    Assets::SetContentRoot("");
    EXPECT_EQ(Assets::ContentRoot(), (base_ / "other").string());
    EXPECT_EQ(Assets::ReadText("/Localizations/English.json"), "other");

    // The environment belongs to the whole process, so it is put back for later tests, with unset
    // kept distinct from empty.
    if (old) setenv("GORVANE_CONTENT_DIR", saved.c_str(), 1);
    else unsetenv("GORVANE_CONTENT_DIR");
}

}  // namespace
}  // namespace engine
