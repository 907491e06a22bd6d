// LevelMap: a level's floor plan as text, one character per cell, rows from
// north (top line, +z) to south, columns from west (-x) to east. The legend
// (what each character places) is the level builder's; lines starting with
// ';' are comments. Plain data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LevelMap {
public:
    // nullopt with "LABEL:LINE: reason" in `error` when the text is empty or
    // holds a character outside the legend `allowed`.
    static std::optional<LevelMap> Parse(std::string_view text, std::string_view allowed, std::string_view label,
                                         std::string* error);

    int Width() const { return width_; }
    int Depth() const { return int(rows_.size()); }
    // ' ' (nothing) outside the map and past the end of a short row.
    char At(int column, int row) const;

private:
    int width_ = 0;
    std::vector<std::string> rows_;
};
