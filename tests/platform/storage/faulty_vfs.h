// An SQLite file layer for tests that wraps the system's own and fails what a
// test asks it to, the way a real disk fails: a full disk (writes, growing the
// shared-memory file), a read-only file system, a file that cannot be opened
// or read. While a FaultyVfs lives it is SQLite's default, so every
// connection the code under test opens goes through it.
#pragma once

#include <sqlite3.h>

#include <cstring>

namespace engine::testing_support {

struct Faults {
    bool diskFull = false;  // writes fail with SQLITE_FULL, growing -shm with an I/O error
    bool readOnly = false;  // files open read-only, as on a read-only file system
    bool cannotOpen = false;  // the database file cannot be opened (no permission)
    bool cannotRead = false;  // reads of the database file fail with an I/O error
};

class FaultyVfs {
public:
    Faults faults;

    FaultyVfs() {
        self() = this;
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "gorvane-faulty";
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = nullptr;
        vfs_.xOpen = &Open;
        vfs_.xAccess = &Access;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyVfs() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
        self() = nullptr;
    }
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

private:
    struct File {
        sqlite3_file base;
        bool isMainDb;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static FaultyVfs*& self() {
        static FaultyVfs* current = nullptr;
        return current;
    }
    static Faults& now() { return self()->faults; }
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real(); }

    static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        File* file = reinterpret_cast<File*>(f);
        file->base.pMethods = nullptr;
        file->isMainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (now().cannotOpen && file->isMainDb) return SQLITE_CANTOPEN;
        if (now().readOnly && (flags & SQLITE_OPEN_READWRITE)) {
            flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            flags |= SQLITE_OPEN_READONLY;
        }
        int code = self()->real_->xOpen(self()->real_, name, file->real(), flags, outFlags);
        if (file->real()->pMethods) file->base.pMethods = &Methods();
        return code;
    }

    static int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
        int code = self()->real_->xAccess(self()->real_, name, flags, result);
        if (now().readOnly && flags == SQLITE_ACCESS_READWRITE) *result = 0;
        return code;
    }

    static int Close(sqlite3_file* f) {
        int code = Real(f)->pMethods->xClose(Real(f));
        f->pMethods = nullptr;
        return code;
    }
    static int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        if (now().cannotRead && reinterpret_cast<File*>(f)->isMainDb) return SQLITE_IOERR_READ;
        return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
    }
    static int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
        if (now().diskFull) return SQLITE_FULL;
        return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (now().diskFull) return SQLITE_IOERR_TRUNCATE;
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }
    // The system layer grows the shared-memory file by writing one byte at
    // the end of each new page: on a full disk that write fails.
    static int ShmMap(sqlite3_file* f, int page, int pageSize, int extend, void volatile** out) {
        if (now().diskFull && extend) return SQLITE_IOERR_SHMSIZE;
        return Real(f)->pMethods->xShmMap(Real(f), page, pageSize, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
    static int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
    }
    static int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
        return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
    }

    static const sqlite3_io_methods& Methods() {
        static const sqlite3_io_methods methods = {
            3,         &Close,      &Read,      &Write,    &Truncate,   &Sync,       &FileSize,
            &Lock,     &Unlock,     &CheckReservedLock,    &FileControl, &SectorSize, &DeviceCharacteristics,
            &ShmMap,   &ShmLock,    &ShmBarrier, &ShmUnmap, &Fetch,     &Unfetch,
        };
        return methods;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
};

}  // namespace engine::testing_support
