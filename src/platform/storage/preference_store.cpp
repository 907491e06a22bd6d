#include "platform/storage/preference_store.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <ctime>
#include <filesystem>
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

// How long a statement waits for another process (a second copy of the game)
// that holds the database lock, in milliseconds.
constexpr int kBusyTimeoutMs = 2000;

// Companion files that SQLite keeps beside a database; they belong to it and
// move aside with it (an old write-ahead log left beside a fresh database
// would be replayed into it).
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

struct StoredValue {
    int type = SQLITE_NULL;
    std::string text;
    double number = 0.0;
};

// Codes that say the file itself is damaged, as opposed to a busy lock or a
// full disk. Only these make a running store give its file up.
bool IsDamage(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Codes that say nothing about the file: it may be fine the next time.
bool IsTransient(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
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
    std::string activePath;  // the file in use; "" in memory
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;

    ~Impl() { Close(); }

    void Close() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        select = upsert = nullptr;
        db = nullptr;
    }

    // Opens `file`, sets it up and checks it. On failure everything is closed
    // again and the SQLite code is returned with a readable reason.
    int TryOpen(const std::string& file, std::string* why) {
        int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            code = Setup(why);
        } else {
            *why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        }
        if (code != SQLITE_OK) Close();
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
        int code = QueryText("PRAGMA integrity_check(1)", &answer, why);
        if (code == SQLITE_OK && answer != "ok") {
            *why = "damaged: " + answer;
            return SQLITE_CORRUPT;
        }
        if (code == SQLITE_OK) code = CheckLayout(why);
        // The write-ahead log makes a commit one append plus one fsync (with
        // synchronous=FULL), and a commit that returned survives a killed
        // process and a power cut alike.
        if (code == SQLITE_OK) code = QueryText("PRAGMA journal_mode=WAL", &answer, why);
        if (code == SQLITE_OK) code = QueryText("PRAGMA synchronous=FULL", &answer, why);
        if (code == SQLITE_OK) code = QueryText(kCreateTable, &answer, why);
        if (code == SQLITE_OK) code = Prepare(kSelect, &select, why, true);
        if (code == SQLITE_OK) code = Prepare(kUpsert, &upsert, why, true);
        return code;
    }

    // A file made by something else may hold a "preferences" table of another
    // shape; its values would then be converted or rejected on the way in.
    // No table at all is fine: a new file, or one to which we add ours.
    int CheckLayout(std::string* why) {
        sqlite3_stmt* info = nullptr;
        int code = Prepare("SELECT name, type, pk FROM pragma_table_info('preferences') ORDER BY cid", &info, why);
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
            return SQLITE_SCHEMA;
        }
        return SQLITE_OK;
    }

    // `keep`: the statement lives as long as the connection (SQLite then
    // allocates it apart from its short-lived scratch memory).
    int Prepare(const char* sql, sqlite3_stmt** statement, std::string* why, bool keep = false) {
        int code = sqlite3_prepare_v3(db, sql, -1, keep ? SQLITE_PREPARE_PERSISTENT : 0, statement, nullptr);
        if (code != SQLITE_OK) *why = sqlite3_errmsg(db);
        return code;
    }

    // Runs one statement to its end and keeps the first column of its first
    // row as text ("" when it gives no row).
    int QueryText(const char* sql, std::string* answer, std::string* why) {
        sqlite3_stmt* statement = nullptr;
        int code = Prepare(sql, &statement, why);
        if (code != SQLITE_OK) return code;
        answer->clear();
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            if (answer->empty() && text) *answer = reinterpret_cast<const char*>(text);
        }
        if (code != SQLITE_DONE) *why = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        return code == SQLITE_DONE ? SQLITE_OK : code;
    }

    // Opens the file at `path`, moving an unusable one aside, else memory.
    // Logs exactly one line whenever it does not simply open the file.
    void Open() {
        bool existed = PathExists(path);
        std::string why;
        int code = TryOpen(path, &why);
        if (code == SQLITE_OK) {
            activePath = path;
            return;
        }
        if (existed && !IsTransient(code)) {
            ReplaceDamagedFile(why);
            return;
        }
        OpenInMemory("cannot open " + path + " (" + why + ")");
    }

    // The file at `path` is unusable for `why` and closed: move it aside and
    // start a fresh one.
    void ReplaceDamagedFile(const std::string& why) {
        std::string problem = path + " is unusable (" + OneLine(why) + ")";
        std::string aside, moveError;
        if (!MoveAside(path, &aside, &moveError)) {
            OpenInMemory(problem + " and cannot be moved aside (" + moveError + ")");
            return;
        }
        std::string freshError;
        if (TryOpen(path, &freshError) != SQLITE_OK) {
            OpenInMemory(problem + "; moved it to " + aside + ", but a new one cannot be opened (" +
                         freshError + ")");
            return;
        }
        activePath = path;
        LogWarning("preferences: ", problem, "; moved it to ", aside, " and started a new one");
    }

    void OpenInMemory(const std::string& problem) {
        activePath.clear();
        std::string why;
        if (TryOpen(":memory:", &why) != SQLITE_OK) {
            LogError("preferences: ", problem, ", and not even memory can hold them (", why,
                     "): nothing will be stored");
            return;
        }
        LogError("preferences: ", problem, ": preferences last only this run");
    }

    // A damaged file found while running: give it up the way Open() would.
    // Returns whether a new database is ready for another try.
    bool Recover(const std::string& why) {
        if (activePath.empty()) return false;
        Close();
        ReplaceDamagedFile(why);
        return select != nullptr;
    }

    // Reads `key`; false when it is absent or cannot be read (logged).
    bool Read(const std::string& key, StoredValue* out) {
        for (int attempt = 0; attempt < 2 && select; ++attempt) {
            sqlite3_bind_text64(select, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            int code = sqlite3_step(select);
            if (code == SQLITE_ROW) {
                out->type = sqlite3_column_type(select, 0);
                if (out->type == SQLITE_TEXT) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                    out->text.assign(text ? text : "", std::size_t(sqlite3_column_bytes(select, 0)));
                } else {
                    out->number = sqlite3_column_double(select, 0);
                }
            }
            std::string why = code == SQLITE_ROW || code == SQLITE_DONE ? "" : sqlite3_errmsg(db);
            sqlite3_reset(select);
            sqlite3_clear_bindings(select);
            if (code == SQLITE_ROW) return true;
            if (code == SQLITE_DONE) return false;
            if (attempt == 0 && IsDamage(code) && Recover(why)) continue;
            LogWarning("preferences: cannot read ", Quoted(key), ": ", why);
            return false;
        }
        return false;
    }

    // Stores `key` with the value that `bindValue` binds to parameter 2.
    template <class BindValue>
    void Write(const std::string& key, BindValue bindValue) {
        for (int attempt = 0; attempt < 2 && upsert; ++attempt) {
            sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            int code = bindValue(upsert);
            if (code == SQLITE_OK) code = sqlite3_step(upsert);
            std::string why = code == SQLITE_DONE ? "" : sqlite3_errmsg(db);
            sqlite3_reset(upsert);
            sqlite3_clear_bindings(upsert);
            if (code == SQLITE_DONE) return;
            if (attempt == 0 && IsDamage(code) && Recover(why)) continue;
            LogWarning("preferences: cannot store ", Quoted(key), ": ", why);
            return;
        }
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

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    sqlite3_stmt* list = nullptr;
    std::string why;
    // Only text keys: a damaged or hand-edited file can hold other kinds in
    // the key column (the column's type is a preference, not a rule), and
    // no look-up by name can reach those.
    if (!impl_->db ||
        impl_->Prepare("SELECT key FROM preferences WHERE typeof(key) = 'text' ORDER BY key", &list, &why) != SQLITE_OK)
        return keys;
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(list)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        keys.emplace_back(key ? key : "", std::size_t(sqlite3_column_bytes(list, 0)));
    }
    if (code != SQLITE_DONE) LogWarning("preferences: cannot list the keys: ", sqlite3_errmsg(impl_->db));
    sqlite3_finalize(list);
    return keys;
}

bool PreferenceStore::HasKey(const std::string& key) const {
    StoredValue value;
    return impl_->Read(key, &value);
}

std::string PreferenceStore::GetString(const std::string& key) const {
    StoredValue value;
    if (!impl_->Read(key, &value) || value.type != SQLITE_TEXT) return "";
    return value.text;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
    impl_->Write(key, [&](sqlite3_stmt* statement) {
        return sqlite3_bind_text64(statement, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    });
}

float PreferenceStore::GetFloat(const std::string& key) const {
    StoredValue value;
    if (!impl_->Read(key, &value)) return 0.0f;
    if (value.type != SQLITE_FLOAT && value.type != SQLITE_INTEGER) return 0.0f;
    // Only a foreign file can hold a number beyond the float range.
    if (std::isfinite(value.number) && std::fabs(value.number) > double(FLT_MAX)) return 0.0f;
    return float(value.number);
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
    if (std::isnan(value)) {
        LogWarning("preferences: refused to store NaN under ", Quoted(key));
        return;
    }
    impl_->Write(key, [&](sqlite3_stmt* statement) { return sqlite3_bind_double(statement, 2, double(value)); });
}

const std::string& PreferenceStore::Path() const { return impl_->activePath; }

bool PreferenceStore::IsPersistent() const { return !impl_->activePath.empty(); }

}  // namespace engine
