/*
 * Decides whether a mesh on disk can stand in for a fresh build, and puts new ones there. The
 * caller first hashes the build's input into a key; reading loads the whole file and runs it
 * through the header tests, whose order fixes which reason is given, and writing makes a header
 * that names the same key. One hash serves for both the key and the checksum. The build version
 * ties the two sides together, as it goes into the key and the header alike.
 */
#include "platform/navigation/nav_mesh_store.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace engine {

namespace {

// Change when the build gives other data for the same input (its Recast
// parameters, the seed rule, the flags), so that stored meshes are rebuilt.
constexpr std::uint32_t kBuildVersion = 3;

constexpr char kMagic[8] = {'G', 'V', 'N', 'A', 'V', 'M', 'S', 'H'};

// Copied to and from the file as raw memory, in the machine's own byte order. The members fill 8 +
// 4 + 4 + 8 + 8 = 32 bytes with no padding.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t size;  // bytes of tile data after the header
    std::uint64_t key;
    std::uint64_t checksum;  // Fnv of the tile data
};
static_assert(sizeof(Header) == 32);

// FNV-1a, 64 bits.
class Fnv {
public:
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            hash_ ^= b[i];
            hash_ *= 0x100000001b3ULL;
        }
    }
    template <class T> void Value(const T& v) { Bytes(&v, sizeof v); }
    // The count goes in first, so that elements moved from the end of one vector to the start of
    // the next change the hash.
    template <class T> void Values(const std::vector<T>& v) {
        Value(std::uint64_t(v.size()));
        if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
    }
    std::uint64_t Hash() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

// A new setting or SolidBox field that the build reads must be added here, or a change to it would
// still load the old mesh. Order counts: the same triangles listed differently give another key,
// which costs a rebuild.
std::uint64_t NavMeshKey(const NavMeshSource& source, const NavMeshSettings& settings) {
    Fnv h;
    h.Value(kBuildVersion);
    h.Values(source.vertices);
    h.Values(source.indices);
    h.Value(std::uint64_t(source.solids.size()));
    for (const SolidBox& b : source.solids) {
        h.Value(b.centre);
        h.Value(b.halfExtents);
        h.Value(b.yaw);
    }
    h.Values(source.seeds);
    for (float v : {settings.agentRadius, settings.agentHeight, settings.agentClimb, settings.agentSlope,
                    settings.cellSize, settings.cellHeight})
        h.Value(v);
    return h.Hash();
}

namespace {

// A mesh file is tens of kilobytes; a size past this is damage.
constexpr std::uint32_t kMaxSize = 64u << 20;

}  // namespace

bool StoredNavMeshKey(const unsigned char* bytes, std::size_t size, std::uint64_t& key) {
    Header h{};
    if (size < sizeof h) return false;
    std::memcpy(&h, bytes, sizeof h);
    key = h.key;
    return true;
}

bool ParseStoredNavMesh(const unsigned char* bytes, std::size_t size, std::uint64_t key,
                        std::vector<unsigned char>& data, std::string& why) {
    data.clear();
    Header h{};
    if (size < sizeof h) {
        why = "cut short (" + std::to_string(size) + " bytes, not even a header)";
        return false;
    }
    std::memcpy(&h, bytes, sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        why = "not a stored mesh";
        return false;
    }
    if (h.version != kBuildVersion) {
        why = "stored by another version of the game (format " + std::to_string(h.version) + ", this one reads " +
              std::to_string(kBuildVersion) + ")";
        return false;
    }
    // Tested before size and checksum, so a file both stale and damaged counts as stale, which
    // BuildForActiveScene takes without a warning.
    if (h.key != key) {
        why = kStoredNavMeshIsStale;
        return false;
    }
    if (h.size == 0 || h.size > kMaxSize) {
        why = "damaged (size)";
        return false;
    }
    // The subtraction cannot wrap, as size is at least 32 by now. With h.size 1000 the file must
    // have 1032 bytes: 900 leaves 868, cut short, and 1040 leaves 1008, bytes past the end.
    if (size - sizeof h != h.size) {
        why = size - sizeof h < h.size ? "damaged (cut short)" : "damaged (bytes past its end)";
        return false;
    }
    Fnv sum;
    sum.Bytes(bytes + sizeof h, h.size);
    if (sum.Hash() != h.checksum) {
        why = "damaged (checksum)";
        return false;
    }
    data.assign(bytes + sizeof h, bytes + size);
    return true;
}

bool ReadStoredNavMesh(const std::string& path, std::uint64_t key, std::vector<unsigned char>& data, std::string& why) {
    namespace fs = std::filesystem;
    data.clear();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing file may set ec as well, so this comes before the test of ec; otherwise a first
    // run would be reported as unreadable.
    if (status.type() == fs::file_type::not_found) {
        why = kNoStoredNavMesh;
        return false;
    }
    if (ec) {
        why = "cannot be read: " + ec.message();
        return false;
    }
    // Opening a pipe or a device would wait for a writer, or read forever.
    if (status.type() != fs::file_type::regular) {
        why = "not a regular file";
        return false;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        why = "cannot be read: " + ec.message();
        return false;
    }
    // Bounds the allocation below. Files shorter than a header pass here and are refused by
    // ParseStoredNavMesh.
    if (size > sizeof(Header) + kMaxSize) {
        why = "damaged (size)";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        // Unreadable, or it changed size under us (another game storing it:
        // that one renames a whole file into place, so this is damage).
        why = in ? "damaged (length)" : "cannot be read";
        return false;
    }
    return ParseStoredNavMesh(bytes.data(), bytes.size(), key, data, why);
}

bool WriteStoredNavMesh(const std::string& path, std::uint64_t key, const std::vector<unsigned char>& data,
                        std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    // A failure here shows up below, when the temporary file cannot be opened.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kBuildVersion;
    h.size = std::uint32_t(data.size());
    h.key = key;
    Fnv sum;
    sum.Bytes(data.data(), data.size());
    h.checksum = sum.Hash();
    // Beside the target, unique to this process: two games storing the same
    // level at once each rename a whole file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Closing flushes what is still buffered, so a full disk is noticed before the rename
        // rather than after it.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            error = "cannot write " + temp;
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        // The message is made before the remove, which overwrites ec.
        error = "cannot store " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace engine
