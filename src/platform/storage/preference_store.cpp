#include "platform/storage/preference_store.h"

#include <sqlite3.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "platform/core/log.h"
#include "platform/storage/data_paths.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// One row per key. The value column has no declared type, so SQLite keeps
// each value with the type it was written with (TEXT or REAL) instead of
// converting it: that type is what tells a text key from a float key.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM preferences WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

constexpr const char* kSelectAll = "SELECT key, value FROM preferences WHERE typeof(key) = 'text'";

// A write never waits for another process (a second copy of the game) that
// holds the database lock: it leaves its value waiting and tries again after
// kLockedRetrySeconds. Other failures (a full disk, a read-only file) are
// tried again after kFailedRetrySeconds, reopening the file. Only the last try,
// when the store closes, waits for a lock, at most kClosingWaitMs.
constexpr double kLockedRetrySeconds = 0.1;
constexpr double kFailedRetrySeconds = 1.0;
constexpr int kClosingWaitMs = 1000;

// Companion files that SQLite keeps beside a database; they belong to it and
// move aside with it (an old write-ahead log left beside a fresh database
// would be replayed into it).
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// One value as the file holds it: SQLITE_TEXT or SQLITE_FLOAT from this
// store; a foreign file may also give SQLITE_INTEGER, SQLITE_BLOB or
// SQLITE_NULL (held, but read as absent).
struct StoredValue {
    int type = SQLITE_NULL;
    std::string text;
    double number = 0.0;
};
using ValueMap = std::map<std::string, StoredValue>;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A file name as an SQLite URI ("file:" + the path with %, ? and # escaped).
std::string FileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += char(c);
        }
    }
    return uri + "?" + query;
}

// Codes that say the file itself is damaged, as opposed to a busy lock or a
// full disk. Only these make a running store give its file up.
bool IsDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Another connection holds the lock: the file is fine, only busy.
bool IsBusy(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string Quoted(const std::string& key) { return "\"" + key + "\""; }

// SQLite's reports (integrity_check's above all) may span lines; a log entry may not.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool PathExists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Renames the database (and its companions) to "<path>.corrupt-<timestamp>",
// never over an earlier one.
bool MoveAside(const std::string& path, std::string* aside, std::string* why) {
    std::string base = path + ".corrupt-" + Timestamp();
    std::string target = base;
    for (int n = 2; PathExists(target); ++n) target = base + "-" + std::to_string(n);
    std::error_code error;
    fs::rename(path, target, error);
    if (error) {
        *why = error.message();
        return false;
    }
    for (const char* suffix : kCompanionSuffixes) {
        std::string companion = path + suffix;
        if (!PathExists(companion)) continue;
        fs::rename(companion, target + suffix, error);
        if (error) fs::remove(companion, error);
    }
    *aside = target;
    return true;
}

}  // namespace

struct PreferenceStore::Impl {
    std::string path;  // the file asked for
    std::string activePath;  // the file writes reach; "" while they cannot
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;

    ValueMap values;  // every value: the file's, with this run's writes on top
    ValueMap pending;  // written this run, not yet in the file
    std::set<std::string> written;  // keys written this run
    double retryAt = 0.0;  // steady-clock seconds; writes wait until then
    bool failing = false;  // a spell of failed writes has been reported

    ~Impl() {
        if (!pending.empty() && db) sqlite3_busy_timeout(db, kClosingWaitMs);
        if (!pending.empty() && !Flush(true))
            LogError("preferences: ", pending.size(), " changed value(s) could not be written to ",
                     path, " and are lost");
        Close();
    }

    void Close() {
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        upsert = nullptr;
        db = nullptr;
        activePath.clear();
    }

    // Opens `file` for writing, sets it up and checks it. On failure
    // everything is closed again and the SQLite code is returned with a
    // readable reason.
    int TryOpen(const std::string& file, std::string* why) {
        int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            code = Setup(why);
        } else {
            *why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        }
        if (code != SQLITE_OK) Close();
        // A folder in the file's place is no database at all, just as a file
        // of other bytes is not.
        std::error_code error;
        if (code != SQLITE_OK && file == path && fs::is_directory(file, error)) {
            *why = "a folder, not a database file";
            code = SQLITE_NOTADB;
        }
        return code;
    }

    int Setup(std::string* why) {
        // Checks first, while nothing has been written: a file that fails
        // them is moved aside exactly as it was found.
        std::string answer;
        // integrity_check, not quick_check: only the full check finds keys
        // out of order, which a look-up then misses while a scan lists them
        // (the file is a few pages, so it costs nothing). (1): the first
        // problem found is enough, and keeps the warning to one line.
        int code = QueryText(db, "PRAGMA integrity_check(1)", &answer, why);
        if (code == SQLITE_OK && answer != "ok") {
            *why = "damaged: " + answer;
            return SQLITE_CORRUPT;
        }
        if (code == SQLITE_OK) code = CheckLayout(why);
        // The write-ahead log makes a commit one append plus one fsync (with
        // synchronous=FULL), and a commit that returned survives a killed
        // process and a power cut alike.
        if (code == SQLITE_OK) code = QueryText(db, "PRAGMA journal_mode=WAL", &answer, why);
        if (code == SQLITE_OK) code = QueryText(db, "PRAGMA synchronous=FULL", &answer, why);
        if (code == SQLITE_OK) code = QueryText(db, kCreateTable, &answer, why);
        if (code == SQLITE_OK) code = Prepare(db, kUpsert, &upsert, why, true);
        return code;
    }

    // A file made by something else may hold a "preferences" table of another
    // shape; its values would then be converted or rejected on the way in.
    // No table at all is fine: a new file, or one to which we add ours.
    int CheckLayout(std::string* why) {
        sqlite3_stmt* info = nullptr;
        int code = Prepare(db, "SELECT name, type, pk FROM pragma_table_info('preferences') ORDER BY cid", &info, why);
        if (code != SQLITE_OK) return code;
        std::string layout;
        while ((code = sqlite3_step(info)) == SQLITE_ROW) {
            for (int column = 0; column < 3; ++column) {
                const unsigned char* text = sqlite3_column_text(info, column);
                layout += text ? reinterpret_cast<const char*>(text) : "";
                layout += column < 2 ? ' ' : ';';
            }
        }
        sqlite3_finalize(info);
        if (code != SQLITE_DONE) {
            *why = sqlite3_errmsg(db);
            return code;
        }
        if (!layout.empty() && layout != "key TEXT 1;value  0;") {
            *why = "the preferences table has another layout (" + layout + ")";
            return SQLITE_NOTADB;
        }
        return SQLITE_OK;
    }

    // `keep`: the statement lives as long as the connection (SQLite then
    // allocates it apart from its short-lived scratch memory).
    static int Prepare(sqlite3* on, const char* sql, sqlite3_stmt** statement, std::string* why, bool keep = false) {
        int code = sqlite3_prepare_v3(on, sql, -1, keep ? SQLITE_PREPARE_PERSISTENT : 0, statement, nullptr);
        if (code != SQLITE_OK) *why = sqlite3_errmsg(on);
        return code;
    }

    // Runs one statement to its end and keeps the first column of its first
    // row as text ("" when it gives no row).
    static int QueryText(sqlite3* on, const char* sql, std::string* answer, std::string* why) {
        sqlite3_stmt* statement = nullptr;
        int code = Prepare(on, sql, &statement, why);
        if (code != SQLITE_OK) return code;
        answer->clear();
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            if (answer->empty() && text) *answer = reinterpret_cast<const char*>(text);
        }
        if (code != SQLITE_DONE) *why = sqlite3_errmsg(on);
        sqlite3_finalize(statement);
        return code == SQLITE_DONE ? SQLITE_OK : code;
    }

    // Reads every text key of the connection's table into `out`.
    static int ReadAll(sqlite3* on, ValueMap* out, std::string* why) {
        sqlite3_stmt* all = nullptr;
        int code = Prepare(on, kSelectAll, &all, why);
        if (code != SQLITE_OK) return code;
        while ((code = sqlite3_step(all)) == SQLITE_ROW) {
            const char* key = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
            StoredValue value;
            value.type = sqlite3_column_type(all, 1);
            if (value.type == SQLITE_TEXT) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
                value.text.assign(text ? text : "", std::size_t(sqlite3_column_bytes(all, 1)));
            } else {
                value.number = sqlite3_column_double(all, 1);
            }
            (*out)[std::string(key ? key : "", std::size_t(sqlite3_column_bytes(all, 0)))] = std::move(value);
        }
        if (code != SQLITE_DONE) *why = sqlite3_errmsg(on);
        sqlite3_finalize(all);
        return code == SQLITE_DONE ? SQLITE_OK : code;
    }

    // The values of a file that cannot be opened for writing, read without
    // writing anything: first as usual, then (when even that needs to write,
    // say the shared-memory file of a full disk) as an unchanging file, which
    // skips the write-ahead log. -1 when nothing can be read.
    int ReadWithoutWriting(ValueMap* out, std::string* why) {
        for (const char* query : {"mode=ro", "immutable=1"}) {
            sqlite3* reader = nullptr;
            int code = sqlite3_open_v2(FileUri(path, query).c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                       nullptr);
            ValueMap found;
            if (code == SQLITE_OK) code = ReadAll(reader, &found, why);
            else *why = reader ? sqlite3_errmsg(reader) : sqlite3_errstr(code);
            sqlite3_close(reader);
            if (code == SQLITE_OK) {
                *out = std::move(found);
                return int(out->size());
            }
        }
        return -1;
    }

    // Takes the file's values, keeping this run's writes on top of them.
    void TakeFileValues(ValueMap file) {
        for (const std::string& key : written) file[key] = values[key];
        values = std::move(file);
    }

    // The first open: the file at `path`, a damaged one moved aside; else
    // whatever can be read of it, with writes waiting. Logs exactly one line
    // whenever it does not simply open the file.
    void Open() {
        bool existed = PathExists(path);
        std::string why;
        int code = TryOpen(path, &why);
        if (code == SQLITE_OK && (code = ReadAll(db, &values, &why)) == SQLITE_OK) {
            activePath = path;
            return;
        }
        Close();
        if (existed && IsDamage(code)) {
            ReplaceDamagedFile(why);
            return;
        }
        std::string problem = "cannot write " + path + " (" + OneLine(why) + ")";
        std::string readWhy;
        int read = existed ? ReadWithoutWriting(&values, &readWhy) : -1;
        if (read >= 0)
            problem += "; read its " + std::to_string(read) + " value(s) and left it as it is";
        else if (existed)
            problem += "; cannot read it either (" + OneLine(readWhy) + ") and left it as it is";
        StartFailing(problem, code);
    }

    // The file at `path` is damaged for `why` and closed: move it aside and
    // start a fresh one holding every value the store has.
    void ReplaceDamagedFile(const std::string& why) {
        std::string problem = path + " is unusable (" + OneLine(why) + ")";
        std::string aside, moveError;
        if (!MoveAside(path, &aside, &moveError)) {
            StartFailing(problem + " and cannot be moved aside (" + moveError + ")", SQLITE_CANTOPEN);
            return;
        }
        std::string freshError;
        int code = TryOpen(path, &freshError);
        if (code != SQLITE_OK) {
            StartFailing(problem + "; moved it to " + aside + ", but a new one cannot be opened (" +
                             OneLine(freshError) + ")",
                         code);
            return;
        }
        activePath = path;
        // Everything held goes into the new file (only a value of a kind
        // this store never writes cannot).
        for (const auto& [key, value] : values)
            if (value.type == SQLITE_TEXT || value.type == SQLITE_FLOAT || value.type == SQLITE_INTEGER)
                pending[key] = value;
        LogWarning("preferences: ", problem, "; moved it to ", aside, " and started a new one");
        Flush(true);
    }

    // Reports a spell of failed writes once; values wait until it ends.
    void StartFailing(const std::string& problem, int code) {
        retryAt = Now() + (IsBusy(code) ? kLockedRetrySeconds : kFailedRetrySeconds);
        if (failing) return;
        failing = true;
        LogWarning("preferences: ", problem, "; changes are kept in memory and written when it can be written");
    }

    // A later try to open the file for writing, after a failure.
    bool Reopen() {
        std::string why;
        bool existed = PathExists(path);
        int code = TryOpen(path, &why);
        ValueMap file;
        if (code == SQLITE_OK) code = ReadAll(db, &file, &why);
        if (code == SQLITE_OK) {
            activePath = path;
            TakeFileValues(std::move(file));
            return true;
        }
        Close();
        if (existed && IsDamage(code)) {
            ReplaceDamagedFile(why);
            return db != nullptr;
        }
        StartFailing("cannot write " + path + " (" + OneLine(why) + ")", code);
        return false;
    }

    // Writes every waiting value in one transaction. `now`: ignore the retry
    // time. True when nothing waits any more.
    bool Flush(bool now) {
        if (pending.empty()) return true;
        if (!now && Now() < retryAt) return false;
        if (!db && !Reopen()) return pending.empty();
        std::string why;
        int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (auto it = pending.begin(); code == SQLITE_OK && it != pending.end(); ++it) {
            const auto& [key, value] = *it;
            sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            code = value.type == SQLITE_TEXT
                       ? sqlite3_bind_text64(upsert, 2, value.text.data(), value.text.size(), SQLITE_STATIC,
                                             SQLITE_UTF8)
                       : sqlite3_bind_double(upsert, 2, value.number);
            if (code == SQLITE_OK) code = sqlite3_step(upsert);
            if (code == SQLITE_DONE) code = SQLITE_OK;
            sqlite3_reset(upsert);
            sqlite3_clear_bindings(upsert);
        }
        if (code == SQLITE_OK) code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            if (failing)
                LogInfo("preferences: ", path, " can be written again; wrote the ", pending.size(),
                        " waiting value(s)");
            pending.clear();
            failing = false;
            return true;
        }
        why = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (IsDamage(code)) {
            Close();
            ReplaceDamagedFile(why);
            return pending.empty();
        }
        // A lock passes by itself; after anything else the file is opened
        // afresh on the next try (its permissions or its disk may change).
        if (!IsBusy(code)) Close();
        StartFailing(IsBusy(code) ? path + " is locked by another program"
                                  : "cannot write " + path + " (" + OneLine(why) + ")",
                     code);
        return false;
    }

    const StoredValue* Find(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }

    void Write(const std::string& key, StoredValue value) {
        values[key] = value;
        pending[key] = std::move(value);
        written.insert(key);
        Flush(!failing);
    }
};

namespace {
std::unique_ptr<PreferenceStore> g_shared;
}

PreferenceStore::PreferenceStore(std::string path) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    impl_->Open();
}

PreferenceStore::~PreferenceStore() = default;

PreferenceStore& PreferenceStore::Shared() {
    if (!g_shared) g_shared = std::make_unique<PreferenceStore>((fs::path(DataDir()) / "preferences.db").string());
    return *g_shared;
}

void PreferenceStore::ResetShared() { g_shared.reset(); }

void PreferenceStore::PumpShared() {
    if (g_shared) g_shared->Pump();
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(impl_->values.size());
    for (const auto& entry : impl_->values) keys.push_back(entry.first);
    return keys;
}

bool PreferenceStore::HasKey(const std::string& key) const { return impl_->Find(key) != nullptr; }

std::string PreferenceStore::GetString(const std::string& key) const {
    const StoredValue* value = impl_->Find(key);
    return value && value->type == SQLITE_TEXT ? value->text : "";
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    impl_->Write(key, StoredValue{SQLITE_TEXT, value, 0.0});
}

float PreferenceStore::GetFloat(const std::string& key) const {
    const StoredValue* value = impl_->Find(key);
    if (!value || (value->type != SQLITE_FLOAT && value->type != SQLITE_INTEGER)) return 0.0f;
    // Only a foreign file can hold a number beyond the float range.
    if (std::isfinite(value->number) && std::fabs(value->number) > double(FLT_MAX)) return 0.0f;
    return float(value->number);
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
    if (std::isnan(value)) {
        LogWarning("preferences: refused to store NaN under ", Quoted(key));
        return;
    }
    impl_->Write(key, StoredValue{SQLITE_FLOAT, "", double(value)});
}

bool PreferenceStore::Flush() { return impl_->Flush(true); }

void PreferenceStore::Pump() {
    if (!impl_->pending.empty()) impl_->Flush(false);
}

std::size_t PreferenceStore::PendingWrites() const { return impl_->pending.size(); }

const std::string& PreferenceStore::Path() const { return impl_->activePath; }

bool PreferenceStore::IsPersistent() const { return !impl_->activePath.empty(); }

}  // namespace engine
