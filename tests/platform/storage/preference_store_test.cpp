/*
 * Drives PreferenceStore against real SQLite files in temporary folders, through reopening,
 * damaged and unwritable files, locks held by another connection and killed processes, and checks
 * how the data folder is chosen. The usual path is to prepare a file, open a store on it, write
 * and read through that store, then open a second one on the same path to see what reached the
 * disk. A store closes when its scope ends, so inner braces mark the moment its file is finished.
 * FaultyVfs makes file access fail while its faults are set, LogCapture collects the messages, and
 * MovedAside finds the files a store gave up.
 */
#include "platform/storage/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/data_paths.h"
#include "faulty_vfs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the test temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the trailing X's inside the buffer it is given, so it needs a writable
        // string, and pattern holds the real folder name only after the call. On failure the path
        // stays empty.
        std::string pattern = testing::TempDir() + "gorvane-prefs-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempFolder() {
        // The error_code overload keeps remove_all from throwing, since an exception leaving a
        // destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
// are in place before the caller's next step.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Waits for the child after the signal, so on return it is gone, along with its file locks, and
// leaves no zombie. The random kill test has a loop variable named kill that hides the system call
// there, so it needs this helper.
void kill_(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// Gives an empty string when the file cannot be opened.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files "preferences.db.corrupt-*" that a store moved aside in `folder`.
std::vector<std::string> MovedAside(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // SQLite's companion files are left out, so one database moved aside counts once even if
        // its -wal and -shm files moved with it.
        if (name.starts_with("preferences.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            found.push_back(entry.path().string());
    }
    return found;
}

class PreferenceStoreTest : public testing::Test {
protected:
    // Must stay declared before path_, whose initializer uses it. Each test gets a new fixture,
    // and so a folder of its own.
    TempFolder folder_;
    std::string path_ = folder_ / "preferences.db";
};

// isText picks the field that is written and compared; the other one is ignored.
struct StoredCase {
    const char* label;
    std::string key;
    bool isText;
    std::string text;
    float number;
};

// Every case is written, read back in the same run, and read again by a store
// opened afresh on the same file; the other kind reads as absent.
TEST_F(PreferenceStoreTest, ValuesRoundTripAcrossReopening) {
    const float inf = std::numeric_limits<float>::infinity();
    // The keys all differ, so the cases can share one store. The strings with a NUL inside pass
    // their length, since a plain literal would stop at the NUL and keep only "nul" and "a".
    const std::vector<StoredCase> cases = {
        {"plain text", "Difficulty", true, "Nightmare", 0},
        {"empty text is still a value", "LevelToLoad", true, "", 0},
        {"text with spaces", "Habitable Zone", true, "Unlocked", 0},
        {"Cyrillic", "Language", true, "Русский", 0},
        {"embedded NUL", std::string("nul\0key", 7), true, std::string("a\0b", 3), 0},
        {"empty key", "", true, "empty key works", 0},
        {"zero is a stored float", "Sensitivity", false, "", 0.0f},
        {"fraction", "Fraction", false, "", 0.1f},
        {"negative", "Negative", false, "", -2.5f},
        {"tiny", "Tiny", false, "", 1e-38f},
        {"largest", "Largest", false, "", std::numeric_limits<float>::max()},
        {"infinity", "Infinity", false, "", -inf},
    };
    {
        PreferenceStore store(path_);
        ASSERT_TRUE(store.IsPersistent());
        for (const auto& c : cases) {
            if (c.isText) store.SetString(c.key, c.text);
            else store.SetFloat(c.key, c.number);
        }
    }
    PreferenceStore reopened(path_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // HasKey is what tells a stored "" or 0 from a missing key, because the getters return the
        // same for both.
        EXPECT_TRUE(reopened.HasKey(c.key));
        if (c.isText) {
            EXPECT_EQ(reopened.GetString(c.key), c.text);
            EXPECT_EQ(reopened.GetFloat(c.key), 0.0f);
        } else {
            // Exact comparison is right even for 0.1f: SQLite keeps reals as 8-byte doubles, which
            // hold every float without loss.
            EXPECT_EQ(reopened.GetFloat(c.key), c.number);
            EXPECT_EQ(reopened.GetString(c.key), "");
        }
    }
}

TEST_F(PreferenceStoreTest, AbsentKeysReadAsEmptyTextAndZero) {
    PreferenceStore store(path_);
    store.SetString("Difficulty", "Hard");
    // Keys match exactly: another case, a trailing space or an empty key does not reach
    // "Difficulty".
    for (const std::string key : {"Language", "difficulty", "Difficulty ", ""}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.HasKey(key));
        EXPECT_EQ(store.GetString(key), "");
        EXPECT_EQ(store.GetFloat(key), 0.0f);
    }
}

TEST_F(PreferenceStoreTest, AWriteReplacesTheValueOfEitherKind) {
    PreferenceStore store(path_);
    store.SetString("Sensitivity", "high");
    // A key holds one value of one kind, so writing a float must also make the old text
    // unreadable. The lines after repeat this in the other direction, then with the same kind
    // twice.
    store.SetFloat("Sensitivity", 0.5f);
    EXPECT_EQ(store.GetFloat("Sensitivity"), 0.5f);
    EXPECT_EQ(store.GetString("Sensitivity"), "");

    store.SetFloat("Sensitivity", 2.0f);
    store.SetString("Sensitivity", "low");
    EXPECT_EQ(store.GetString("Sensitivity"), "low");
    EXPECT_EQ(store.GetFloat("Sensitivity"), 0.0f);

    store.SetString("Sensitivity", "lowest");
    EXPECT_EQ(store.GetString("Sensitivity"), "lowest");
}

TEST_F(PreferenceStoreTest, QuotesAndSqlInKeysAndValuesAreStoredVerbatim) {
    // Spliced into a statement, these texts would change its meaning: the first would drop the
    // table, and the last would turn a condition on one key into one that matches every row.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"'; DROP TABLE preferences; --", "Robert'); DELETE FROM preferences; --"},
        {"\"quoted\" key", "it's \"fine\" \\ %_ ?1 :name @x $y"},
        {"key' OR '1'='1", "value' OR '1'='1"},
    };
    {
        PreferenceStore store(path_);
        store.SetString("Difficulty", "Normal");
        for (const auto& [key, value] : entries) store.SetString(key, value);
    }
    PreferenceStore reopened(path_);
    for (const auto& [key, value] : entries) EXPECT_EQ(reopened.GetString(key), value) << key;
    EXPECT_EQ(reopened.GetString("Difficulty"), "Normal");
    // "key" is what the third key would shrink to if it were cut at its first quote.
    EXPECT_FALSE(reopened.HasKey("key"));
}

// A child process writes and is killed the instant the writes return, with no
// close and no flush of its own: what it wrote must be on the disk.
TEST_F(PreferenceStoreTest, WritesSurviveAProcessKilledRightAfter) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store(path_);
        // Two writes to one key in a row: the later one must be the one found after the kill.
        store.SetString("Difficulty", "Easy");
        store.SetString("Difficulty", "Hard");
        store.SetFloat("Sensitivity", 0.7f);
        store.SetString("Habitable Zone", "Unlocked");
        // SIGKILL cannot be caught, so no destructor runs and the store never gets to close its
        // file. The _exit below is reached only if raising the signal fails.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Rules out a child that ended early for another reason, which would make the checks below
    // misleading.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    // Capturing starts before the store opens, so a warning given while opening counts. Picking up
    // after a killed process must be silent.
    LogCapture capture;
    PreferenceStore store(path_);
    EXPECT_EQ(store.GetString("Difficulty"), "Hard");
    EXPECT_EQ(store.GetFloat("Sensitivity"), 0.7f);
    EXPECT_EQ(store.GetString("Habitable Zone"), "Unlocked");
    EXPECT_TRUE(capture.Lines().empty());
}

// Ways to leave an unusable file where the database should be.
void PlantGarbage(const std::string& path) { WriteFile(path, "this is not a database \x01\x02\xff\xfe and never was"); }

void PlantForeignTable(const std::string& path) {
    sqlite3* db = nullptr;
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on, with the
    // failure recorded.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE preferences (name TEXT, data TEXT); INSERT INTO preferences VALUES ('a', 'b')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// The column names are right but the type is not: SQLite converts a number stored in a TEXT column
// to text, so 1.5 would come back as '1.5' and its kind would be lost.
void PlantWrongValueType(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value TEXT)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A real store file whose table page is overwritten: the header still says
// SQLite, the contents do not hold together.
void PlantDamagedPage(const std::string& path) {
    {
        PreferenceStore store(path);
        for (int i = 0; i < 50; ++i) store.SetString("key " + std::to_string(i), std::string(40, 'v'));
    }
    // Opening for both reading and writing keeps the existing contents; opening for writing alone
    // would empty the file first.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // With 4096-byte pages this lands eight bytes into the second page. The file header in the
    // first page stays intact, so the damage shows only once the contents are examined.
    file.seekp(4096 + 8);
    std::string junk(1024, '\xA5');
    file.write(junk.data(), std::streamsize(junk.size()));
}

// Nothing can be opened as a database here, and there are no bytes to compare afterwards.
void PlantFolder(const std::string& path) { fs::create_directory(path); }

// A store whose last key is rewritten in place to sort first: the file holds
// together page by page, but a look-up by name misses what a scan lists.
void PlantKeysOutOfOrder(const std::string& path) {
    {
        PreferenceStore store(path);
        for (const char* key : {"Difficulty", "Language", "Zzzzzzzzzz"}) store.SetString(key, "x");
    }
    std::string bytes = ReadFile(path);
    const std::size_t at = bytes.find("Zzzzzzzzzz");
    // Without a match the replace below would throw.
    ASSERT_NE(at, std::string::npos);
    // The key must occur once. With a second copy elsewhere in the file, changing only the first
    // would make the two disagree, which is a different kind of damage.
    ASSERT_EQ(bytes.find("Zzzzzzzzzz", at + 1), std::string::npos);
    // The new key has the same ten bytes as the old one, so nothing else in the file shifts.
    bytes.replace(at, 10, "Aaaaaaaaaa");
    WriteFile(path, bytes);
}

struct DamageCase {
    const char* label;
    void (*plant)(const std::string&);
};

TEST_F(PreferenceStoreTest, AnUnusableFileIsMovedAsideWithOneWarning) {
    const DamageCase cases[] = {
        {"garbage bytes", PlantGarbage},
        {"a foreign preferences table", PlantForeignTable},
        {"a value column that converts floats", PlantWrongValueType},
        {"a damaged page", PlantDamagedPage},
        {"a folder", PlantFolder},
        {"keys out of order", PlantKeysOutOfOrder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A folder for each case, so a file moved aside in one case is not counted in the next.
        TempFolder folder;
        std::string path = folder / "preferences.db";
        c.plant(path);
        // Stays empty for the folder case, which skips the byte comparison further down.
        std::string before = fs::is_regular_file(path) ? ReadFile(path) : "";
        {
            LogCapture capture;
            PreferenceStore store(path);
            // Has to be an ASSERT: the lines after it index the first message.
            ASSERT_EQ(capture.Lines().size(), 1u);
            EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
            EXPECT_NE(capture.Lines()[0].text.find("moved it to"), std::string::npos) << capture.Lines()[0].text;
            EXPECT_TRUE(store.IsPersistent());
            // "a" is the row in the foreign table; its contents must not leak into the fresh
            // store.
            EXPECT_FALSE(store.HasKey("a"));
            store.SetFloat("Sensitivity", 1.5f);
            EXPECT_EQ(store.GetFloat("Sensitivity"), 1.5f);
        }
        std::vector<std::string> aside = MovedAside(folder.Path());
        ASSERT_EQ(aside.size(), 1u);
        if (!before.empty()) {
            EXPECT_TRUE(ReadFile(aside[0]) == before) << "the file moved aside is not the file found";
        }

        // Opening again without a message shows that the replacement file is itself sound, not
        // moved aside a second time.
        LogCapture capture;
        PreferenceStore reopened(path);
        EXPECT_EQ(reopened.GetFloat("Sensitivity"), 1.5f);
        EXPECT_TRUE(capture.Lines().empty());
    }
}

TEST_F(PreferenceStoreTest, TheKeyListHoldsOnlyKeysALookUpReaches) {
    {
        PreferenceStore store(path_);
        store.SetString("Language", "English");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // A key stored as bytes, not text: the column's type does not forbid it.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO preferences VALUES (X'446966666963756C7479', 'Hard')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // SQLite never treats a blob as equal to a text, even when the bytes match, so a look-up by
    // text cannot reach the row added above. Keys() has to leave it out to agree with HasKey.
    PreferenceStore store(path_);
    EXPECT_EQ(store.Keys(), std::vector<std::string>{"Language"});
    EXPECT_FALSE(store.HasKey("Difficulty"));
}

TEST_F(PreferenceStoreTest, ASecondDamagedFileDoesNotOverwriteTheFirstOneMovedAside) {
    LogCapture capture;
    PlantGarbage(path_);
    { PreferenceStore store(path_); }
    // The first store is closed by now, so this overwrites the fresh database it made. The second
    // move follows within moments of the first and still needs a name of its own.
    PlantGarbage(path_);
    PreferenceStore store(path_);
    EXPECT_EQ(MovedAside(folder_.Path()).size(), 2u);
    EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST_F(PreferenceStoreTest, WithNoUsableFileValuesLiveInMemoryForTheRun) {
    // A regular file where the folder should be: nothing can be created there.
    WriteFile(folder_ / "blocker", "x");
    // One path component is a regular file, so neither the folder nor the database can be created.
    // The store must then work from memory and report it once.
    LogCapture capture;
    PreferenceStore store(folder_ / "blocker/preferences.db");
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_EQ(store.Path(), "");
    store.SetString("Language", "Spanish");
    store.SetFloat("Sensitivity", 3.0f);
    EXPECT_EQ(store.GetString("Language"), "Spanish");
    EXPECT_EQ(store.GetFloat("Sensitivity"), 3.0f);
    // The store must not clear away what stands in its path.
    EXPECT_EQ(ReadFile(folder_ / "blocker"), "x");
}

using testing_support::Faults;
using testing_support::FaultyVfs;

// A healthy store with two values, closed cleanly.
void PlantHealthyStore(const std::string& path) {
    // The tests below compare against these two values, so a change here needs the same change
    // there.
    PreferenceStore store(path);
    store.SetString("Language", "Spanish");
    store.SetFloat("Sensitivity", 0.4f);
}

// Only damage gives a file up. A disk that is full when the game starts, a
// read-only file system, a file that cannot be opened or read: the healthy
// file stays exactly as it was, what can be read is used, changes wait in
// memory (said once) and reach the file when it can be written again.
TEST_F(PreferenceStoreTest, AFileThatCannotBeWrittenIsKeptAndWrittenLater) {
    struct Case {
        const char* label;
        Faults faults;
        // False means the store starts without the file's values, so the getters give "" and 0
        // until the fault is lifted.
        bool readable;
    };
    const Case cases[] = {
        {"a full disk", {.diskFull = true}, true},
        {"a read-only file system", {.readOnly = true}, true},
        {"a file that cannot be opened", {.cannotOpen = true}, false},
        {"a file that cannot be read", {.cannotRead = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::string path = folder / "preferences.db";
        PlantHealthyStore(path);
        // Taken after the clean close; any later difference means the store touched the file while
        // it was failing.
        const std::string bytes = ReadFile(path);
        {
            // Built before the store and destroyed after it, so it is in place for both the
            // opening and the closing.
            FaultyVfs vfs;
            vfs.faults = c.faults;
            LogCapture capture;
            PreferenceStore store(path);
            ASSERT_EQ(capture.Lines().size(), 1u);
            EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
            EXPECT_NE(capture.Lines()[0].text.find(path), std::string::npos) << capture.Lines()[0].text;
            EXPECT_FALSE(store.IsPersistent());
            EXPECT_EQ(store.GetString("Language"), c.readable ? "Spanish" : "");
            EXPECT_EQ(store.GetFloat("Sensitivity"), c.readable ? 0.4f : 0.0f);

            store.SetString("Difficulty", "Hard");
            store.SetFloat("Sensitivity", 1.5f);
            store.SetFloat("Sensitivity", 2.0f);
            // Flush reports failure as long as a change is still waiting.
            EXPECT_FALSE(store.Flush());
            EXPECT_EQ(store.GetString("Difficulty"), "Hard");
            EXPECT_EQ(store.GetFloat("Sensitivity"), 2.0f);
            // Waiting changes are counted by key, not by call: three writes to two keys leave 2,
            // and only the last value of each is kept.
            EXPECT_EQ(store.PendingWrites(), 2u);
            EXPECT_EQ(capture.Lines().size(), 1u) << "a spell of failures is reported once";
            EXPECT_TRUE(ReadFile(path) == bytes) << "the file was changed";
            EXPECT_TRUE(MovedAside(folder.Path()).empty());

            // From here the disk behaves again, and one Flush must write everything that waited.
            // The second message counted below comes with this recovery.
            vfs.faults = {};
            EXPECT_TRUE(store.Flush());
            EXPECT_EQ(store.PendingWrites(), 0u);
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_EQ(capture.Lines().size(), 2u);
            EXPECT_EQ(store.GetString("Language"), "Spanish") << "the file's values are read once it opens";
        }
        LogCapture capture;
        PreferenceStore reopened(path);
        EXPECT_EQ(reopened.GetString("Language"), "Spanish");
        EXPECT_EQ(reopened.GetString("Difficulty"), "Hard");
        // The file and the waiting changes are merged: "Spanish" comes from the file, while the
        // 2.0 written during the failure wins over the stored 0.4.
        EXPECT_EQ(reopened.GetFloat("Sensitivity"), 2.0f);
        EXPECT_TRUE(MovedAside(folder.Path()).empty());
        EXPECT_TRUE(capture.Lines().empty());
    }
}

TEST_F(PreferenceStoreTest, ADiskThatFillsDuringPlayKeepsChangesUntilThereIsRoom) {
    PlantHealthyStore(path_);
    FaultyVfs vfs;
    LogCapture capture;
    PreferenceStore store(path_);
    ASSERT_TRUE(store.IsPersistent());
    // Set only after a normal opening, so this covers a store that loses its disk halfway rather
    // than one that starts without it.
    vfs.faults.diskFull = true;
    store.SetString("Difficulty", "Easy");
    store.SetString("Difficulty", "Nightmare");
    store.SetString("LevelToLoad", "Pipe Dreams");
    // Three failed writes give one warning, and the two writes to "Difficulty" wait as a single
    // change.
    EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
    EXPECT_EQ(store.GetString("Difficulty"), "Nightmare");
    EXPECT_EQ(store.PendingWrites(), 2u);
    vfs.faults = {};
    // The retry comes by itself, from the frame loop's pump.
    for (int i = 0; i < 300 && store.PendingWrites() > 0; ++i) {
        store.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(store.PendingWrites(), 0u);
    // Recovery may log, but not as another warning.
    EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
    // The first store is still open here, so the values must already be in the file without help
    // from its destructor.
    PreferenceStore reopened(path_);
    EXPECT_EQ(reopened.GetString("Difficulty"), "Nightmare");
    EXPECT_EQ(reopened.GetString("LevelToLoad"), "Pipe Dreams");
    EXPECT_EQ(reopened.GetString("Language"), "Spanish");
    EXPECT_TRUE(MovedAside(folder_.Path()).empty());
}

// Another program holding the write lock (a second copy of the game): the
// slider's steps never wait for it, they wait in memory as one change.
TEST_F(PreferenceStoreTest, ALockedStoreNeverMakesAWriteWait) {
    PlantHealthyStore(path_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. Reading stays
    // possible, so the store can still load "Spanish".
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO preferences VALUES ('Other', 'x')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    LogCapture capture;
    {
        PreferenceStore store(path_);
        EXPECT_EQ(store.GetString("Language"), "Spanish");
        const auto start = std::chrono::steady_clock::now();
        for (int step = 1; step <= 20; ++step) store.SetFloat("Sensitivity", 0.1f * float(step));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // 0.25 s over twenty steps is 12.5 ms each on average, so even a short wait for the lock
        // on every step would break the limit.
        EXPECT_LT(seconds, 0.25) << "twenty slider steps took " << seconds << " s";
        // The last step is 20, and 0.1f * 20 rounds to exactly 2.0f, so plain equality holds.
        EXPECT_EQ(store.GetFloat("Sensitivity"), 2.0f);
        EXPECT_EQ(store.PendingWrites(), 1u);
        EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);

        // Ends the lock. The pump must then write the waiting change on its own, within about 1.5
        // seconds.
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        for (int i = 0; i < 300 && store.PendingWrites() > 0; ++i) {
            store.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(store.PendingWrites(), 0u);
    }
    sqlite3_close(other);
    PreferenceStore reopened(path_);
    EXPECT_EQ(reopened.GetFloat("Sensitivity"), 2.0f);
    // The other connection's row survives as well, so the store adds its change to the file and
    // does not write its own picture over it.
    EXPECT_EQ(reopened.GetString("Other"), "x");
    EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
}

// A lock held until the game closes: the last try waits a little for it.
TEST_F(PreferenceStoreTest, ClosingWaitsBrieflyForALockToWriteWhatWaits) {
    PlantHealthyStore(path_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture capture;
    // Lets go of the lock 200 ms later, while the main thread is closing the store. The main
    // thread leaves the connection alone until the join.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    {
        PreferenceStore store(path_);
        store.SetString("Difficulty", "Hard");
        // Shows that the lock really blocked the write, so the value can reach the file only
        // through the close at the end of this block.
        EXPECT_EQ(store.PendingWrites(), 1u);
    }
    // The join comes before the connection is closed, because the thread still uses it for its
    // COMMIT.
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(capture.CountAt(LogLevel::Error), 0);
    PreferenceStore reopened(path_);
    EXPECT_EQ(reopened.GetString("Difficulty"), "Hard");
}

// A file that turns out damaged when the store can write again: every value
// held goes into the fresh file, not only the one being written.
TEST_F(PreferenceStoreTest, DamageFoundOnALaterTryKeepsEveryValueHeld) {
    PlantHealthyStore(path_);
    FaultyVfs vfs;
    // A read-only file can still be read, so the store loads both values and holds them in memory.
    // The check of "Language" below confirms this before the file is ruined.
    vfs.faults.readOnly = true;
    LogCapture capture;
    PreferenceStore store(path_);
    ASSERT_EQ(store.GetString("Language"), "Spanish");
    // Written with a plain file stream instead of SQLite, so the read-only fault does not stop it.
    PlantGarbage(path_);
    vfs.faults = {};
    store.SetString("Difficulty", "Hard");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(MovedAside(folder_.Path()).size(), 1u);
    PreferenceStore reopened(path_);
    // The garbage replaced the only copy on disk, so this and the 0.4 below can come only from
    // what the store held in memory.
    EXPECT_EQ(reopened.GetString("Language"), "Spanish");
    EXPECT_EQ(reopened.GetFloat("Sensitivity"), 0.4f);
    EXPECT_EQ(reopened.GetString("Difficulty"), "Hard");
}

// The game killed at random moments while it writes: every write that had
// reached the file (no value waiting when the call returned) is there after
// the kill, or a later write of the same key, and the file checks whole.
TEST_F(PreferenceStoreTest, RandomKillsWhileWritingLoseNoCommittedValue) {
    constexpr int kKills = 25;
    constexpr int kKeys = 12;
    // A fixed seed repeats the same delays on each run, though where a kill lands still depends on
    // scheduling.
    std::mt19937 random(20261226);
    // All rounds work on the same file, so each one also opens what the kill before it left
    // behind.
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child keeps only the writing end, through which it reports each number that
            // reached the file.
            close(pipeEnds[0]);
            PreferenceStore store(path_);
            // Numbers grow from round to round, so a later write of a key always carries a larger
            // number. Round 1 starts at 1000000, which goes to "key 4" because 1000000 % 12 is 4.
            for (int n = kill * 1000000;; ++n) {
                const std::string key = "key " + std::to_string(n % kKeys);
                store.SetString(key, std::to_string(n));
                // A number is reported only once nothing is waiting. A write this small goes into
                // a pipe whole or not at all, so a kill leaves no half number for the parent to
                // read.
                if (store.PendingWrites() == 0 && write(pipeEnds[1], &n, sizeof n) != sizeof n) _exit(1);
            }
        }
        // Needed for the reading loop to end: the pipe reports its end only when no process holds
        // the writing end open.
        close(pipeEnds[1]);
        // Anything from 0 to 39999 microseconds, so some kills come while the child is still
        // opening its store.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        kill_(child);
        std::vector<int> committed;
        int n = 0;
        while (read(pipeEnds[0], &n, sizeof n) == sizeof n) committed.push_back(n);
        close(pipeEnds[0]);

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        // Checked through SQLite directly and before a store opens the file, since a store would
        // move a damaged one aside and put a fresh one in its place.
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);

        PreferenceStore store(path_);
        std::map<int, int> last;  // key number -> last committed write
        // Numbers arrive in the order they were written, so the last assignment for a key is its
        // newest reported write.
        for (int w : committed) last[w % kKeys] = w;
        for (const auto& [keyNumber, w] : last) {
            const std::string key = "key " + std::to_string(keyNumber);
            // The committed write of this key or a later one.
            const int found = std::atoi(store.GetString(key).c_str());
            // A lost key reads as "", which atoi turns into 0, below any reported number other
            // than 0 itself. A value above w is a write that reached the file just before the kill
            // kept its number out of the pipe.
            EXPECT_GE(found, w) << key;
            // The remainder gives the key back from the value, so a value stored under the wrong
            // key shows.
            EXPECT_EQ(found % kKeys, keyNumber) << key;
        }
        EXPECT_TRUE(MovedAside(folder_.Path()).empty());
    }
}

TEST_F(PreferenceStoreTest, NaNIsRefusedAndTheOldValueKept) {
    PreferenceStore store(path_);
    store.SetFloat("Sensitivity", 0.25f);
    LogCapture capture;
    // SQLite turns a bound NaN into NULL, which could not be read back as a float. The store has
    // to refuse it before touching the value it holds.
    store.SetFloat("Sensitivity", std::nanf(""));
    EXPECT_EQ(capture.CountAt(LogLevel::Warning), 1);
    EXPECT_EQ(store.GetFloat("Sensitivity"), 0.25f);
}

TEST_F(PreferenceStoreTest, TheSharedStoreLivesInTheDataFolder) {
    SetDataDirOverride(folder_ / "data/nested");
    // Drops a shared store that an earlier test may have opened elsewhere, so the next Shared()
    // call opens one under the override. Neither folder of that path exists yet.
    PreferenceStore::ResetShared();
    PreferenceStore::Shared().SetString("Language", "Portuguese");
    EXPECT_EQ(PreferenceStore::Shared().Path(), folder_ / "data/nested/preferences.db");
    EXPECT_TRUE(fs::is_regular_file(folder_ / "data/nested/preferences.db"));

    // Makes the next read come from a newly opened store, not from the object that took the write.
    PreferenceStore::ResetShared();
    EXPECT_EQ(PreferenceStore::Shared().GetString("Language"), "Portuguese");
    // The shared store outlives this test unless it is dropped here, and its file goes away with
    // the temporary folder. Clearing the override then lets later tests choose their own folder.
    PreferenceStore::ResetShared();
    SetDataDirOverride("");
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    // A null value removes the variable, which differs from setting it to an empty text. The old
    // value is copied before the change, because the pointer from getenv may not survive a setenv.
    void Set(const char* name, const char* value) {
        const char* old = getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // Undone in reverse so that a name set twice ends at its original value: from 1, setting 2
        // and then 3 saves 1 and 2, and going backwards restores 2, then 1.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DataDirTest, ChoosesTheFirstSourceSetAndCreatesTheFolder) {
    TempFolder folder;
    // Only the name is built here; the folder does not exist, so the HOME cases also check that
    // the whole chain below it is created.
    const std::string home = folder / "home";
    const std::optional<std::string> unset;
    struct Case {
        const char* label;
        std::string override;
        std::optional<std::string> gorvaneDataDir;
        std::optional<std::string> xdgDataHome;
        std::string expected;
    };
    // Each row takes away the source that won in the row before. An empty override or variable
    // counts as not set, as the third row shows. The first two sources name the folder itself,
    // while the XDG and HOME paths get a subfolder.
    const Case cases[] = {
        {"the override first", folder / "over", folder / "env", folder / "xdg", folder / "over"},
        {"then GORVANE_DATA_DIR", "", folder / "env", folder / "xdg", folder / "env"},
        {"then XDG_DATA_HOME", "", "", folder / "xdg", folder / "xdg/gorvane"},
        {"a relative XDG_DATA_HOME is ignored", "", unset, "relative/xdg", home + "/.local/share/gorvane"},
        {"then HOME", "", unset, unset, home + "/.local/share/gorvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Lives for one pass only, so each case starts from the variables the test program was
        // given.
        ScopedEnv env;
        // Set for every case, so a fallback to HOME never creates folders in the real home of
        // whoever runs the tests.
        env.Set("HOME", home.c_str());
        env.Set("GORVANE_DATA_DIR", c.gorvaneDataDir ? c.gorvaneDataDir->c_str() : nullptr);
        env.Set("XDG_DATA_HOME", c.xdgDataHome ? c.xdgDataHome->c_str() : nullptr);
        SetDataDirOverride(c.override);
        EXPECT_EQ(DataDir(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        // The override is not an environment variable, so ScopedEnv does not restore it.
        SetDataDirOverride("");
    }
}

}  // namespace
}  // namespace engine
