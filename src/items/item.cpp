/*
 * A table of shared items by key, built on first use.
 */
#include "items/item.h"

#include <unordered_map>

namespace {
std::unordered_map<std::string, std::shared_ptr<Item>>& Library() {
    static std::unordered_map<std::string, std::shared_ptr<Item>> library;
    return library;
}
}  // namespace

// Registering a key again replaces its entry; holders of the earlier item keep theirs.
void Item::Register(std::string key, std::shared_ptr<Item> item) { Library()[std::move(key)] = std::move(item); }

std::shared_ptr<Item> Item::Find(const std::string& key) {
    auto it = Library().find(key);
    return it == Library().end() ? nullptr : it->second;
}
