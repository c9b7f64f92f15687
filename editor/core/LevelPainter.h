// The picture of a level as data: each cell's colour state and caption, as the full redraw paints
// them.
#pragma once

#include <array>
#include <string>

#include "editor/core/LevelStore.h"

namespace kubbo {

enum class CellState { Empty, Wall, Block, Die, Reserved };  // white, red, green, blue, black

struct PaintedCell {
    CellState state = CellState::Empty;
    std::string caption;   // white bold text written into the cell
    char dieLetter = ' ';  // for a Die cell: the Enemy of the die painted last over it
    bool operator==(const PaintedCell&) const = default;
};

using LevelPicture = std::array<PaintedCell, kCellCount>;

// Colours from the codes in cell-index order, then the dice 1 ... Count with their captions.
// Reads the map as it stands (writes nothing); die cells outside the grid are not painted.
void paintLevel(const TMap& map, const TDiceList& dice, LevelPicture& picture);

}  // namespace kubbo
