// The game's key-value preference store: texts and floats that outlive the
// run, kept in an SQLite database in the data folder. One shared store serves
// the whole game (Shared()); it is used from the frame loop only.
#pragma once

#include <cstddef>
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
// The store holds every value in memory (read once when it opens) and keeps
// the file in step: a write goes to memory at once and to the file in its own
// committed transaction, synced to the disk before the call returns. A process
// killed right after a write loses nothing, and a power cut loses at most that
// write. A write costs one fsync (a few ms on slow storage): fine for menus
// and a slider, not for per-frame use.
//
// A write never waits. When the file cannot take it (another program holds
// the database's write lock, the disk is full, the file or its folder is
// read-only) the value stays in memory, waiting with every other change not
// yet written (a key changed twice waits once, with its last value), and the
// waiting values are written together on a later try: the next write, or
// Pump() once its retry time has come. Each such spell gives one warning, and
// its end one line saying the values were written.
//
// Failures never escape as exceptions or crashes. Only a file that SQLite
// reports as damaged or as not a database (or whose preferences table has
// another layout) is given up: it is renamed to "<file>.corrupt-<timestamp>"
// with one warning, and a fresh file takes its place with every value the
// store holds. Any other failure (an I/O error, a full disk, a file that
// cannot be read or written) leaves the file exactly as it is: what can be
// read from it is used, and writes wait as above.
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

    // Tries to write the waiting values now (a test, or before a planned
    // exit); true when nothing waits any more.
    bool Flush();
    // Writes the waiting values once their retry time has come; does nothing
    // otherwise (costs nothing when nothing waits). The engine calls it once
    // per frame for the shared store (PumpShared()).
    void Pump();
    static void PumpShared();
    // How many keys hold a value not yet in the file.
    std::size_t PendingWrites() const;

    // The database file that writes reach ("" while they cannot: the values
    // then wait in memory).
    const std::string& Path() const;
    // False while writes cannot reach the file.
    bool IsPersistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
