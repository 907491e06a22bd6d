/*
 * Counts repeats in a hash map, while a list of pointers to its nodes remembers first-seen order
 * for the totals.
 */
#include "platform/core/log_once.h"

namespace engine {

bool RepeatedLog::Report(LogLevel level, std::string_view message) {
    if (auto it = entries_.find(message); it != entries_.end()) {
        ++it->second.count;
        return false;
    }
    // With 256 messages held, a 257th distinct one flushes them all and starts again at count 1.
    if (entries_.size() >= kMaxMessages) Flush();
    Log(level, message);
    order_.push_back(&*entries_.emplace(std::string(message), Entry{level, 1}).first);
    return true;
}

long long RepeatedLog::Count(std::string_view message) const {
    auto it = entries_.find(message);
    return it == entries_.end() ? 0 : it->second.count;
}

void RepeatedLog::Flush() {
    // Taken out first: nothing logged here comes back into this log.
    Map entries = std::move(entries_);
    // Moving the map keeps its nodes, so these pointers now refer into the local `entries`.
    std::vector<const Map::value_type*> order = std::move(order_);
    // Moved-from containers have unspecified contents; clearing makes them surely empty.
    entries_.clear();
    order_.clear();
    for (const Map::value_type* e : order)
        if (e->second.count > 1) LogAt(e->second.level, e->first, " (", e->second.count, " times in all)");
}

}  // namespace engine
