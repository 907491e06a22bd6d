/*
 * Turns the text of a floor plan into rows of characters and answers what stands in a cell. Parse
 * checks each character before a row is kept, so At returns only legend characters or a space.
 */
#include "content/world/level_map.h"

#include <algorithm>
#include <sstream>

std::optional<LevelMap> LevelMap::Parse(std::string_view text, std::string_view allowed, std::string_view label,
                                        std::string* error) {
    LevelMap map;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A '\r' left by Windows line ends would otherwise be refused as outside the legend.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ';') continue;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == ' ' || allowed.find(line[i]) != std::string_view::npos) continue;
            if (error)
                *error = std::string(label) + ":" + std::to_string(lineNo) + ": '" + std::string(1, line[i]) +
                         "' in column " + std::to_string(i + 1) + " is not in the legend";
            return std::nullopt;
        }
        map.width_ = std::max(map.width_, int(line.size()));
        // Blank lines are kept here, since dropping one would shift the rows below it; only those
        // at the end go.
        map.rows_.push_back(line);
    }
    while (!map.rows_.empty() && map.rows_.back().find_first_not_of(' ') == std::string::npos) map.rows_.pop_back();
    if (map.rows_.empty()) {
        if (error) *error = std::string(label) + ": the map is empty";
        return std::nullopt;
    }
    return map;
}

char LevelMap::At(int column, int row) const {
    // Callers may ask for neighbours beyond the edge without checking bounds.
    if (row < 0 || row >= Depth() || column < 0) return ' ';
    const std::string& r = rows_[std::size_t(row)];
    return column < int(r.size()) ? r[std::size_t(column)] : ' ';
}
