// Painting a level into cell states and captions.
#include "editor/core/LevelPainter.h"

namespace kubbo {

namespace {

// Paints in layers, each over the one before: a reset, the map codes in index order, then the dice
// in slot order. Later layers win, so a die hides a wall under it and a higher slot hides a lower
// one where they overlap. Captions go through a bounds check, because a die may lie partly or
// wholly outside the grid.
void caption(LevelPicture& picture, int col, int row, std::string text) {
    if (insideGrid(col, row)) picture[cellIndex(col, row)].caption = std::move(text);
}

}  // namespace

void paintLevel(const TMap& map, const TDiceList& dice, LevelPicture& picture) {
    for (PaintedCell& cell : picture) cell = PaintedCell{};
    for (int i = 0; i < kCellCount; ++i) {
        switch (map.at(i)) {
            case kCodeWall:
                picture[i].state = CellState::Wall;
                break;
            case kCodeReserved:
                picture[i].state = CellState::Reserved;
                break;
            case kCodeBlockTop:
                // The column wraps, so a block top in row 27 also colours rows 0 and 1. A wall
                // code directly below a top is visited later and replaces the block colour there.
                for (int n = 0; n < 3; ++n) picture[cellBelow(i, n)].state = CellState::Block;
                break;
            default:
                break;
        }
    }
    const int count = dice.Count < 0 ? 0 : (dice.Count > kMaxDice ? kMaxDice : dice.Count);
    for (int s = 1; s <= count; ++s) {
        const TDice& d = dice.slot(s);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
                // Widen before adding: a malformed library can give any row.
                const long long col = static_cast<long long>(d.Col) + x;
                const long long row = static_cast<long long>(d.Row) + y;
                if (col < 0 || col >= kColumns || row < 0 || row >= kRows) continue;
                PaintedCell& cell =
                    picture[cellIndex(static_cast<int>(col), static_cast<int>(row))];
                cell.state = CellState::Die;
                cell.dieLetter = d.Enemy;
            }
        // The upper bounds keep the additions below from overflowing. Negative positions are left
        // to insideGrid: a die at column -1 still gets its letter in column 0 and its Numb in
        // column 1.
        if (d.Col < kColumns && d.Row < kRows) {
            caption(picture, d.Col + 1, d.Row, std::string(1, d.Enemy));
            caption(picture, d.Col + 2, d.Row, std::to_string(d.Numb));
            caption(picture, d.Col + 2, d.Row + 1, std::to_string(d.Rank));
        }
    }
}

}  // namespace kubbo
