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
    template <class T> void Values(const std::vector<T>& v) {
        Value(std::uint64_t(v.size()));
        if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
    }
    std::uint64_t Hash() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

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

bool ReadStoredNavMesh(const std::string& path, std::uint64_t key, std::vector<unsigned char>& data, std::string& why) {
    data.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "no stored mesh";
        return false;
    }
    Header h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 ||
        h.version != kBuildVersion) {
        why = "not a stored mesh of this version";
        return false;
    }
    if (h.key != key) {
        why = "built from other geometry or settings";
        return false;
    }
    // A mesh file is tens of kilobytes; a size past this is damage.
    constexpr std::uint32_t kMaxSize = 64u << 20;
    if (h.size == 0 || h.size > kMaxSize) {
        why = "damaged (size)";
        return false;
    }
    data.resize(h.size);
    if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(h.size)) || in.peek() != EOF) {
        data.clear();
        why = "damaged (length)";
        return false;
    }
    Fnv sum;
    sum.Bytes(data.data(), data.size());
    if (sum.Hash() != h.checksum) {
        data.clear();
        why = "damaged (checksum)";
        return false;
    }
    return true;
}

bool WriteStoredNavMesh(const std::string& path, std::uint64_t key, const std::vector<unsigned char>& data,
                        std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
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
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            error = "cannot write " + temp;
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot store " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace engine
