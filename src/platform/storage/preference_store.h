// The game's key-value preference store: texts and floats that outlive the
// run, kept in an SQLite database in the data folder. One shared store serves
// the whole game (Shared()); it is used from the frame loop only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

// Each key holds one value, either a text or a float. Writing one kind
// replaces a value of the other kind. Reading a key as the kind it does not
// hold gives the absent value ("" or 0), exactly as if the key were missing,
// although HasKey() is true. Keys and values are stored byte for byte (any
// bytes, quotes and NULs included).
//
// Every write is its own committed transaction, synced to the disk before the
// call returns: a process killed right after a write loses nothing, and a
// power cut loses at most that write. A write costs one fsync (a few ms on
// slow storage): fine for menus and a slider, not for per-frame use.
//
// Failures never escape as exceptions or crashes. A database that cannot be
// used when it is opened (not a database, a foreign table layout, damaged
// pages, an I/O error) is renamed to "<file>.corrupt-<timestamp>" with one
// warning and a fresh file takes its place. When no file can be used at all
// (say, a read-only folder) the store keeps its values in memory for this run,
// with one warning. A failed write is logged and leaves the old value.
class PreferenceStore {
public:
    // Opens (or creates) the database at `path`.
    explicit PreferenceStore(std::string path);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The game's store: DataDir()/preferences.db, opened on first use.
    static PreferenceStore& Shared();
    // Closes the shared store; the next Shared() opens it again (after a data
    // folder change, or between tests). References to the old one dangle.
    static void ResetShared();

    bool HasKey(const std::string& key) const;
    // Every key held, in byte order.
    std::vector<std::string> Keys() const;
    // "" when the key is absent or holds a float.
    std::string GetString(const std::string& key) const;
    void SetString(const std::string& key, const std::string& value);
    // 0 when the key is absent or holds a text.
    float GetFloat(const std::string& key) const;
    // Infinities are stored as given; a NaN is refused with a warning (SQLite
    // cannot hold one) and the key keeps its old value.
    void SetFloat(const std::string& key, float value);

    // The database file in use ("" when only memory is left).
    const std::string& Path() const;
    // False once the store fell back to memory: values then end with the run.
    bool IsPersistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
