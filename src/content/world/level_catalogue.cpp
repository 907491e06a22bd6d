/*
 * Finds the game's levels and puts them in playing order by reading each description under /levels
 * and following its nextLevel. A description that cannot be read or checked still gives an entry,
 * with the reason in its problem text; MenuLevels() drops those entries, while LockProblems()
 * judges whatever list it is given. Nothing is cached, so each call of Levels() reads the files
 * again.
 */
#include "content/world/level_catalogue.h"

#include <algorithm>
#include <map>
#include <set>

#include "content/world/level_description.h"
#include "platform/storage/assets.h"

namespace level_catalogue {
namespace {

std::string LabelOf(const std::string& level) { return "content/levels/" + level + ".json"; }

Level Read(const std::string& name) {
    Level level;
    level.name = name;
    level.picture = DefaultPicture(name);
    const std::string label = LabelOf(name);
    std::string why;
    const std::optional<std::string> text = engine::Assets::ReadText("/levels/" + name + ".json", &why);
    if (!text) {
        level.problem = label + ": " + why;
        return level;
    }
    const auto d = level_description::Check(*text, label, &level.problem);
    if (!d) return level;
    if (!d->picture.empty()) level.picture = d->picture;
    level.locked = d->lockedInMenu;
    level.next = d->nextLevel;
    return level;
}

}  // namespace

std::string DefaultPicture(const std::string& level) { return "level " + level; }

std::vector<Level> Levels() {
    // Sorted by name, which settles ties below. The pointers taken into it stay valid because
    // nothing is added once this loop ends.
    std::map<std::string, Level> all;
    for (const std::string& path : engine::Assets::List("/levels", ".json")) {
        std::string name = path.substr(path.rfind('/') + 1);
        name.resize(name.size() - std::string_view(".json").size());
        all.emplace(name, Read(name));
    }
    // The next level of each, when it is one of these (not "MainMenu").
    auto next = [&](const Level& l) -> const Level* {
        // A level naming itself counts as having no next; otherwise it would be in ledTo and could
        // not start a chain.
        if (!l.next || *l.next == l.name) return nullptr;
        const auto it = all.find(*l.next);
        return it == all.end() ? nullptr : &it->second;
    };
    std::set<std::string> ledTo;
    for (const auto& [name, level] : all)
        if (const Level* n = next(level)) ledTo.insert(n->name);
    // Each first level with the length of its chain (stopping at a loop).
    std::vector<std::pair<int, const Level*>> firsts;
    for (const auto& [name, level] : all) {
        if (ledTo.count(name)) continue;
        int length = 0;
        std::set<std::string> seen;
        // A repeated name ends the walk: A to B to C to B gives length 3.
        for (const Level* l = &level; l && seen.insert(l->name).second; l = next(*l)) ++length;
        firsts.push_back({length, &level});
    }
    // Longest chain first; equal lengths keep their name order.
    std::stable_sort(firsts.begin(), firsts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Level> ordered;
    // Shared by all chains, so a common tail goes with the longer one: A-B-C and D-C give A, B, C,
    // D.
    std::set<std::string> placed;
    for (const auto& [length, first] : firsts)
        for (const Level* l = first; l && placed.insert(l->name).second; l = next(*l)) ordered.push_back(*l);
    // Levels in a closed loop, such as A-B-A, have no first level and are added here by name.
    for (const auto& [name, level] : all)
        if (placed.insert(name).second) ordered.push_back(level);
    return ordered;
}

std::vector<Level> MenuLevels() {
    std::vector<Level> levels = Levels();
    std::erase_if(levels, [](const Level& l) { return !l.problem.empty(); });
    return levels;
}

std::vector<std::string> LockProblems(const std::vector<Level>& levels) {
    std::vector<std::string> problems;
    for (const Level& locked : levels) {
        if (!locked.locked) continue;
        // A level's link to itself does not count as reaching it.
        const bool reached = std::any_of(levels.begin(), levels.end(), [&](const Level& l) {
            return l.name != locked.name && l.next == locked.name;
        });
        if (!reached)
            problems.push_back(LabelOf(locked.name) + ": lockedInMenu: no level's nextLevel leads to it, so it "
                               "could never be unlocked");
    }
    return problems;
}

}  // namespace level_catalogue
